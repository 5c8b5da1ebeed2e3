// Direct DFTs of the lengths the factor plans do not split (odd lengths up to
// the generic radix, and their complex halves), from a table of the length's
// roots.  Their butterflies run over a length known only at run time, so they
// compile in a translation unit of their own (parts/direct.cpp) and are
// declared in anylen_parts.h.
#pragma once
#include "anylen/anylen_butterflies.h"
#include "anylen/anylen_passes.h"

namespace fps {
namespace FPS_VARIANT {
namespace anylen {

template <bool Inv>
struct DirectDft {
    // Complex DFT of n interleaved values; in place allowed.
    static void complex(const float* src, float* dst, int n, const float* table);
    // Real DFT of odd n (n >= 17): forward into Perm, or inverse from Perm
    // (in place allowed).
    static void real(const float* src, float* dst, int n, const float* table);
};

template <bool Inv>
void DirectDft<Inv>::complex(const float* src, float* dst, int n, const float* table) {
    Lane1 re[kMaxGenericRadix], im[kMaxGenericRadix];
    for (int k = 0; k < n; ++k) {
        re[k].v = src[2 * k];
        im[k].v = src[2 * k + 1];
    }
    if (n % 2 == 1) {
        Lane1 sr[kMaxGenericRadix / 2 + 1], si[kMaxGenericRadix / 2 + 1];
        Lane1 dr[kMaxGenericRadix / 2 + 1], di[kMaxGenericRadix / 2 + 1];
        bflyOddRuntime<Inv>(n, re, im, table, sr, si, dr, di);
        for (int k = 0; k < n; ++k) {
            dst[2 * k] = re[k].v;
            dst[2 * k + 1] = im[k].v;
        }
        return;
    }
    for (int q = 0; q < n; ++q) {
        float ar = 0.0f, ai = 0.0f;
        int idx = 0;
        for (int k = 0; k < n; ++k) {
            const float c = table[2 * idx], s = Inv ? -table[2 * idx + 1] : table[2 * idx + 1];
            ar += re[k].v * c - im[k].v * s;
            ai += re[k].v * s + im[k].v * c;
            idx += q;
            if (idx >= n) idx -= n;
        }
        dst[2 * q] = ar;
        dst[2 * q + 1] = ai;
    }
}

template <bool Inv>
void DirectDft<Inv>::real(const float* src, float* dst, int n, const float* table) {
    Lane1 re[kMaxGenericRadix], im[kMaxGenericRadix];
    Lane1 sr[kMaxGenericRadix / 2 + 1], si[kMaxGenericRadix / 2 + 1];
    Lane1 dr[kMaxGenericRadix / 2 + 1], di[kMaxGenericRadix / 2 + 1];
    if constexpr (Inv) {
        const LoadHermitianOdd ld{src, n};
        for (int k = 0; k < n; ++k) ld(k, re[k].v, im[k].v);
        bflyOddRuntime<true>(n, re, im, table, sr, si, dr, di);
        for (int k = 0; k < n; ++k) dst[k] = re[k].v;
    } else {
        // Element 0 is set outside the loop so that the butterfly's first
        // read never depends on the loop running.
        re[0].v = src[0];
        im[0].v = 0.0f;
        for (int k = 1; k < n; ++k) {
            re[k].v = src[k];
            im[k].v = 0.0f;
        }
        bflyOddRuntime<false>(n, re, im, table, sr, si, dr, di);
        dst[0] = re[0].v;
        for (int k = 1; 2 * k < n; ++k) {
            dst[2 * k - 1] = re[k].v;
            dst[2 * k] = im[k].v;
        }
    }
}

}  // namespace anylen
}  // namespace FPS_VARIANT
}  // namespace fps
