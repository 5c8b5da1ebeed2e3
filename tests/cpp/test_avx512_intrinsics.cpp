// The 512-bit intrinsics the wide kernels are written with, as this build
// provides them (the processor's own, or emulated over AVX2), against scalar
// references written from the instructions' definitions: every lane bit for
// bit, unselected lanes untouched, fused operations rounded once, and masked
// memory access confined to the selected lanes (the others lie on pages that
// fault when touched).
#include <gtest/gtest.h>

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "avx512_intrinsic_cases.h"
#include "core/test_seam.h"

namespace {

using avx512cases::Access;
using avx512cases::Lanes;
using avx512cases::MemoryCase;
using avx512cases::Operands;
using avx512cases::Result;

// Runs named intrinsic cases from avx512cases on generated operands and compares the words, mask
// and memory they leave with results computed in plain scalar code. Small builders such as
// singles, words and masked turn a per-lane lambda into a Ref, and references() maps case names to
// these Refs. operandSets() and masks() supply the inputs for the register and memory tests alike.
// Memory cases are instead checked against memoryReference, inside a GuardedPages mapping whose
// outer pages fault, with runsWithoutFault catching the signal. Both sides of a comparison must
// start from a zeroed Result, because several references fill only part of it.
float f32(std::uint32_t w) { return __builtin_bit_cast(float, w); }
std::uint32_t bits(float x) { return __builtin_bit_cast(std::uint32_t, x); }
// Double lane j is made of words 2j (low half) and 2j + 1 (high half), so lane 3 occupies words 6
// and 7. setF64 splits in the same order, and the two must stay in step.
double f64(const Lanes& l, int j) {
    return __builtin_bit_cast(double, std::uint64_t{l.w[2 * j]} | std::uint64_t{l.w[2 * j + 1]} << 32);
}
void setF64(Lanes& l, int j, double x) {
    const auto b = __builtin_bit_cast(std::uint64_t, x);
    l.w[2 * j] = static_cast<std::uint32_t>(b);
    l.w[2 * j + 1] = static_cast<std::uint32_t>(b >> 32);
}
// With the sign dropped, 0x7F800000 is infinity, and anything above it has a full exponent and a
// nonzero mantissa. Testing the bits avoids passing the value through floating-point code.
bool nan32(std::uint32_t w) { return (w & 0x7FFFFFFFu) > 0x7F800000u; }
bool nan64(const Lanes& l, int j) { return std::isnan(f64(l, j)); }

using Ref = std::function<void(const Operands&, Result&)>;

// ---- reference builders ----

Ref singles(std::function<float(float, float, float, int)> fn) {
    return [fn](const Operands& o, Result& r) {
        for (int i = 0; i < 16; ++i) r.v.w[i] = bits(fn(f32(o.a.w[i]), f32(o.b.w[i]), f32(o.c.w[i]), i));
    };
}
Ref doubles(std::function<double(double, double, double, int)> fn) {
    return [fn](const Operands& o, Result& r) {
        for (int j = 0; j < 8; ++j) setF64(r.v, j, fn(f64(o.a, j), f64(o.b, j), f64(o.c, j), j));
    };
}
// fn gets the whole Operands, so a lane may be taken from anywhere in a, b or c. With count below
// 16 the remaining words are not written and keep the zeros the caller put there, which is how the
// extract forms get an empty upper part.
Ref words(std::function<std::uint32_t(const Operands&, int)> fn, int count = 16) {
    return [fn, count](const Operands& o, Result& r) {
        for (int i = 0; i < count; ++i) r.v.w[i] = fn(o, i);
    };
}
Ref maskResult(std::function<std::uint32_t(const Operands&)> fn) {
    return [fn](const Operands& o, Result& r) { r.k = fn(o); };
}
// Bits are only ORed into r.k, never cleared, so r.k has to be zero on entry.
Ref laneMask(std::function<bool(float, float)> pred) {
    return [pred](const Operands& o, Result& r) {
        for (int i = 0; i < 16; ++i)
            if (pred(f32(o.a.w[i]), f32(o.b.w[i]))) r.k |= 1u << i;
    };
}

// Under mask k: lane i keeps the full result where bit i is set, else the
// source's lane (a, c, or zero).  `width` is the lane size in words.
enum class Keep { A, C, Zero };
// The full result is computed first and the unselected lanes are then overwritten from the
// operands, which the reference never modifies. For doubles (8 lanes, width 2) bit 3 of k governs
// words 6 and 7. The lambda captures by copy because the Ref outlives the arguments it was built
// from.
Ref masked(Ref full, Keep keep, int lanes = 16, int width = 1) {
    return [=](const Operands& o, Result& r) {
        full(o, r);
        for (int i = 0; i < lanes; ++i) {
            if ((o.k >> i) & 1u) continue;
            for (int w = i * width; w < (i + 1) * width; ++w)
                r.v.w[w] = keep == Keep::Zero ? 0u : keep == Keep::A ? o.a.w[w] : o.c.w[w];
        }
    };
}

// Sets the quiet bit and keeps sign and payload, as x86 does when it propagates a NaN: 0x7F812345
// becomes 0x7FC12345.
std::uint32_t quietNan(std::uint32_t w) { return w | 0x00400000u; }
// Fused multiply-add as the instruction computes it: one rounding; a NaN
// operand comes back quieted (the operand sets hold one NaN per lane at most).
float fused(float a, float b, float c) {
    // NaNs are settled before std::fma is reached, so the expected payload does not depend on how
    // the library or compiler propagates them. The order a, b, c would matter only if a lane held
    // several NaNs.
    for (float x : {a, b, c})
        if (std::isnan(x)) return f32(quietNan(bits(x)));
    return std::fma(a, b, c);
}
// c is tested before it is negated: -c would flip the sign bit of a NaN, while the instruction
// returns that operand with its own sign. NaNs in a or b are left to fused.
float fusedSub(float a, float b, float c) {
    if (std::isnan(c)) return f32(quietNan(bits(c)));
    return fused(a, b, -c);
}
// Negating a gives the same value as negating the exact product, so there is still a single
// rounding. Only a needs its own NaN test, since b and c reach fused unchanged.
float fusedNeg(float a, float b, float c) {  // -(a*b) + c
    if (std::isnan(a)) return f32(quietNan(bits(a)));
    return fused(-a, b, c);
}
// Two operands are negated here, so both a and c are tested for NaN while they still carry their
// original sign.
float fusedNegSub(float a, float b, float c) {  // -(a*b) - c
    if (std::isnan(a)) return f32(quietNan(bits(a)));
    if (std::isnan(c)) return f32(quietNan(bits(c)));
    return fused(-a, b, -c);
}
// The double counterpart sets bit 51, the top mantissa bit: 0x7FF0000000000001 becomes
// 0x7FF8000000000001.
double quietNan(double x) {
    return __builtin_bit_cast(double, __builtin_bit_cast(std::uint64_t, x) | 0x0008000000000000ull);
}
double fusedD(double a, double b, double c) {
    for (double x : {a, b, c})
        if (std::isnan(x)) return quietNan(x);
    return std::fma(a, b, c);
}
// As in fusedSub, a NaN in c is returned before the negation can change its sign.
double fusedSubD(double a, double b, double c) { return std::isnan(c) ? quietNan(c) : fusedD(a, b, -c); }

// 128-bit block shuffle: result blocks 0 and 1 from a, 2 and 3 from b.
Ref blocks(int imm) {
    // Each two-bit field of imm names the source block of one result block. 0x4E holds the fields
    // 2, 3, 0, 1 from the low end, giving a2 a3 b0 b1; lane 9 is therefore in block 2 and reads
    // b.w[1].
    return words([imm](const Operands& o, int i) {
        const int block = i / 4, from = (imm >> (2 * block)) & 3;
        return (block < 2 ? o.a : o.b).w[4 * from + i % 4];
    });
}
// Within each 128-bit block: lanes 0, 1 from a and 2, 3 from b, picked by imm.
Ref shufflePs(int imm) {
    // The four fields are reused in every 128-bit block, and base keeps the source inside the
    // block of the result lane. 0x88 has the fields 0, 2, 0, 2 and collects the even lanes a0 a2
    // b0 b2; 0xDD collects the odd ones.
    return words([imm](const Operands& o, int i) {
        const int base = i & ~3, j = i & 3;
        return (j < 2 ? o.a : o.b).w[base + ((imm >> (2 * j)) & 3)];
    });
}
// Like shufflePs but with a as the only source. 0xB1 has the fields 1, 0, 3, 2 and swaps
// neighbours; 0x1B has 3, 2, 1, 0 and reverses each block.
Ref permutePs(int imm) {
    return words([imm](const Operands& o, int i) { return o.a.w[(i & ~3) + ((imm >> (2 * (i & 3))) & 3)]; });
}
// Here imm has one bit per double and is not repeated per block: bit j picks the low or high
// double of the pair that j belongs to. 0x55 swaps every pair, whereas 0xA6 swaps only doubles 2
// and 3 and leaves the others in place.
Ref permutePd(int imm) {
    return words([imm](const Operands& o, int w) {
        const int j = w / 2;
        return o.a.w[2 * ((j & ~1) + ((imm >> j) & 1)) + w % 2];
    });
}
// (a:b) shifted right by `count` lanes of `width` words.
Ref alignr(int count, int lanes, int width) {
    return words([=](const Operands& o, int w) {
        // The count wraps at the lane count, which must be a power of two for the mask to work:
        // shifting 16 lanes by 16 gives s = 0 and returns b unchanged. With a count of 5, lane 10
        // reads b's lane 15 and lane 11 reads a's lane 0. For 64-bit lanes w % width keeps the
        // halves of a lane together.
        const int s = count & (lanes - 1), lane = w / width + s;
        return lane < lanes ? o.b.w[lane * width + w % width] : o.a.w[(lane - lanes) * width + w % width];
    });
}
Ref shift(std::function<std::uint32_t(std::uint32_t)> fn) {
    return words([fn](const Operands& o, int i) { return fn(o.a.w[i]); });
}
// C++ leaves a shift by 32 or more undefined, while the instruction fills the lane with the sign
// bit. Clamping to 31 gives that fill: 0x80000000 shifted by 40 becomes 0xFFFFFFFF.
std::uint32_t sra(std::uint32_t w, unsigned n) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(w) >> (n > 31 ? 31 : n));
}
// Eight doubles fill the whole result, so only the lower eight singles of a are read.
Ref conversionToDoubles() {
    return [](const Operands& o, Result& r) {
        for (int j = 0; j < 8; ++j) setF64(r.v, j, static_cast<double>(f32(o.a.w[j])));
    };
}
// Eight singles fill half of the result; words 8 to 15 are left as the caller zeroed them.
Ref conversionToSingles() {
    return [](const Operands& o, Result& r) {
        for (int j = 0; j < 8; ++j) r.v.w[j] = bits(static_cast<float>(f64(o.a, j)));
    };
}
// Operands carries one mask, k, which is the first operand of the mask operations. It is cut to
// the mask's width so that higher bits cannot leak into a result.
std::uint32_t k16(const Operands& o) { return o.k & 0xFFFFu; }
// The second mask operand is taken from the low bits of b's first word, so it varies with the
// operand set and not with the masks() loop.
std::uint32_t kb16(const Operands& o) { return o.b.w[0] & 0xFFFFu; }
std::uint32_t k8(const Operands& o) { return o.k & 0xFFu; }
std::uint32_t kb8(const Operands& o) { return o.b.w[0] & 0xFFu; }

// The map is built once, on the first call, and returned by reference, so iterators into it stay
// valid between calls. Keys must equal the case names exactly: the register test looks them up by
// name and also compares the two counts.
const std::map<std::string, Ref>& references() {
    static const std::map<std::string, Ref> refs = [] {
        std::map<std::string, Ref> m;
        const Ref add = singles([](float a, float b, float, int) { return a + b; });
        const Ref sub = singles([](float a, float b, float, int) { return a - b; });
        const Ref mul = singles([](float a, float b, float, int) { return a * b; });
        const Ref fmadd = singles([](float a, float b, float c, int) { return fused(a, b, c); });
        const Ref fmsub = singles([](float a, float b, float c, int) { return fusedSub(a, b, c); });
        // Odd lanes add c and even lanes subtract it; fmsubadd below has the parity the other way
        // round. operandSets relies on this parity when it chooses the sign of its cancelling c.
        const Ref fmaddsub = singles([](float a, float b, float c, int i) {
            return i % 2 ? fused(a, b, c) : fusedSub(a, b, c);
        });
        const Ref fmsubadd = singles([](float a, float b, float c, int i) {
            return i % 2 ? fusedSub(a, b, c) : fused(a, b, c);
        });
        m["add_ps"] = add;
        m["sub_ps"] = sub;
        m["mul_ps"] = mul;
        m["div_ps"] = singles([](float a, float b, float, int) { return a / b; });
        m["sqrt_ps"] = singles([](float a, float, float, int) { return std::sqrt(a); });
        // NaN or equal operands: the second one, as the instructions define.
        m["min_ps"] = singles([](float a, float b, float, int) { return a < b ? a : b; });
        // On a tie the comparison is false and b is returned, so a = +0 and b = -0 give -0.
        // std::max would return its first argument there and would not match bit for bit.
        m["max_ps"] = singles([](float a, float b, float, int) { return a > b ? a : b; });
        m["fmadd_ps"] = fmadd;
        m["fmsub_ps"] = fmsub;
        m["fnmadd_ps"] = singles([](float a, float b, float c, int) { return fusedNeg(a, b, c); });
        m["fnmsub_ps"] = singles([](float a, float b, float c, int) { return fusedNegSub(a, b, c); });
        m["fmaddsub_ps"] = fmaddsub;
        m["fmsubadd_ps"] = fmsubadd;
        // Merge forms with a separate source operand take it from c. The fused forms further down
        // instead keep one of their own operands: a for mask, c for mask3.
        m["mask_add_ps"] = masked(add, Keep::C);
        m["mask_sub_ps"] = masked(sub, Keep::C);
        m["maskz_mul_ps"] = masked(mul, Keep::Zero);
        m["mask_fmadd_ps"] = masked(fmadd, Keep::A);
        m["maskz_fmadd_ps"] = masked(fmadd, Keep::Zero);
        m["mask3_fmadd_ps"] = masked(fmadd, Keep::C);
        m["mask_fmsub_ps"] = masked(fmsub, Keep::A);
        m["mask_fmaddsub_ps"] = masked(fmaddsub, Keep::A);
        m["maskz_fmaddsub_ps"] = masked(fmaddsub, Keep::Zero);
        m["mask3_fmaddsub_ps"] = masked(fmaddsub, Keep::C);
        m["mask_fmsubadd_ps"] = masked(fmsubadd, Keep::A);
        m["maskz_fmsubadd_ps"] = masked(fmsubadd, Keep::Zero);
        m["mask3_fmsubadd_ps"] = masked(fmsubadd, Keep::C);

        m["and_ps"] = words([](const Operands& o, int i) { return o.a.w[i] & o.b.w[i]; });
        m["andnot_ps"] = words([](const Operands& o, int i) { return ~o.a.w[i] & o.b.w[i]; });
        m["or_ps"] = words([](const Operands& o, int i) { return o.a.w[i] | o.b.w[i]; });
        m["xor_ps"] = words([](const Operands& o, int i) { return o.a.w[i] ^ o.b.w[i]; });
        // The integer forms do the same bitwise work on the same words, so they share the
        // reference. Copying from one entry while inserting another is sound because inserting
        // into a std::map does not move existing elements.
        m["and_si512"] = m["and_ps"];
        m["or_si512"] = m["or_ps"];
        m["xor_si512"] = m["xor_ps"];

        // Only the low four bits of an index count, so b can hold arbitrary words.
        const Ref permutexvar = words([](const Operands& o, int i) { return o.a.w[o.b.w[i] & 15]; });
        m["permutexvar_ps"] = permutexvar;
        m["mask_permutexvar_ps"] = masked(permutexvar, Keep::C);
        // Bit 4 of the index chooses the table and the low four bits the lane: index 19 reads
        // c.w[3].
        m["permutex2var_ps"] = words([](const Operands& o, int i) {
            const unsigned j = o.b.w[i] & 31;
            return j < 16 ? o.a.w[j] : o.c.w[j - 16];
        });
        m["shuffle_ps_4e"] = shufflePs(0x4E);
        m["shuffle_ps_88"] = shufflePs(0x88);
        m["shuffle_ps_dd"] = shufflePs(0xDD);
        m["shuffle_f32x4_4e"] = blocks(0x4E);
        // Both sources are a here, so b is replaced in a copy of the operands. 0xEE has the fields
        // 2, 3, 2, 3, which puts the upper half of a into both halves of the result.
        m["shuffle_f32x4_ee"] = [](const Operands& o, Result& r) {
            Operands aa = o;
            aa.b = o.a;
            blocks(0xEE)(aa, r);
        };
        // The element type does not matter to a move of whole 128-bit blocks, so the f64x2 and
        // i32x4 forms use the same builder. 0xD8 gives a0 a2 b1 b3.
        m["shuffle_f64x2_d8"] = blocks(0xD8);
        m["shuffle_i32x4_b1"] = blocks(0xB1);
        // Each block interleaves its two low lanes as a0 b0 a1 b1: lane 6 is even and reads
        // a.w[5]. The high form adds 2 to start from the upper two lanes, and the pd forms move
        // pairs of words.
        m["unpacklo_ps"] = words([](const Operands& o, int i) { return (i % 2 ? o.b : o.a).w[(i & ~3) + (i & 3) / 2]; });
        m["unpackhi_ps"] = words([](const Operands& o, int i) { return (i % 2 ? o.b : o.a).w[(i & ~3) + 2 + (i & 3) / 2]; });
        m["unpacklo_pd"] = words([](const Operands& o, int i) { return ((i & 3) < 2 ? o.a : o.b).w[(i & ~3) + i % 2]; });
        m["unpackhi_pd"] = words([](const Operands& o, int i) { return ((i & 3) < 2 ? o.a : o.b).w[(i & ~3) + 2 + i % 2]; });
        // Setting the lowest index bit makes both lanes of a pair read the odd lane; clearing it,
        // in moveldup, makes them read the even one.
        const Ref movehdup = words([](const Operands& o, int i) { return o.a.w[i | 1]; });
        const Ref moveldup = words([](const Operands& o, int i) { return o.a.w[i & ~1]; });
        m["movehdup_ps"] = movehdup;
        m["moveldup_ps"] = moveldup;
        m["mask_movehdup_ps"] = masked(movehdup, Keep::C);
        m["maskz_moveldup_ps"] = masked(moveldup, Keep::Zero);
        m["permute_ps_b1"] = permutePs(0xB1);
        m["permute_ps_1b"] = permutePs(0x1B);
        m["mask_permute_ps_4e"] = masked(permutePs(0x4E), Keep::C);
        m["maskz_permute_ps_93"] = masked(permutePs(0x93), Keep::Zero);
        m["permute_pd_55"] = permutePd(0x55);
        m["permute_pd_a6"] = permutePd(0xA6);
        m["alignr_epi32_5"] = alignr(5, 16, 1);
        m["alignr_epi32_13"] = alignr(13, 16, 1);
        m["alignr_epi32_16"] = alignr(16, 16, 1);
        m["mask_alignr_epi32_7"] = masked(alignr(7, 16, 1), Keep::C);
        m["maskz_alignr_epi32_3"] = masked(alignr(3, 16, 1), Keep::Zero);
        m["alignr_epi64_3"] = alignr(3, 8, 2);
        // A set bit selects b here, with a as the fallback, while in mask_mov_ps a set bit selects
        // a and the fallback is c.
        m["mask_blend_ps"] = words([](const Operands& o, int i) { return ((o.k >> i) & 1u ? o.b : o.a).w[i]; });
        m["mask_mov_ps"] = words([](const Operands& o, int i) { return ((o.k >> i) & 1u ? o.a : o.c).w[i]; });
        m["maskz_mov_ps"] = words([](const Operands& o, int i) { return (o.k >> i) & 1u ? o.a.w[i] : 0u; });

        m["broadcastss_ps"] = words([](const Operands& o, int) { return o.a.w[0]; });
        m["broadcast_f32x4"] = words([](const Operands& o, int i) { return o.a.w[i & 3]; });
        m["broadcast_f32x8"] = words([](const Operands& o, int i) { return o.a.w[i & 7]; });
        m["extractf32x8_ps_1"] = words([](const Operands& o, int i) { return o.a.w[8 + i]; }, 8);
        m["extractf32x4_ps_2"] = words([](const Operands& o, int i) { return o.a.w[8 + i]; }, 4);
        m["insertf32x8_1"] = words([](const Operands& o, int i) { return i < 8 ? o.a.w[i] : o.b.w[i - 8]; });
        m["insertf32x4_2"] = words([](const Operands& o, int i) { return i / 4 == 2 ? o.b.w[i - 8] : o.a.w[i]; });
        // The mask counts doubles, so bits 0 to 7 of k each cover two words and the higher bits
        // have no effect.
        m["maskz_insertf64x4_1"] = masked(
            words([](const Operands& o, int i) { return i < 8 ? o.a.w[i] : o.b.w[i - 8]; }), Keep::Zero, 8, 2);

        m["cvtps_pd"] = conversionToDoubles();
        m["mask_cvtps_pd"] = masked(conversionToDoubles(), Keep::C, 8, 2);
        m["maskz_cvtps_pd"] = masked(conversionToDoubles(), Keep::Zero, 8, 2);
        m["cvtpd_ps"] = conversionToSingles();
        // c fills unselected lanes only among the eight converted singles. The upper eight words
        // are zero whatever c holds there, so masking must not extend to 16 lanes.
        m["mask_cvtpd_ps"] = [](const Operands& o, Result& r) {
            masked(conversionToSingles(), Keep::C, 8, 1)(o, r);
            for (int i = 8; i < 16; ++i) r.v.w[i] = 0;
        };
        m["maskz_cvtpd_ps"] = masked(conversionToSingles(), Keep::Zero, 8, 1);

        // Written as a negated <= so that a NaN on either side yields true, as an unordered
        // predicate requires; a > b would yield false. neq_uq negates == in the same form.
        m["cmp_ps_mask_nle_uq"] = laneMask([](float a, float b) { return !(a <= b); });
        m["cmp_ps_mask_lt_oq"] = laneMask([](float a, float b) { return a < b; });
        m["cmp_ps_mask_eq_oq"] = laneMask([](float a, float b) { return a == b; });
        m["cmp_ps_mask_neq_uq"] = laneMask([](float a, float b) { return !(a == b); });
        m["cmp_ps_mask_unord_q"] = laneMask([](float a, float b) { return std::isnan(a) || std::isnan(b); });
        // The mask is applied after the comparison, so an unselected lane gives a 0 bit and does
        // not inherit one from any source.
        m["mask_cmp_ps_mask_le_oq"] = [](const Operands& o, Result& r) {
            laneMask([](float a, float b) { return a <= b; })(o, r);
            r.k &= o.k;
        };

        m["add_epi32"] = words([](const Operands& o, int i) { return o.a.w[i] + o.b.w[i]; });
        m["sub_epi32"] = words([](const Operands& o, int i) { return o.a.w[i] - o.b.w[i]; });
        m["slli_epi32_31"] = shift([](std::uint32_t w) { return w << 31; });
        m["maskz_slli_epi32_31"] = masked(m["slli_epi32_31"], Keep::Zero);
        m["mask_slli_epi32_3"] = masked(shift([](std::uint32_t w) { return w << 3; }), Keep::C);
        // A count equal to the lane width clears the lane, but w >> 32 is undefined in C++, so the
        // zero is written out. Unselected lanes still come from c.
        m["mask_srli_epi32_32"] = masked(shift([](std::uint32_t) { return 0u; }), Keep::C);
        m["maskz_srli_epi32_5"] = masked(shift([](std::uint32_t w) { return w >> 5; }), Keep::Zero);
        m["mask_srai_epi32_7"] = masked(shift([](std::uint32_t w) { return sra(w, 7); }), Keep::C);
        m["maskz_srai_epi32_40"] = masked(shift([](std::uint32_t w) { return sra(w, 40); }), Keep::Zero);

        m["add_pd"] = doubles([](double a, double b, double, int) { return a + b; });
        m["sub_pd"] = doubles([](double a, double b, double, int) { return a - b; });
        m["mul_pd"] = doubles([](double a, double b, double, int) { return a * b; });
        m["fmadd_pd"] = doubles([](double a, double b, double c, int) { return fusedD(a, b, c); });
        m["fmaddsub_pd"] = doubles([](double a, double b, double c, int j) {
            return j % 2 ? fusedD(a, b, c) : fusedSubD(a, b, c);
        });
        m["fmsubadd_pd"] = doubles([](double a, double b, double c, int j) {
            return j % 2 ? fusedSubD(a, b, c) : fusedD(a, b, c);
        });
        // A 64-bit index is read from the low word of its lane, w & ~1, and only three bits of it
        // count. For w = 5 the index is in b.w[4]; an index of 6 selects a.w[13]. The two-table
        // form uses a fourth bit to switch to c.
        m["permutexvar_pd"] = words([](const Operands& o, int w) { return o.a.w[2 * (o.b.w[w & ~1] & 7) + w % 2]; });
        m["permutex2var_pd"] = words([](const Operands& o, int w) {
            const unsigned t = o.b.w[w & ~1] & 15;
            return t < 8 ? o.a.w[2 * t + w % 2] : o.c.w[2 * (t - 8) + w % 2];
        });

        m["kand_mask16"] = maskResult([](const Operands& o) { return k16(o) & kb16(o); });
        // The complement sets bits above 15, but the AND with kb16 removes them. knot and kxnor
        // have no such operand and cut the result to 16 bits themselves.
        m["kandn_mask16"] = maskResult([](const Operands& o) { return ~k16(o) & kb16(o); });
        m["kor_mask16"] = maskResult([](const Operands& o) { return k16(o) | kb16(o); });
        m["kxor_mask16"] = maskResult([](const Operands& o) { return k16(o) ^ kb16(o); });
        m["kxnor_mask16"] = maskResult([](const Operands& o) { return ~(k16(o) ^ kb16(o)) & 0xFFFFu; });
        m["knot_mask16"] = maskResult([](const Operands& o) { return ~k16(o) & 0xFFFFu; });
        // The kortest forms return a flag and not a mask: 1 when the OR of both masks is empty,
        // or, for kortestc, when all 16 bits are set.
        m["kortestz_mask16_u8"] = maskResult([](const Operands& o) { return (k16(o) | kb16(o)) == 0 ? 1u : 0u; });
        m["kortestc_mask16_u8"] = maskResult([](const Operands& o) { return (k16(o) | kb16(o)) == 0xFFFF ? 1u : 0u; });
        m["cvtu32_mask16"] = maskResult(k16);
        m["mm512_kand"] = m["kand_mask16"];
        m["mm512_kor"] = m["kor_mask16"];
        m["mm512_kxor"] = m["kxor_mask16"];
        m["mm512_knot"] = m["knot_mask16"];
        m["mm512_kortestz"] = m["kortestz_mask16_u8"];
        m["mm512_int2mask"] = maskResult(k16);
        m["kand_mask8"] = maskResult([](const Operands& o) { return k8(o) & kb8(o); });
        m["kor_mask8"] = maskResult([](const Operands& o) { return k8(o) | kb8(o); });
        m["kxor_mask8"] = maskResult([](const Operands& o) { return k8(o) ^ kb8(o); });
        m["knot_mask8"] = maskResult([](const Operands& o) { return ~k8(o) & 0xFFu; });
        m["cvtu32_mask8"] = maskResult(k8);
        return m;
    }();
    return refs;
}

// ---- operands ----

constexpr std::uint32_t kSpecialSingles[] = {
    0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000, 0x7FD23456, 0x7F812345, 0xFFC00001,
    0x00000123, 0x80400000, 0x7F7FFFFF, 0x00800000, 0x3F800000, 0xBF800000,
};
// operandSets places these in one of a, b or c of a randomly chosen double lane, and
// keepOneNanPerLane then filters the result.
constexpr std::uint64_t kSpecialDoubles[] = {
    0, 0x8000000000000000ull, 0x7FF0000000000000ull, 0xFFF8000000000000ull, 0x7FF0000000000001ull,
    0x7FF8000000ABCDEFull, 1, 0x7FEFFFFFFFFFFFFFull, 0x3FF0000000000000ull,
};

// At most one NaN per lane, in single and double view alike: which NaN
// wins among several depends on the operand order the compiler emits.
void keepOneNanPerLane(Operands& o) {
    // The first NaN in the order a, b, c stays and later ones become 1.0, so a lane with NaNs in a
    // and c keeps a's and gets c = 1.0. Without this the payload expected by the fused references
    // would be ambiguous.
    Lanes* ops[3] = {&o.a, &o.b, &o.c};
    for (int i = 0; i < 16; ++i) {
        bool seen = false;
        for (Lanes* l : ops) {
            if (!nan32(l->w[i])) continue;
            if (seen) l->w[i] = 0x3F800000u;
            seen = true;
        }
    }
    for (int j = 0; j < 8; ++j) {
        bool seen = false;
        for (Lanes* l : ops) {
            if (!nan64(*l, j)) continue;
            if (seen) setF64(*l, j, 1.0);
            seen = true;
        }
    }
}

// Returns 24 sets: six rounds of s, cancel, d and raw, in that order.
// MemoryFormsMatchScalarReferences takes the first four to get one of each kind, so the order
// matters. The fixed seed makes repeated calls return the same sets, which keeps a reported set
// number reproducible.
std::vector<Operands> operandSets() {
    std::mt19937 gen(512);
    auto word = [&] { return static_cast<std::uint32_t>(gen()); };
    auto single = [&] {  // magnitudes from 2^-27 to 2^27
        // One draw gives sign and mantissa, another the exponent field, 100 to 154 around the bias
        // of 127. The value is thus never zero, subnormal or infinite, and the product of two
        // stays in the normal range.
        return (word() & 0x807FFFFFu) | ((100u + word() % 55u) << 23);
    };
    // The exponent field runs from 990 to 1059 around a bias of 1023, so magnitudes start at 2^-33
    // and stay below 2^37, and a product of two can neither overflow nor underflow.
    auto dbl = [&] {
        const std::uint64_t m = (std::uint64_t{word()} << 32 | word()) & 0x800FFFFFFFFFFFFFull;
        return __builtin_bit_cast(double, m | (std::uint64_t{990 + word() % 70} << 52));
    };
    std::vector<Operands> sets;
    for (int round = 0; round < 6; ++round) {
        Operands s{}, cancel{}, d{}, raw{};
        for (int i = 0; i < 16; ++i) {
            s.a.w[i] = single(), s.b.w[i] = single(), s.c.w[i] = single();
            if (word() % 3 == 0) {  // one special operand in this lane
                Lanes* which[3] = {&s.a, &s.b, &s.c};
                which[word() % 3]->w[i] = kSpecialSingles[word() % std::size(kSpecialSingles)];
            }
            // c cancels the rounded product: only a fused operation leaves
            // the product's rounding error.
            cancel.a.w[i] = single(), cancel.b.w[i] = single();
            // Storing the product in a float rounds it once; the difference between this value and
            // the exact product is what a fused operation has to reveal.
            const float p = f32(cancel.a.w[i]) * f32(cancel.b.w[i]);
            // The sign follows the parity of fmaddsub: odd lanes add c and need -p, even lanes
            // subtract it and need p, so all 16 lanes cancel there. Plain fmadd cancels in the odd
            // lanes and fmsub in the even ones.
            cancel.c.w[i] = bits(i % 2 ? -p : p);
            // Unrestricted bit patterns exercise the integer, bitwise, index and mask forms, and
            // may also form infinities, subnormals and NaNs.
            raw.a.w[i] = word(), raw.b.w[i] = word(), raw.c.w[i] = word();
        }
        for (int j = 0; j < 8; ++j) {
            setF64(d.a, j, dbl()), setF64(d.b, j, dbl());
            // Even lanes hold the negated rounded product, so forms that add c there, fmadd_pd and
            // fmsubadd_pd, are left with the rounding error. This has to come after a and b are
            // set and before a special value may replace one of the three.
            setF64(d.c, j, j % 2 ? dbl() : -(f64(d.a, j) * f64(d.b, j)));
            if (word() % 3 == 0) {
                Lanes* which[3] = {&d.a, &d.b, &d.c};
                setF64(*which[word() % 3], j,
                       __builtin_bit_cast(double, kSpecialDoubles[word() % std::size(kSpecialDoubles)]));
            }
        }
        for (Operands* o : {&s, &cancel, &d, &raw}) {
            keepOneNanPerLane(*o);
            sets.push_back(*o);
        }
    }
    return sets;
}

// Covers no lane, every lane, a lone first or last lane, one half, and a pair across the middle,
// plus four random masks. The generator is created anew on each call, so every call returns the
// same list. Forms with eight lanes see only the low byte: 0x0180 acts as 0x80 for them.
std::vector<std::uint32_t> masks() {
    std::vector<std::uint32_t> m = {0x0000, 0xFFFF, 0x5A5A, 0x0001, 0x8000, 0x00FF, 0xF00F, 0x0180};
    std::mt19937 gen(16);
    for (int i = 0; i < 4; ++i) m.push_back(gen() & 0xFFFF);
    return m;
}

std::string hex(std::uint32_t w) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08x", w);
    return buf;
}

class Avx512Intrinsics : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so no case is executed on a
    // processor without the needed instructions.
    void SetUp() override {
        if (!fps::testing::variantRunsHere(2)) GTEST_SKIP() << "this processor cannot run the AVX-512 variant";
    }
};

// The fused forms whose intrinsic negates an operand: a compiler may form
// them as that negation and a plain fused multiply-add (clang's headers do,
// and its -O1 code keeps the two apart), so a NaN the negated operand carries
// comes back with its sign flipped, where the instruction alone returns it as
// it is.  Their NaN results are compared without the sign.
bool negatesAnOperand(const std::string& name) {
    // The names are matched exactly, so masked forms such as mask_fmsub_ps and the pd forms return
    // false and must reproduce NaN signs too.
    return name == "fmsub_ps" || name == "fnmadd_ps" || name == "fnmsub_ps" || name == "fmaddsub_ps" ||
           name == "fmsubadd_ps";
}
// The two words must be NaNs that differ in the sign bit alone: 0x7FC00000 and 0xFFC00000 pass,
// while a different payload, or +1 against -1, still counts as a mismatch.
bool sameUpToNanSign(std::uint32_t x, std::uint32_t y) { return nan32(x) && nan32(y) && (x ^ y) == 0x80000000u; }

// Every case has a reference, every lane and mask result matches it exactly
// (NaN signs aside where the intrinsic negates an operand).
TEST_F(Avx512Intrinsics, RegisterFormsMatchScalarReferences) {
    int count = 0;
    const avx512cases::RegisterCase* cases = avx512cases::registerCases(&count);
    const std::vector<Operands> sets = operandSets();
    const std::vector<std::uint32_t> ks = masks();
    for (int c = 0; c < count; ++c) {
        SCOPED_TRACE(cases[c].name);
        const auto ref = references().find(cases[c].name);
        // A missing reference ends the whole test here, since ref is dereferenced below.
        ASSERT_NE(ref, references().end()) << "no reference";
        const bool anyNanSign = negatesAnOperand(cases[c].name);
        int mismatches = 0;
        // After a set with a mismatch the remaining sets are skipped, though the masks of that set
        // are still run to the end. This limits the output for a broken case.
        for (std::size_t s = 0; s < sets.size() && mismatches == 0; ++s)
            for (std::uint32_t k : ks) {
                Operands o = sets[s];
                o.k = k;
                // Both results start from zero: laneMask only ORs bits in, and references that
                // write fewer than 16 words rely on the rest being zero on both sides.
                Result got{}, want{};
                cases[c].op(o, got);
                ref->second(o, want);
                // mismatches++ is evaluated last in the condition, so only real mismatches are
                // counted and only the first four are printed. The mask check below shares the
                // same counter.
                for (int i = 0; i < 16; ++i)
                    if (got.v.w[i] != want.v.w[i] && !(anyNanSign && sameUpToNanSign(got.v.w[i], want.v.w[i])) &&
                        mismatches++ < 4)
                        ADD_FAILURE() << "operand set " << s << " mask " << hex(k) << " lane " << i << ": got "
                                      << hex(got.v.w[i]) << ", expected " << hex(want.v.w[i]) << " (a "
                                      << hex(o.a.w[i]) << " b " << hex(o.b.w[i]) << " c " << hex(o.c.w[i]) << ")";
                if (got.k != want.k && mismatches++ < 4)
                    ADD_FAILURE() << "operand set " << s << " mask " << hex(k) << ": mask result " << hex(got.k)
                                  << ", expected " << hex(want.k);
            }
    }
    // The loop has shown that each case has a reference, so with distinct case names equal counts
    // mean that no reference is left without a case.
    EXPECT_EQ(static_cast<std::size_t>(count), references().size()) << "a reference without its case";
}

// ---- memory forms ----

// The reference of a memory form: lane by lane, selected lanes only.
void memoryReference(const MemoryCase& mc, void* p, const Operands& o, Result& r) {
    // The lane count and the lane width in words both follow from the case: 64-byte vectors with
    // 8-byte lanes give 8 lanes of 2 words. Result words beyond the vector stay zero.
    const int lanes = mc.vectorBytes / mc.laneBytes, width = mc.laneBytes / 4;
    auto* mem = static_cast<unsigned char*>(p);
    for (int i = 0; i < lanes; ++i) {
        const bool selected = !mc.masked || ((o.k >> i) & 1u);
        // Gather and scatter take one signed 32-bit index per lane from b and scale it by the lane
        // size, so the word 0xFFFFFFF8 means -8 lanes, or -32 bytes for 4-byte lanes. Other forms
        // use consecutive lanes.
        const std::int64_t at = (mc.access == Access::Gather || mc.access == Access::Scatter)
                                    ? std::int64_t{static_cast<std::int32_t>(o.b.w[i])} * mc.laneBytes
                                    : std::int64_t{i} * mc.laneBytes;
        switch (mc.access) {
            case Access::Load:
            case Access::LoadZeroing:
            case Access::Gather:
                // memcpy allows any alignment of the address. An unselected lane performs no
                // memory access at all; it takes a's lane, or zero for LoadZeroing.
                if (selected)
                    std::memcpy(&r.v.w[i * width], mem + at, mc.laneBytes);
                else
                    for (int w = i * width; w < (i + 1) * width; ++w)
                        r.v.w[w] = mc.access == Access::LoadZeroing ? 0u : o.a.w[w];
                break;
            case Access::Store:
            case Access::Scatter:
                // Lanes are written in ascending order, so when two scatter indices are equal the
                // higher lane's value remains, which is the order AVX-512 defines for overlapping
                // scatter writes.
                if (selected) std::memcpy(mem + at, &o.a.w[i * width], mc.laneBytes);
                break;
        }
    }
}

// Three pages: an inaccessible one, two of data, another inaccessible one.
class GuardedPages {
public:
    GuardedPages() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        void* m = mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // MAP_FAILED is not a null pointer, so it is turned into one here; ok() and the destructor
        // both test for null.
        base_ = m == MAP_FAILED ? nullptr : static_cast<unsigned char*>(m);
        if (base_) {
            mprotect(base_, page_, PROT_NONE);
            mprotect(base_ + 3 * page_, page_, PROT_NONE);
        }
    }
    ~GuardedPages() {
        if (base_) munmap(base_, 4 * page_);
    }
    // Must be checked before the pointers below are used: after a failed mapping they would be
    // computed from null.
    bool ok() const { return base_ != nullptr; }
    unsigned char* frontGuard() const { return base_; }
    unsigned char* begin() const { return base_ + page_; }
    // This is the first byte of the rear guard page, so an access ending exactly here touches data
    // only and one byte more faults.
    unsigned char* end() const { return base_ + 3 * page_; }
    std::size_t bytes() const { return 2 * page_; }

private:
    std::size_t page_;
    unsigned char* base_ = nullptr;
};

// Runs fn, turning a fault into false.
sigjmp_buf faultJump;
void onFault(int) { siglongjmp(faultJump, 1); }
bool runsWithoutFault(const std::function<void()>& fn) {
    struct sigaction action{}, oldSegv{}, oldBus{};
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &oldSegv);
    // A bad access may arrive as either signal depending on the platform, so both are redirected
    // and both old handlers are kept for restoring.
    sigaction(SIGBUS, &action, &oldBus);
    bool ok = true;
    // The second argument saves the signal mask. SIGSEGV is blocked while its handler runs, and
    // the jump leaves the handler without returning; without restoring the mask, the next fault
    // would end the process. The jump also skips destructors inside fn, so fn should not own
    // anything that needs one.
    if (sigsetjmp(faultJump, 1) == 0)
        fn();
    else
        ok = false;
    // Reached with or without a fault, so later faults outside this function go to the previous
    // handlers again.
    sigaction(SIGSEGV, &oldSegv, nullptr);
    sigaction(SIGBUS, &oldBus, nullptr);
    return ok;
}

// Lane results and memory contents as the reference gives them, at an
// address of the form's alignment (and an unaligned one where allowed).
TEST_F(Avx512Intrinsics, MemoryFormsMatchScalarReferences) {
    GuardedPages pages;
    ASSERT_TRUE(pages.ok());
    int count = 0;
    const MemoryCase* cases = avx512cases::memoryCases(&count);
    const std::vector<Operands> sets = operandSets();
    std::mt19937 gen(64);
    std::vector<unsigned char> initial(pages.bytes());
    for (auto& b : initial) b = static_cast<unsigned char>(gen());
    for (int c = 0; c < count; ++c) {
        const MemoryCase& mc = cases[c];
        SCOPED_TRACE(mc.name);
        // The data begins on a page boundary, so the offset alone decides the alignment: 256 is a
        // multiple of 64, while 260 is aligned to 4 bytes only and is skipped for aligned forms.
        for (std::size_t offset : {std::size_t{256}, std::size_t{256 + 4}}) {
            if (mc.aligned && offset % 64) continue;
            for (std::size_t s = 0; s < 4; ++s)
                for (std::uint32_t k : masks()) {
                    Operands o = sets[s];
                    o.k = k;
                    // Indices stay below 48, so with 8-byte lanes the furthest access ends 384
                    // bytes after p, well inside the data pages. Sixteen draws from 48 values
                    // often repeat, which tests the order of overlapping scatters.
                    for (int i = 0; i < 16; ++i) o.b.w[i] = gen() % 48;  // gather/scatter indices, some equal
                    unsigned char* p = pages.begin() + offset;
                    Result got{}, want{};
                    // The pages are reset before the intrinsic and again before the reference, so
                    // both start from identical bytes and a load sees the same data in either run.
                    std::memcpy(pages.begin(), initial.data(), pages.bytes());
                    mc.op(p, o, got);
                    const std::vector<unsigned char> after(pages.begin(), pages.end());
                    std::memcpy(pages.begin(), initial.data(), pages.bytes());
                    memoryReference(mc, p, o, want);
                    // Both data pages are compared in full, so a write outside the vector is
                    // noticed as well as a wrong lane.
                    EXPECT_EQ(0, std::memcmp(after.data(), pages.begin(), pages.bytes()))
                        << "memory differs, offset " << offset << " mask " << hex(k);
                    EXPECT_EQ(0, std::memcmp(got.v.w, want.v.w, 64)) << "lanes differ, offset " << offset
                                                                     << " mask " << hex(k);
                }
        }
    }
}

// Lanes a mask leaves out may lie on an inaccessible page: the hardware
// suppresses their faults, so the forms must not touch them at all.
TEST_F(Avx512Intrinsics, MaskedFormsLeaveUnselectedMemoryAlone) {
    GuardedPages pages;
    ASSERT_TRUE(pages.ok());
    int count = 0;
    const MemoryCase* cases = avx512cases::memoryCases(&count);
    const Operands o0 = operandSets()[0];
    for (int c = 0; c < count; ++c) {
        const MemoryCase& mc = cases[c];
        if (!mc.masked) continue;
        SCOPED_TRACE(mc.name);
        const int lanes = mc.vectorBytes / mc.laneBytes;
        for (std::uint32_t k : masks()) {
            // Mask bits beyond the lane count are dropped; otherwise the highest selected lane
            // computed below could lie outside the vector.
            k &= (1u << lanes) - 1;
            Operands o = o0;
            o.k = k;
            // Where each form's address goes: the selected lanes on the data
            // pages, the others on the guard pages before or after them.
            std::vector<unsigned char*> places;
            if (mc.access == Access::Gather || mc.access == Access::Scatter) {
                // Selected lanes get distinct indices 0 to 45 on the data pages. Odd unselected
                // lanes get -8, just before the data; even ones get 2048 + i, which for 4-byte
                // lanes and 4096-byte pages is 8192 bytes or more, at the start of the rear guard.
                for (int i = 0; i < 16; ++i)
                    o.b.w[i] = (k >> i) & 1u ? static_cast<std::uint32_t>(i * 3) : (i % 2 ? -8u : 2048u + i);
                places.push_back(pages.begin());
            } else if (k == 0) {
                // With no lane selected the whole vector can lie on a guard page. Both addresses
                // are page aligned, so they also suit forms that demand alignment.
                places.push_back(pages.frontGuard());
                places.push_back(pages.end());
            } else {
                // Both builtins are undefined for zero, which the branch above has already
                // handled. For k = 0x0180, lo is 7 and hi is 8.
                const int lo = __builtin_ctz(k), hi = 31 - __builtin_clz(k);
                const std::size_t front = std::size_t(lo) * mc.laneBytes, back = std::size_t(hi + 1) * mc.laneBytes;
                const std::size_t alignment = std::size_t(mc.vectorBytes);
                // Puts the first selected lane on the first data byte and all lanes below it on
                // the front guard: with lo = 7 and 4-byte lanes, p lies 28 bytes before the data.
                // The next line does the same at the other end, with lane hi ending at end(). An
                // aligned form takes these positions only if they are multiples of its vector
                // size.
                if (!mc.aligned || front % alignment == 0) places.push_back(pages.begin() - front);
                if (!mc.aligned || back % alignment == 0) places.push_back(pages.end() - back);
            }
            for (unsigned char* p : places) {
                Result got{}, want{};
                // A uniform fill is enough to spot writes to unselected lanes between lo and hi,
                // which lie on accessible memory and cannot fault.
                std::memset(pages.begin(), 0x5C, pages.bytes());
                const bool clean = runsWithoutFault([&] { mc.op(p, o, got); });
                EXPECT_TRUE(clean) << "touched an unselected lane's memory, mask " << hex(k);
                // After a fault the intrinsic was abandoned midway, so its result and the memory
                // are not worth comparing.
                if (!clean) continue;
                const std::vector<unsigned char> after(pages.begin(), pages.end());
                std::memset(pages.begin(), 0x5C, pages.bytes());
                // The reference touches selected lanes only, so it can run at the same partly
                // inaccessible address without the fault handler.
                memoryReference(mc, p, o, want);
                EXPECT_EQ(0, std::memcmp(after.data(), pages.begin(), pages.bytes())) << "mask " << hex(k);
                EXPECT_EQ(0, std::memcmp(got.v.w, want.v.w, 64)) << "mask " << hex(k);
            }
        }
    }
}

}  // namespace
