// SSE real-FFT specification: size query, initialisation into caller memory,
// the argument checks of all four entry points and the record's header.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/vtrig.h"
#include "sse_fft_fixture.h"

using namespace ssefft;

namespace {

// One row of expected answers from getSize: the order, then the byte counts for the record, the
// init buffer and the work buffer.
struct SizeRow {
    // In the table below, init stays 0 through order 10 and is N + 128 from order 11 on, for
    // example 2048 + 128 = 2176, which holds the N/4 + 1 floats of the quarter-wave sine table.
    // Work is 0 through order 6, 4N + 64 at orders 7 to 18, and smaller than the signal itself
    // from order 19 on.
    int order, spec, init, work;
};

// Byte counts for every order (independent of flag and hint).
const SizeRow kSizes[] = {
    {0, 208, 0, 0},
    {1, 208, 0, 0},
    {2, 208, 0, 0},
    {3, 208, 0, 0},
    {4, 208, 0, 0},
    {5, 384, 0, 0},
    {6, 512, 0, 0},
    {7, 1472, 0, 576},
    {8, 2560, 0, 1088},
    {9, 4736, 0, 2112},
    {10, 9088, 0, 4160},
    {11, 17792, 2176, 8256},
    {12, 35200, 4224, 16448},
    {13, 70016, 8320, 32832},
    {14, 139648, 16512, 65600},
    {15, 278912, 32896, 131136},
    {16, 557440, 65664, 262208},
    {17, 1114496, 131200, 524352},
    {18, 2228608, 262272, 1048640},
    {19, 3539328, 524416, 131136},
    {20, 6558592, 1048704, 262208},
    {21, 4257152, 2097280, 131136},
    {22, 8493440, 4194432, 131136},
    {23, 16966016, 8388736, 131136},
    {24, 33911168, 16777344, 262208},
    {25, 67801472, 33554560, 524352},
    {26, 135582080, 67108992, 1048640},
    {27, 270225792, 134217856, 131136},
    {28, 540430720, 268435584, 262208},
    {29, 1080349056, 536871040, 131136},
};

// These four are the accepted values; 0, 3 and 16 are among those the status test expects to be
// refused.
const int kFlags[] = {FLAG_SCALE_FWD, FLAG_SCALE_INV, FLAG_SCALE_SQRT, FLAG_NO_SCALE};

// Header fields the transforms read (offsets of the record layout).
struct Header {
    // The fields must keep this order and width, because the struct is laid over the record's raw
    // bytes. Eight 4-byte fields place the first pointer at byte 32 without padding. A finished
    // record has kind 7, and the transforms answer STATUS_WRONG_KIND for kinds 0 and 6.
    std::int32_t kind, order, scaleFwd, scaleInv;
    float scale;
    // The work size stored here is 64 bytes less than the one getSize reports when any is needed:
    // 512 against 576 at order 7.
    std::int32_t hint, workBytes, reserved;
    const std::int32_t* bitrev;
    const float* radix;
    const float* fwdReal;
    const float* invReal;
};
// Only meaningful on the address where the record really begins, which is the pointer init hands
// back and not necessarily the memory passed to it.
const Header& header(const FFTSpec_R_32f* spec) { return *reinterpret_cast<const Header*>(spec); }

}  // namespace

TEST(SseSpec, SizeQueryTable) {
    for (const SizeRow& row : kSizes)
        for (int flag : kFlags)
            for (FpsHintAlgorithm hint : {FPS_ALG_HINT_NONE, FPS_ALG_HINT_FAST}) {
                // No table entry is negative, so an output that the query leaves unwritten cannot
                // match by chance.
                int s = -1, i = -1, w = -1;
                ASSERT_EQ(getSize(row.order, flag, &s, &i, &w, hint), STATUS_OK);
                EXPECT_EQ(s, row.spec) << "order " << row.order << " flag " << flag;
                EXPECT_EQ(i, row.init) << "order " << row.order << " flag " << flag;
                EXPECT_EQ(w, row.work) << "order " << row.order << " flag " << flag;
            }
}

// The initialiser stays inside a block of exactly the reported size wherever
// the block starts, and the init buffer inside its own size; the record it
// builds transforms correctly.
TEST(SseSpec, InitStaysInsideReportedSizeAtEveryMisalignment) {
    // Each buffer is laid out as guard, off bytes of shift, the reported size, guard. The pattern
    // fills all of it beforehand, so a stray write on either side shows up as a changed byte.
    constexpr std::size_t kGuard = 64;
    constexpr unsigned char kPattern = 0xA5;
    for (int m = 0; m <= 24; ++m) {
        int sb, ib, wb;
        ASSERT_EQ(getSize(m, FLAG_SCALE_INV, &sb, &ib, &wb), STATUS_OK);
        std::vector<std::size_t> offsets;
        // Up to order 14 every shift from 0 to 63 is tried. Above that the step of 9 gives 0, 9,
        // 18 and so on to 63, which keeps the large orders affordable while still reaching odd and
        // even addresses.
        for (std::size_t off = 0; off < 64; off += (m <= 14 ? 1 : 9)) offsets.push_back(off);
        offsets.push_back(63);
        for (std::size_t off : offsets) {
            SCOPED_TRACE(testing::Message() << "m=" << m << " off=" << off);
            // Where ib is 0, at orders up to 10, the init block is nothing but guard and shift
            // bytes, so any write at all to it is caught.
            Block spec = allocBlock(kGuard + off + sb + kGuard), initb = allocBlock(kGuard + off + ib + kGuard);
            std::memset(spec.get(), kPattern, kGuard + off + sb + kGuard);
            std::memset(initb.get(), kPattern, kGuard + off + ib + kGuard);
            unsigned char* mem = spec.get() + kGuard + off;
            unsigned char* ibuf = initb.get() + kGuard + off;
            FFTSpec_R_32f* out = nullptr;
            ASSERT_EQ(init(&out, m, FLAG_SCALE_INV, mem, ibuf), STATUS_OK);
            const auto addr = reinterpret_cast<std::uintptr_t>(out);
            // The record is placed at the first 64-byte boundary at or after mem. If mem lies 9
            // bytes past a boundary, the record starts 55 bytes further on, and the reported size
            // has to cover that gap too.
            EXPECT_EQ(addr % 64, 0u);
            EXPECT_GE(addr, reinterpret_cast<std::uintptr_t>(mem));
            EXPECT_LT(addr, reinterpret_cast<std::uintptr_t>(mem) + 64);
            bool clean = true;
            // The leading check includes the shift bytes, so a record rounded down instead of up
            // would also be noticed.
            for (std::size_t b = 0; b < kGuard + off; ++b) clean &= spec.get()[b] == kPattern;
            for (std::size_t b = 0; b < kGuard; ++b) clean &= mem[sb + b] == kPattern;
            for (std::size_t b = 0; b < kGuard + off; ++b) clean &= initb.get()[b] == kPattern;
            for (std::size_t b = 0; b < kGuard; ++b) clean &= ibuf[ib + b] == kPattern;
            EXPECT_TRUE(clean) << "a guard byte was overwritten";
            // The record must not depend on the init buffer once built.
            std::memset(initb.get(), 0xFF, kGuard + off + ib + kGuard);
            // Transforming is the costly part, so only some shifts get it: 0, 16, 32, 48 and 63 up
            // to order 14, and just 0 and 63 above.
            if (off % 16 == 0 || off == 63) {
                const std::size_t n = std::size_t(1) << m;
                std::vector<float> x = randomSignal(n, m), y(n);
                Block work = allocBlock(wb + 64);
                // The work pointer is shifted as well, by at most 60 bytes, which the 64 spare
                // bytes absorb. Orders that report no work size get null, which the transforms
                // must accept.
                unsigned char* w = wb ? work.get() + (off % 61) : nullptr;
                ASSERT_EQ(fwd(x.data(), y.data(), out, w), STATUS_OK);
                // The inverse carries the 1/N factor under FLAG_SCALE_INV, so the round trip gives
                // x itself and not N times x.
                ASSERT_EQ(inv(y.data(), y.data(), out, w), STATUS_OK);
                double err = 0;
                for (std::size_t j = 0; j < n; ++j) err = std::max(err, double(std::abs(y[j] - x[j])));
                EXPECT_LT(err, 1e-5);
            }
        }
    }
}

TEST(SseSpec, HeaderFields) {
    struct Row {
        int order, flag;
        // FLAG_SCALE_SQRT sets both switches, since each direction then applies the factor once.
        std::int32_t scaleFwd, scaleInv;
        // The factor is 1/N for one-sided scaling, 1/sqrt(N) for FLAG_SCALE_SQRT and 0 without
        // scaling. Order 12 has N = 4096, so its square-root row expects 1/64.
        float scale;
        std::int32_t workBytes;
    };
    const Row rows[] = {
        {1, FLAG_SCALE_SQRT, 1, 1, 0.70710677f, 0},
        {3, FLAG_SCALE_FWD, 1, 0, 0.125f, 0},
        {6, FLAG_SCALE_INV, 0, 1, 1.0f / 64, 0},
        {7, FLAG_NO_SCALE, 0, 0, 0.0f, 512},
        {12, FLAG_SCALE_SQRT, 1, 1, 1.0f / 64, 16384},
        {19, FLAG_SCALE_INV, 0, 1, 1.0f / 524288, 131072},
        {21, FLAG_SCALE_INV, 0, 1, 1.0f / 2097152, 131072},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.order);
        int sb, ib, wb;
        ASSERT_EQ(getSize(r.order, r.flag, &sb, &ib, &wb), STATUS_OK);
        Block mem = allocBlock(sb), ibuf = allocBlock(ib);
        FFTSpec_R_32f* spec = nullptr;
        // The hint goes to init alone, not to the size query above, and has to come back unchanged
        // in the header.
        ASSERT_EQ(init(&spec, r.order, r.flag, mem.get() + 8, ibuf.get(), FPS_ALG_HINT_ACCURATE), STATUS_OK);
        const Header& h = header(spec);
        EXPECT_EQ(h.kind, 7);
        EXPECT_EQ(h.order, r.order);
        EXPECT_EQ(h.scaleFwd, r.scaleFwd);
        EXPECT_EQ(h.scaleInv, r.scaleInv);
        // Exact comparison is intended: apart from the square root at the odd order 1, the factors
        // are zero or powers of two, which a float holds without rounding.
        EXPECT_EQ(h.scale, r.scale);
        EXPECT_EQ(h.hint, FPS_ALG_HINT_ACCURATE);
        EXPECT_EQ(h.workBytes, r.workBytes);
    }
}

// Tables the wide variants' plans share: the bit-reversal table and the real
// twiddles in swapped pairs.
TEST(SseSpec, TableContents) {
    int sb, ib, wb;
    ASSERT_EQ(getSize(7, FLAG_NO_SCALE, &sb, &ib, &wb), STATUS_OK);
    Block mem = allocBlock(sb);
    FFTSpec_R_32f* spec = nullptr;
    // Order 7 is below the orders that need an init buffer, so null is valid here.
    ASSERT_EQ(init(&spec, 7, FLAG_NO_SCALE, mem.get(), nullptr), STATUS_OK);
    const Header& h = header(spec);
    // complex order 6: 2 * rev4(i), then the terminating 0
    const std::int32_t bitrev[17] = {0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30, 0};
    EXPECT_EQ(0, std::memcmp(h.bitrev, bitrev, sizeof bitrev));
    // The table's distance from the record is fixed at 144 bytes, whatever address the record
    // itself was given.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(h.bitrev), reinterpret_cast<const unsigned char*>(spec) + 144);
    // entry 0 is t = 2, entry 1 is t = 1: (0.5 cos, 0.5 - 0.5 sin) forward, (cos, -sin) inverse
    for (int e = 0; e < 2; ++e) {
        // N is 128, so t counts steps of 2 pi / 128. The pair is stored with the higher t first,
        // hence 2 - e.
        const double th = 2 * M_PI * (2 - e) / 128;
        EXPECT_NEAR(h.fwdReal[2 * e], 0.5 * std::cos(th), 1e-7);
        EXPECT_NEAR(h.fwdReal[2 * e + 1], 0.5 - 0.5 * std::sin(th), 1e-7);
        EXPECT_NEAR(h.invReal[2 * e], std::cos(th), 1e-7);
        EXPECT_NEAR(h.invReal[2 * e + 1], -std::sin(th), 1e-7);
    }
    // t = N/4: (0, 0) forward, (0, -1) inverse, exactly
    EXPECT_EQ(h.fwdReal[2 * 30], 0.0f);
    // Swapping pairs puts t = e + 2 in an even entry e, so entry 30 holds t = 32, a quarter of
    // 128. There the sine is 1 and 0.5 - 0.5 * 1 is exactly 0.
    EXPECT_EQ(h.fwdReal[2 * 30 + 1], 0.0f);
    EXPECT_EQ(h.invReal[2 * 30], 0.0f);
    EXPECT_EQ(h.invReal[2 * 30 + 1], -1.0f);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.fwdReal) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.invReal) % 64, 0u);
}

// Above order 10 the initialiser builds the quarter-wave sine table in the
// init buffer through the SSE vector sine and cosine: one sine call over the
// angles up to pi/4, one cosine call over their complements, both in place.
namespace {

// What one counting wrapper saw: the number of calls, the length of the latest one, and whether
// source and destination were the same in all of them.
struct TrigCalls {
    int count = 0, len = 0;
    bool inPlace = true;
};
// Kept at namespace scope because the wrappers are installed as plain function pointers and have
// nowhere else to store state. The test resets both before each order.
TrigCalls sineCalls, cosineCalls;
// Records the call and then forwards it to the real SSE sine, so the table that init builds still
// has genuine values to check.
int countedSine(const float* src, float* dst, int len) {
    ++sineCalls.count;
    sineCalls.len = len;
    sineCalls.inPlace &= src == dst;
    return vecSinImplB_sse(src, dst, len);
}
int countedCosine(const float* src, float* dst, int len) {
    ++cosineCalls.count;
    cosineCalls.len = len;
    cosineCalls.inPlace &= src == dst;
    return vecCosImplB_sse(src, dst, len);
}

}  // namespace

TEST(SseSpec, SineTableThroughTheVectorSineAndCosine) {
    fps::TrigImplRecord& sinRecord = fps::trigImplRecords[fps::TRIG_SIN_SSE];
    fps::TrigImplRecord& cosRecord = fps::trigImplRecords[fps::TRIG_COS_SSE];
    // The records are global to the process, so their contents are copied before being changed.
    const fps::TrigImplRecord savedSin = sinRecord, savedCos = cosRecord;
    // Only the accurate entry is replaced, so the counts also show that init takes that one when
    // called with its default hint.
    sinRecord.accurate = countedSine;
    cosRecord.accurate = countedCosine;
    for (int m : {10, 11, 14}) {
        SCOPED_TRACE(testing::Message() << "m=" << m);
        sineCalls = TrigCalls{};
        cosineCalls = TrigCalls{};
        int sb, ib, wb;
        ASSERT_EQ(getSize(m, FLAG_NO_SCALE, &sb, &ib, &wb), STATUS_OK);
        Block mem = allocBlock(sb), initb = allocBlock(ib + 64);
        FFTSpec_R_32f* spec = nullptr;
        ASSERT_EQ(init(&spec, m, FLAG_NO_SCALE, mem.get(), initb.get()), STATUS_OK);
        // q is the index of the quarter wave, where the sine reaches 1; the table runs from 0 to q
        // inclusive.
        const std::int64_t n = std::int64_t(1) << m, q = n / 4;
        if (m <= 10) {  // read from the built-in quarter-wave table
            EXPECT_EQ(sineCalls.count + cosineCalls.count, 0);
            continue;
        }
        EXPECT_EQ(sineCalls.count, 1);
        // The sine covers k = 0 to n/8, the angle pi/4 included, and the cosine the remaining n/8
        // entries. At order 11 that is 257 + 256 = 513, which is q + 1.
        EXPECT_EQ(sineCalls.len, n / 8 + 1);
        EXPECT_EQ(cosineCalls.count, 1);
        EXPECT_EQ(cosineCalls.len, n / 8);
        EXPECT_TRUE(sineCalls.inPlace && cosineCalls.inPlace);
        const float* table = reinterpret_cast<const float*>(initb.get());
        // The sign is tested separately because -0.0f compares equal to 0.0f.
        EXPECT_EQ(std::signbit(table[0]), false);
        EXPECT_EQ(table[0], 0.0f);
        EXPECT_EQ(table[q], 1.0f);
        double worst = 0;
        // The ends are left out: both were compared exactly above, and a sine of 0 has no exponent
        // from which to take a unit.
        for (std::int64_t k = 1; k < q; ++k) {
            const double exact = std::sin(2 * M_PI * double(k) / double(n));
            // Divides the error by the spacing of floats near the exact value. For a sine in [0.5,
            // 1) ilogb gives -1, so the unit is 2^-24.
            worst = std::max(worst, std::abs(table[k] - exact) / std::ldexp(1.0, std::ilogb(exact) - 23));
        }
        EXPECT_LT(worst, 1.5) << "largest error in units of the last place";
    }
    // Puts the library's own functions back for whatever builds a table later in this process.
    sinRecord = savedSin;
    cosRecord = savedCos;
}

TEST(SseSpec, SizeQueryStatuses) {
    int s, i, w;
    struct Row {
        const char* what;
        int order, flag;
        // These point at the locals s, i and w, or are null to leave that output out.
        int *ps, *pi, *pw;
        int status;
    };
    // The rows also fix which check wins. Orders -1 and 31 are refused at once, even with null
    // outputs. Order 30 gets past that first range check, then meets the null check, then the flag
    // check, and only with both satisfied returns STATUS_BAD_ORDER.
    const Row rows[] = {
        {"order 31, null outputs", 31, 1, nullptr, nullptr, nullptr, STATUS_BAD_ORDER},
        {"order -1", -1, 1, &s, &i, &w, STATUS_BAD_ORDER},
        {"order 30, null outputs", 30, 1, nullptr, nullptr, nullptr, STATUS_NULL_POINTER},
        {"order 30, bad flag", 30, 3, &s, &i, &w, STATUS_BAD_FLAG},
        {"order 30", 30, 1, &s, &i, &w, STATUS_BAD_ORDER},
        {"null spec size", 5, 1, nullptr, &i, &w, STATUS_NULL_POINTER},
        {"null init size", 5, 1, &s, nullptr, &w, STATUS_NULL_POINTER},
        {"null work size", 5, 1, &s, &i, nullptr, STATUS_NULL_POINTER},
        {"flag 0", 5, 0, &s, &i, &w, STATUS_BAD_FLAG},
        {"flag 3", 5, 3, &s, &i, &w, STATUS_BAD_FLAG},
        {"flag 16", 5, 16, &s, &i, &w, STATUS_BAD_FLAG},
        {"null pointer before bad flag", 5, 3, &s, nullptr, &w, STATUS_NULL_POINTER},
    };
    for (const Row& r : rows) {
        // Refilled for each row, so a value written by one failing call cannot hide behind the
        // next.
        s = i = w = -77;
        EXPECT_EQ(getSize(r.order, r.flag, r.ps, r.pi, r.pw), r.status) << r.what;
        EXPECT_TRUE(s == -77 && i == -77 && w == -77) << r.what << ": output written on failure";
    }
    // 29 is the largest order the query accepts.
    EXPECT_EQ(getSize(29, 8, &s, &i, &w), STATUS_OK);
}

TEST(SseSpec, InitStatuses) {
    int sb, ib, wb;
    ASSERT_EQ(getSize(11, 1, &sb, &ib, &wb), STATUS_OK);
    // The block is sized for order 11, yet one row asks for order 20. That row depends on init
    // failing before it writes past this smaller size.
    Block mem = allocBlock(sb), ibuf = allocBlock(ib);
    // An address that is only compared, never dereferenced, so any store through the out-pointer
    // is visible, a null one included.
    FFTSpec_R_32f* const sentinel = reinterpret_cast<FFTSpec_R_32f*>(std::uintptr_t(0x1234));
    struct Row {
        const char* what;
        bool nullOut;
        int order, flag;
        bool nullMem, nullInit;
        int status;
        bool memUntouched;  // checks run before the header is written
    };
    // The out-pointer, the order and the memory are checked before anything is written, and the
    // out-pointer comes before the order. The flag and the missing init buffer are found later,
    // when the header may already have been touched.
    const Row rows[] = {
        {"null out-pointer", true, 5, 1, false, false, STATUS_NULL_POINTER, true},
        {"order 30", false, 30, 1, false, false, STATUS_BAD_ORDER, true},
        {"order -1", false, -1, 1, false, false, STATUS_BAD_ORDER, true},
        {"null spec memory", false, 5, 1, true, false, STATUS_NULL_POINTER, true},
        {"null out before bad order", true, 30, 1, false, false, STATUS_NULL_POINTER, true},
        {"bad flag", false, 5, 3, false, false, STATUS_BAD_FLAG, false},
        {"order 11 without init buffer", false, 11, 1, false, true, STATUS_NULL_POINTER, false},
        {"order 20 without init buffer", false, 20, 1, false, true, STATUS_NULL_POINTER, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::memset(mem.get(), 0x5A, sb);
        FFTSpec_R_32f* out = sentinel;
        const int st = init(r.nullOut ? nullptr : &out, r.order, r.flag, r.nullMem ? nullptr : mem.get(),
                            r.nullInit ? nullptr : ibuf.get());
        EXPECT_EQ(st, r.status);
        EXPECT_EQ(out, sentinel) << "out-pointer written on failure";
        if (r.memUntouched) {
            bool clean = true;
            for (int b = 0; b < sb; ++b) clean &= mem.get()[b] == 0x5A;
            EXPECT_TRUE(clean) << "memory written on failure";
        } else {
            // Whatever was written, no transform accepts it.
            const FFTSpec_R_32f* rec = reinterpret_cast<const FFTSpec_R_32f*>(mem.get());
            // Untouched memory would read 0x5A5A5A5A here, so 0 shows that init itself cleared the
            // kind.
            EXPECT_EQ(header(rec).kind, 0);
            std::vector<float> x(2048, 1.0f), y(2048);
            Block work = allocBlock(wb);
            EXPECT_EQ(fwd(x.data(), y.data(), rec, work.get()), STATUS_WRONG_KIND);
            EXPECT_EQ(inv(x.data(), y.data(), rec, work.get()), STATUS_WRONG_KIND);
        }
    }
    // Orders up to 10 need no init buffer.
    FFTSpec_R_32f* out = nullptr;
    EXPECT_EQ(init(&out, 10, 1, mem.get(), nullptr), STATUS_OK);
}

// A failed re-initialisation of memory that held a valid record leaves nothing
// a transform accepts (the record is not left marked valid with missing
// tables).
TEST(SseSpec, FailedInitInvalidatesEarlierRecord) {
    // The orders span both regimes of the size table: 11 and 16 have work sizes that grow with N,
    // 19 and 21 the small ones.
    for (int m : {11, 16, 19, 21}) {
        SCOPED_TRACE(m);
        int sb, ib, wb;
        ASSERT_EQ(getSize(m, FLAG_SCALE_INV, &sb, &ib, &wb), STATUS_OK);
        Block mem = allocBlock(sb), ibuf = allocBlock(ib), work = allocBlock(wb);
        FFTSpec_R_32f* spec = nullptr;
        ASSERT_EQ(init(&spec, m, FLAG_SCALE_INV, mem.get(), ibuf.get()), STATUS_OK);
        std::vector<float> x(std::size_t(1) << m, 0.5f), y(x.size(), -3.0f);
        // Shows that the record was usable first, so the refusals further down come from the
        // failed second init.
        ASSERT_EQ(fwd(x.data(), y.data(), spec, work.get()), STATUS_OK);
        FFTSpec_R_32f* again = nullptr;
        EXPECT_EQ(init(&again, m, FLAG_SCALE_INV, mem.get(), nullptr), STATUS_NULL_POINTER);
        EXPECT_EQ(again, nullptr);
        // The successful forward call has overwritten y, so it needs the marker again before the
        // refusals are checked. The old spec pointer still addresses the same memory.
        std::fill(y.begin(), y.end(), -3.0f);
        EXPECT_EQ(fwd(x.data(), y.data(), spec, work.get()), STATUS_WRONG_KIND);
        EXPECT_EQ(inv(x.data(), y.data(), spec, work.get()), STATUS_WRONG_KIND);
        EXPECT_EQ(y[0], -3.0f);
    }
}

TEST(SseSpec, TransformStatuses) {
    Spec s7(7, FLAG_NO_SCALE), s6(6, FLAG_NO_SCALE), s4(4, FLAG_NO_SCALE);
    std::vector<float> x(128, 1.0f), y(128);
    Block wrongMem = allocBlock(256);
    // Copies the 144 bytes that precede the first table, with pointers still leading into the
    // tables of s7. Since only the kind is altered afterwards, nothing else can be the cause of
    // the refusal.
    std::memcpy(wrongMem.get(), s7.spec, 144);
    const std::int32_t six = 6, zero = 0;
    Block zeroMem = allocBlock(256);
    std::memcpy(zeroMem.get(), s7.spec, 144);
    // The kind is the first field, so overwriting four bytes at the start changes it alone.
    std::memcpy(wrongMem.get(), &six, 4);
    std::memcpy(zeroMem.get(), &zero, 4);
    const auto* kind6 = reinterpret_cast<const FFTSpec_R_32f*>(wrongMem.get());
    const auto* kind0 = reinterpret_cast<const FFTSpec_R_32f*>(zeroMem.get());
    struct Row {
        const char* what;
        const float* src;
        float* dst;
        const FFTSpec_R_32f* spec;
        unsigned char* work;
        int status;
    };
    // Precedence again: a null spec is reported first, then a wrong kind even with a null source,
    // then null buffers. A null work pointer is an error only where the order needs work space, so
    // orders 4 and 6 succeed.
    const Row rows[] = {
        {"null spec, all null", nullptr, nullptr, nullptr, nullptr, STATUS_NULL_POINTER},
        {"kind 6, null source", nullptr, y.data(), kind6, s7.work, STATUS_WRONG_KIND},
        {"kind 0", x.data(), y.data(), kind0, s7.work, STATUS_WRONG_KIND},
        {"null source", nullptr, y.data(), s7.spec, s7.work, STATUS_NULL_POINTER},
        {"null destination", x.data(), nullptr, s7.spec, s7.work, STATUS_NULL_POINTER},
        {"null work at order 7", x.data(), y.data(), s7.spec, nullptr, STATUS_NULL_POINTER},
        {"null work at order 6", x.data(), y.data(), s6.spec, nullptr, STATUS_OK},
        {"null work at order 4", x.data(), y.data(), s4.spec, nullptr, STATUS_OK},
    };
    for (const Row& r : rows)
        for (bool forward : {true, false}) {
            std::fill(y.begin(), y.end(), -9.0f);
            const int st = forward ? fwd(r.src, r.dst, r.spec, r.work) : inv(r.src, r.dst, r.spec, r.work);
            EXPECT_EQ(st, r.status) << r.what << (forward ? " forward" : " inverse");
            if (r.status != STATUS_OK) {
                // All 128 floats, the full output at order 7, must still hold the marker.
                EXPECT_EQ(std::count(y.begin(), y.end(), -9.0f), 128) << r.what << ": output written on failure";
            }
        }
}
