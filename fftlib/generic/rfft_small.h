// The power-of-two real FFT: the straight-line codelets of real orders 0 to
// 6 and their compile-time tables.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/scalar_sqrt.h"
#include "core/vtrig.h"
#include "generic/cfft_kernels.h"

namespace fps {
namespace FPS_VARIANT {

// Radix layouts (groups of four positions) and bit-reversal tables of complex
// orders 4 and 5, built at compile time: real orders 5 and 6 keep no tables
// of their own in the specification.
struct SmallOrderTables {
    float layout4[24];  // radix-4 stage of span 16
    float layout5[56];  // radix-8 stage of span 32
    std::int32_t bitrev4[5];
    std::int32_t bitrev5[9];
};
constexpr SmallOrderTables makeSmallOrderTables() {
    SmallOrderTables t{};
    // Block k - 1 holds four cosines, then four negated sines, of the multiples k j; k = 0 is left
    // out because its twiddles are all 1. The factor 2 takes every second step of the 32-point
    // circle, which gives the 16-point angles: k = 3, j = 2 puts cos32(12) at entry 18 and
    // -sin32(12) at entry 22.
    for (int k = 1; k < 4; ++k)
        for (int j = 0; j < 4; ++j) {
            t.layout4[8 * (k - 1) + j] = cos32(2 * k * j);
            t.layout4[8 * (k - 1) + 4 + j] = -sin32(2 * k * j);
        }
    // The same block layout with seven blocks: k = 7, j = 3 fills entries 51 and 55, the last one,
    // with multiple 21.
    for (int k = 1; k < 8; ++k)
        for (int j = 0; j < 4; ++j) {
            t.layout5[8 * (k - 1) + j] = cos32(k * j);
            t.layout5[8 * (k - 1) + 4 + j] = -sin32(k * j);
        }
    // The reversed indices are stored doubled: bitrev4 begins 0, 4, 2, 6 and bitrev5 begins 0, 8,
    // 4, 12. The loops leave the last entry of each array at the zero that t{} gave it.
    for (int i = 0; i < 4; ++i) t.bitrev4[i] = 2 * reverseBits(i, 2);
    for (int i = 0; i < 8; ++i) t.bitrev5[i] = 2 * reverseBits(i, 3);
    return t;
}
inline constexpr SmallOrderTables kSmallOrderTables = makeSmallOrderTables();

// Complex DFT of 16 or 32 points (complex order c = 4, 5), scaled when asked;
// src == dst allowed.
template <class VN, bool Inv>
FPS_INLINE void complexSmall(int c, const float* src, float* dst, float f, bool scaled) {
    if constexpr (VN::width == 4) {
        // 64 floats hold the 32 complex values of the larger order, so no caller has to supply a
        // work area here.
        alignas(64) float scratch[64];
        if (c == 4)
            cfftOrder6to17<VN, Inv>(src, dst, 4, kSmallOrderTables.layout4, kSmallOrderTables.bitrev4, scratch,
                                scaled, f);
        else
            cfftOrder6to17<VN, Inv>(src, dst, 5, kSmallOrderTables.layout5, kSmallOrderTables.bitrev5, scratch,
                                scaled, f);
    } else {
        if (c == 4)
            complexCodelet<16, Inv>(src, dst, f, scaled);
        else
            complexCodelet<32, Inv>(src, dst, f, scaled);
    }
}

// All input is copied to re and im before dst is written, so src == dst works. f is read only when
// scaled is set: pow2SetScaling stores a scale of 0 for flag 8, and multiplying by it regardless
// would clear the output.
template <int N>
FPS_INLINE void realFwdCodelet(const float* src, float* dst, float f, bool scaled) {
    float re[N], im[N];
    for (int i = 0; i < N; ++i) {
        re[i] = scaled ? src[i] * f : src[i];
        im[i] = 0.0f;
    }
    if (scaled) keepRoundedArray(re);  // the butterflies add the products in pairs
    dft<N, false>(re, im);
    dst[0] = re[0];
    if constexpr (N > 1) {
        // Bins 0 and N/2 of a real signal have no imaginary part, so they share the first pair.
        // Bins above N/2 are conjugates of those below and are dropped: N = 4 gives re[0], re[2],
        // re[1], im[1].
        dst[1] = re[N / 2];
        for (int k = 1; k < N / 2; ++k) {
            dst[2 * k] = re[k];
            dst[2 * k + 1] = im[k];
        }
    }
}

template <int N>
FPS_INLINE void realInvCodelet(const float* src, float* dst, float f, bool scaled) {
    float re[N], im[N];
    re[0] = src[0];
    im[0] = 0.0f;
    if constexpr (N > 1) {
        re[N / 2] = src[1];
        im[N / 2] = 0.0f;
        // Rebuilds the dropped upper half by conjugate symmetry: for N = 8, src[6] and src[7] fill
        // bin 3 and, with the imaginary part negated, bin 5.
        for (int k = 1; k < N / 2; ++k) {
            re[k] = src[2 * k];
            im[k] = src[2 * k + 1];
            re[N - k] = src[2 * k];
            im[N - k] = -src[2 * k + 1];
        }
    }
    dft<N, true>(re, im);
    // The symmetric spectrum makes the result real, so im is not stored.
    for (int i = 0; i < N; ++i) dst[i] = scaled ? re[i] * f : re[i];
}

template <int N, bool Inv>
FPS_INLINE void complexCodelet(const float* src, float* dst, float f, bool scaled) {
    float re[N], im[N];
    for (int i = 0; i < N; ++i) {
        re[i] = src[2 * i];
        im[i] = src[2 * i + 1];
    }
    dft<N, Inv>(re, im);
    for (int i = 0; i < N; ++i) {
        dst[2 * i] = scaled ? re[i] * f : re[i];
        dst[2 * i + 1] = scaled ? im[i] * f : im[i];
    }
}

inline void realSmallForward(int m, const float* src, float* dst, float f, bool scaled) {
    switch (m) {
        case 0: realFwdCodelet<1>(src, dst, f, scaled); break;
        case 1: realFwdCodelet<2>(src, dst, f, scaled); break;
        case 2: realFwdCodelet<4>(src, dst, f, scaled); break;
        case 3: realFwdCodelet<8>(src, dst, f, scaled); break;
        case 4: realFwdCodelet<16>(src, dst, f, scaled); break;
        // Order 5 and any larger value land here, but pow2RealForward calls this only for m <= 4.
        default: realFwdCodelet<32>(src, dst, f, scaled); break;
    }
}

inline void realSmallInverse(int m, const float* src, float* dst, float f, bool scaled) {
    switch (m) {
        case 0: realInvCodelet<1>(src, dst, f, scaled); break;
        case 1: realInvCodelet<2>(src, dst, f, scaled); break;
        case 2: realInvCodelet<4>(src, dst, f, scaled); break;
        case 3: realInvCodelet<8>(src, dst, f, scaled); break;
        case 4: realInvCodelet<16>(src, dst, f, scaled); break;
        default: realInvCodelet<32>(src, dst, f, scaled); break;
    }
}

}  // namespace FPS_VARIANT
}  // namespace fps
