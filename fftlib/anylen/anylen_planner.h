// The factor planner of the any-length engine and the level records, table
// sizes and tables of its factor plans.  Scalar code, compiled into each
// variant's namespace.
#pragma once
#include <cmath>
#include <cstdint>

#include "anylen/anylen_plan.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

namespace fps {
namespace FPS_VARIANT {
namespace anylen {

constexpr std::int64_t up64(std::int64_t x) { return (x + 63) & ~std::int64_t(63); }

inline unsigned char* nextBoundary(unsigned char* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    return p + ((64 - (a & 63)) & 63);
}

// ---- the planner --------------------------------------------------------

// Splits m into factors: 4s, one 2 (or a 6 when a 3 follows a lone 2), odd
// factors by trial division, and the remaining prime as the first-pass factor;
// with mergeThrees two threes in a row become a 9.  Writes the factors into
// levels[0..k] and returns k - 1 (the deepest level), or -2 when m is refused.
inline int planFactorList(MixedRadixLevel* lv, int m, bool mergeThrees = false) {
    const int planned = m;
    int k = 0;
    while (m % 4 == 0 && m > 0) {
        lv[k++].radix = 4;
        m /= 4;
    }
    if (m % 2 == 0) {
        lv[k++].radix = 4;
        lv[0].radix = 2;
        m /= 2;
    }
    if (m >= 9) {
        for (int j = 3; j * j <= m;) {
            if (m % j == 0) {
                m /= j;
                if (mergeThrees && j == 3 && k > 0 && lv[k - 1].radix == 3)
                    lv[k - 1].radix = 9;
                else if (j == 3 && k == 1 && lv[0].radix == 2)
                    lv[0].radix = 6;
                else
                    lv[k++].radix = j;
            } else {
                if (j > 48) return -2;
                j += 2;
            }
        }
    }
    if (k == 0) return -2;
    if (m > (planned % 4 == 0 ? 150 : 50)) return -2;
    lv[k].radix = m;
    if (m == 3 && k == 1 && lv[0].radix == 2) {  // 2 * 3: one factor 6
        lv[0].radix = 6;
        return k - 2;
    }
    if (mergeThrees && m == 3 && lv[k - 1].radix == 3) {
        lv[k - 1].radix = 9;
        return k - 2;
    }
    return k - 1;
}

// 1 when the plan's complex length (n, or n/2 for a real plan of even n) has a
// factor plan; the factors are left in the plan's level records.
inline int planFactors(AnyLenPlanRecord* plan, int n) {
    const int m = (plan->kind == KIND_ANYLEN_REAL && n % 2 == 0) ? n / 2 : n;
    const int deepest = planFactorList(plan->levels, m);
    if (deepest < -1) return 0;
    plan->deepestLevel = deepest;
    return 1;
}

// A 4 behind the first factor joins it (unless that is a 6).
inline void joinFourIntoFirstFactor(MixedRadixLevel* lv, int& deepest) {
    if (deepest >= 1 && lv[1].radix == 4 && lv[0].radix != 6) {
        lv[0].radix *= 4;
        for (int i = 1; i <= deepest; ++i) lv[i].radix = lv[i + 1].radix;
        --deepest;
    }
}

// Moves a leading 2 or 4 into a 4 behind it, then the even factor at level 0
// into the first pass, so that every level radix is 4 or odd.
inline void reorderFactors(MixedRadixLevel* lv, int& deepest) {
    joinFourIntoFirstFactor(lv, deepest);
    const int f0 = lv[0].radix;
    if (f0 == 2 || f0 == 4 || f0 == 6 || f0 == 8 || f0 == 16) {
        lv[0].radix = lv[deepest + 1].radix;
        lv[deepest + 1].radix = f0;
    }
}

// legLength, inputStride and blockCount of levels 0..deepest of L points.
inline void fillLevelFields(MixedRadixLevel* lv, int deepest, std::int64_t L) {
    std::int64_t stride = 1;
    for (int i = 0; i <= deepest; ++i) {
        lv[i].inputStride = static_cast<std::int32_t>(stride);
        stride *= lv[i].radix;
        lv[i].legLength = static_cast<std::int32_t>(L / stride);
        if (i == 0)
            lv[i].blockCount = 1;
        else if (static_cast<std::int64_t>(lv[i - 1].radix) * lv[i - 1].legLength > MIXED_RADIX_LOOP_LIMIT)
            lv[i].blockCount = 1;
        else
            lv[i].blockCount = lv[i - 1].blockCount * lv[i - 1].radix;
    }
}

// Work bytes of a factor plan: the pass buffer of L complex values and the
// scratch of the generic kernels.
inline std::int64_t factorWorkBytes(const MixedRadixLevel* lv, int deepest, std::int64_t L) {
    std::int64_t t = 0;
    for (int i = 0; i <= deepest; ++i) {
        const int r = lv[i].radix;
        if (r >= 14 && r % 2 == 1 && r > t) t = r;
        if (r >= 14 && lv[i].legLength % 4 == 0 && 4 * r > t) t = 4 * r;
    }
    const int f = lv[deepest + 1].radix;
    if (f >= 14 && f % 2 == 1 && f > t) t = f;
    return 8 * (L + t) + 128;
}

// Calls visit(radix, record) for every radix table the builder creates, in
// order; consecutive uses of one radix share a table.
template <class Visit>
void forEachRadixTable(MixedRadixLevel* lv, int deepest, Visit&& visit) {
    int last = 0;
    for (int i = 0; i <= deepest; ++i) {
        const int r = lv[i].radix;
        if (r % 2 == 1 && r >= 14) {
            visit(r, &lv[i], r != last);
            last = r;
        }
        if (i == deepest) {
            const int f = lv[deepest + 1].radix;
            if (f % 2 == 1 && f >= 14) {
                visit(f, &lv[deepest + 1], f != last);
                last = f;
            }
        }
    }
}

// The block offsets of one run of the level loop: the mixed-radix digit
// reversal of the deepest level's block index.
inline void fillBlockOffsets(const MixedRadixLevel* lv, int deepest, std::int32_t* e) {
    const std::int64_t P = lv[deepest].blockCount;
    e[0] = 0;
    std::int64_t g = 1;
    for (int k = deepest - 1; k >= 0; --k) {
        const int h = lv[k].radix;
        if (g >= P) {
            for (std::int64_t x = 0; x < g; ++x) e[x] *= h;
        } else {
            for (int b = h - 1; b >= 0; --b)
                for (std::int64_t x = g - 1; x >= 0; --x)
                    e[b * g + x] = static_cast<std::int32_t>(h * e[x] + b);
            g *= h;
        }
    }
}

// Table bytes of a factor plan after its factors are reordered and its level
// fields filled: twiddles, radix tables and block offsets, each from a 64-byte
// boundary.
inline std::int64_t factorTableBytes(MixedRadixLevel* lv, int deepest) {
    std::int64_t sum = 0;
    for (int i = 0; i <= deepest; ++i) sum += up64(8 * static_cast<std::int64_t>(lv[i].radix) * lv[i].legLength);
    forEachRadixTable(lv, deepest, [&](int r, MixedRadixLevel*, bool fresh) {
        if (fresh) sum += up64(16 * static_cast<std::int64_t>(r));
    });
    sum += up64(4 * static_cast<std::int64_t>(lv[deepest].blockCount));
    return sum;
}

// Twiddle table of level i: w(l, c) = e^(-2 pi i l c v / L), l = 1..r-1,
// c = 0..s-1, real parts then imaginary parts; root(k) gives e^(-2 pi i k/L)
// as (cos, -sin).
template <class Root>
void fillTwiddles(float* tw, const MixedRadixLevel& lv, Root&& root) {
    const std::int64_t r = lv.radix, s = lv.legLength, v = lv.inputStride;
    float* im = tw + (r - 1) * s;
    for (std::int64_t l = 1; l < r; ++l)
        for (std::int64_t c = 0; c < s; ++c) {
            float re_, im_;
            root(l * c * v, re_, im_);
            tw[(l - 1) * s + c] = re_;
            im[(l - 1) * s + c] = im_;
        }
}

// Twiddle table of a level (radix p, leg length M, input stride v) of an odd
// real length's prime factor plan: the real parts of
// w_j(d) = e^(-2 pi i j d v / n) at (j-1) h + d-1, the imaginary parts
// (p-1) h further, j = 1..p-1, d = 1..h = (M-1)/2 (see anylen_prime.h);
// root(k) gives e^(-2 pi i k / n) as (cos, -sin).
template <class Root>
void fillPrimeTwiddles(float* tw, const MixedRadixLevel& lv, Root&& root) {
    const std::int64_t p = lv.radix, M = lv.legLength, h = (M - 1) / 2, v = lv.inputStride;
    float* im = tw + (p - 1) * h;
    for (std::int64_t j = 1; j < p; ++j)
        for (std::int64_t d = 1; d <= h; ++d) {
            float c, s;
            root(j * d * v, c, s);
            tw[(j - 1) * h + d - 1] = c;
            im[(j - 1) * h + d - 1] = s;
        }
}

// Radix table of r points: W[j] = e^(-2 pi i j / r) as (cos, -sin), then two
// tables of r int32 values 2j.
template <class Root>
unsigned char* fillRadixTable(unsigned char* dst, int r, Root&& rootOfR) {
    auto* w = reinterpret_cast<float*>(dst);
    for (int j = 0; j < r; ++j) rootOfR(j, w[2 * j], w[2 * j + 1]);
    auto* idx = reinterpret_cast<std::int32_t*>(w + 2 * r);
    for (int j = 0; j < r; ++j) idx[j] = idx[r + j] = 2 * j;
    return dst + 16 * static_cast<std::int64_t>(r);
}

}  // namespace anylen
}  // namespace FPS_VARIANT
}  // namespace fps
