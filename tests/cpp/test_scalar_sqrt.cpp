/*
 * Runs the square root functions of each processor variant over tables of inputs and compares the
 * results bit for bit. Comparing bits instead of values tells -0.0 from 0.0 and lets NaN results
 * be checked down to their payload. Variants this machine cannot run are skipped before any of
 * their code is called. For doubles the test also reads the processor's floating-point status
 * after the first call, so flags are cleared ahead of each case.
 */
#include <gtest/gtest.h>

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "core/scalar_sqrt.h"
#include "core/test_seam.h"

namespace {

// Copying the bytes reinterprets the number without converting it.
std::uint64_t bits64(double x) { std::uint64_t b; std::memcpy(&b, &x, 8); return b; }
double fromBits64(std::uint64_t b) { double x; std::memcpy(&x, &b, 8); return x; }
std::uint32_t bits32(float x) { std::uint32_t b; std::memcpy(&b, &x, 4); return b; }
float fromBits32(std::uint32_t b) { float x; std::memcpy(&x, &b, 4); return x; }

struct Entry {
    const char* name;
    double (*entry)(double);
    double (*routine)(double);
    float (*single)(float);
    // Index passed to variantRunsHere; it has to match the functions in the same row.
    int variant;
};
const Entry kEntries[] = {
    {"sse", sqrtDouble_sse, sqrtDoubleAsm_sse, sqrtFloatAsm_sse, 0},
    {"avx2", sqrtDouble_avx2, sqrtDoubleAsm_avx2, sqrtFloatAsm_avx2, 1},
    {"avx512", sqrtDouble_avx512, sqrtDoubleAsm_avx512, sqrtFloatAsm_avx512, 2},
    {"apx", sqrtDouble_apx, sqrtDoubleAsm_apx, sqrtFloatAsm_apx, 3},
};

TEST(ScalarSqrt, SpecialValuesAndRoundingInEveryVariant) {
    struct Case {
        std::uint64_t x, result;
        bool invalid;  // raises the invalid-operation flag
    };
    // The smallest subnormal, 2^-1074, has the exact root 2^-537. Negative inputs other than -0.0
    // give the default NaN and raise the flag. A signalling NaN keeps its payload and gains the
    // quiet bit.
    const Case cases[] = {
        {bits64(4.0), bits64(2.0), false},
        {bits64(2.0), bits64(1.4142135623730951), false},
        {bits64(1024.0), bits64(32.0), false},
        {bits64(0.0), bits64(0.0), false},
        {bits64(-0.0), bits64(-0.0), false},
        {0x7FF0000000000000ull, 0x7FF0000000000000ull, false},
        {0xFFF0000000000000ull, 0xFFF8000000000000ull, true},
        {bits64(-1.0), 0xFFF8000000000000ull, true},
        {0x0000000000000001ull, bits64(0x1p-537), false},
        {0x7FF0000000000001ull, 0x7FF8000000000001ull, true},   // signalling NaN: quieted
        {0xFFF8000000000123ull, 0xFFF8000000000123ull, false},  // quiet NaN: itself
    };
    struct FloatCase { std::uint32_t x, result; };
    const FloatCase floatCases[] = {
        {bits32(4.0f), bits32(2.0f)},          {bits32(2.0f), bits32(1.41421354f)},
        {bits32(0.0f), bits32(0.0f)},          {bits32(-0.0f), bits32(-0.0f)},
        {0x7F800000u, 0x7F800000u},            {0xFF800000u, 0xFFC00000u},
        {bits32(-1.0f), 0xFFC00000u},          {0x7F800001u, 0x7FC00001u},
    };
    for (const Entry& e : kEntries) {
        if (!fps::testing::variantRunsHere(e.variant)) continue;
        for (const Case& k : cases) {
            // The six low bits of the control register are sticky exception flags; one left by an
            // earlier case would be read as raised by this one.
            _mm_setcsr(_mm_getcsr() & ~0x3Fu);
            const double viaEntry = e.entry(fromBits64(k.x));
            // Bit 0 is the invalid-operation flag. It is read before the second routine runs,
            // since that could raise it too.
            const bool invalid = (_mm_getcsr() & 1u) != 0;
            EXPECT_EQ(bits64(viaEntry), k.result) << e.name << " " << std::hex << k.x;
            EXPECT_EQ(bits64(e.routine(fromBits64(k.x))), k.result) << e.name << " " << std::hex << k.x;
            EXPECT_EQ(invalid, k.invalid) << e.name << " " << std::hex << k.x;
        }
        for (const FloatCase& k : floatCases)
            EXPECT_EQ(bits32(e.single(fromBits32(k.x))), k.result) << e.name << " " << std::hex << k.x;
        // The scale of a 1024-point transform under FLAG_SCALE_SQRT.
        EXPECT_EQ(1.0 / e.entry(1024.0), 0.03125) << e.name;
    }
    // Clears the flags raised by the last cases so that they do not leak into later tests.
    _mm_setcsr(_mm_getcsr() & ~0x3Fu);
}

}  // namespace
