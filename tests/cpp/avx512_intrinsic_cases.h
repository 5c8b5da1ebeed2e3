// The 512-bit intrinsics the wide kernels are written with, each applied to
// plain operands by code compiled like the AVX-512 variant: with the AVX-512
// flags natively, or over AVX2 with the emulation in the LURVANTO_EMULATE_WIDE
// build.  test_avx512_intrinsics.cpp holds their scalar references.
//
// This interface carries no vector type, so that the test program's own code
// stays free of the variant's flags.
#pragma once
#include <cstdint>

namespace avx512cases {

// Sixteen 32-bit lanes; a double or 64-bit lane is two of them, low word first.
struct Lanes {
    std::uint32_t w[16];
};

struct Operands {
    Lanes a, b, c;
    std::uint32_t k;  // the mask operand
};

struct Result {
    Lanes v;          // the vector result; lanes past a narrower result stay zero
    std::uint32_t k;  // a mask or integer result
};

using RegisterOp = void (*)(const Operands&, Result&);
struct RegisterCase {
    const char* name;
    RegisterOp op;
};
const RegisterCase* registerCases(int* count);

// Memory forms.  Loads and gathers fill `r` (a is the pass-through source);
// stores and scatters write a.  Gathers and scatters take their lane indices
// (32-bit, scaled by the lane size) from b.
enum class Access { Load, LoadZeroing, Store, Gather, Scatter };
using MemoryOp = void (*)(void* p, const Operands&, Result&);
struct MemoryCase {
    const char* name;
    MemoryOp op;
    Access access;
    int laneBytes;  // 4 or 8
    int vectorBytes;  // 64, or 32 and 16 for the narrower forms
    bool masked;    // uses the mask operand
    bool aligned;   // needs a 64-byte aligned address
};
const MemoryCase* memoryCases(int* count);

}  // namespace avx512cases
