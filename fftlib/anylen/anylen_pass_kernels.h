// The mixed-radix pass kernels over interleaved complex data, written once over
// the vector type V and the direction: two loop frames (first pass, twiddle
// pass) around the butterflies of anylen_butterflies.h.
//
// Data: interleaved complex values (real part first); every count, stride and
// offset below is in complex values.
//
// Twiddle pass of radix r, sub-length n, G groups of r n values (group g at
// g r n, leg j of column k at g r n + j n + k; outputs at the same places, so
// dst may be src):
//   dst[g r n + q n + k] = sum_j x_j w_j(k)^(+-1) e^(-+2 pi i jq/r),
// x_j = src[g r n + j n + k], w_j(k) = e^(-2 pi i jk/(r n)) read from the
// level's table (the forward pass multiplies by it, the inverse pass by its
// conjugate); w_0 = 1 is not stored.  Tables: blocked (radices up to 16: per 8
// columns, r-1 runs of 8 values, leg 1 first; whole blocks are read, the last
// one too) or by column (radices above 16: r values per column, w_j(k) at
// r k + j; column 0 is not read).
//
// First pass of factor f, m transforms per group, G groups, stride s and the
// groups' input offsets P:
//   dst[(g m + t) f + l] = sum_q src[P[g] + (t + q m) s] e^(-+2 pi i ql/f).
// Lanes are V::width transforms side by side, in one of three orders:
// consecutive transforms of one group (G = 1, s = 1: contiguous loads, P not
// read), consecutive input positions (G >= s with P a permutation of
// 0 .. G-1: contiguous loads, each lane's outputs placed through the inverse
// of P), or gathered through P (every other case).  Every order gives the
// formula.
//
// Every block of columns or transforms loads all its inputs before it stores
// anything; partial blocks go through aligned scratch on the stack, so nothing
// outside the named inputs is read and nothing outside the outputs is written.
#pragma once
#include <cstdint>
#include <cstring>

#include "anylen/anylen_butterflies.h"
#include "anylen/anylen_passes.h"

namespace fps {
namespace FPS_VARIANT {
namespace anylen {

// Columns per block of the blocked twiddle tables.
constexpr int kTwiddleBlock = 8;

// One term of a product with a DFT matrix: (ar, ai) += x e or x conj(e) for the
// matrix entry e = (cos, -sin) at `entry`.
template <bool Inv, class V>
FPS_ANYLEN_INLINE void matrixTerm(const float* entry, V xr, V xi, V& ar, V& ai) {
    const V c(entry[0]), s(Inv ? -entry[1] : entry[1]);
    ar = V::negMulAdd(xi, s, V::mulAdd(xr, c, ar));
    ai = V::mulAdd(xi, c, V::mulAdd(xr, s, ai));
}

// Any factor chosen at run time, as a product with its DFT matrix:
// matrix[q f + l] = (cos, -sin)(2 pi ql / f); the inverse uses the conjugates.
struct MatrixFactor {
    static constexpr int kMax = kMaxGenericRadix;
    int f;
    const float* matrix;
    int radix() const { return f; }
    template <bool Inv, class V>
    FPS_ANYLEN_INLINE void butterfly(V* re, V* im) const {
        V yr[kMax], yi[kMax];
        for (int l = 0; l < f; ++l) {
            yr[l] = yi[l] = V(0.0f);
            for (int q = 0; q < f; ++q)
                matrixTerm<Inv>(matrix + 2 * (static_cast<Index>(q) * f + l), re[q], im[q], yr[l], yi[l]);
        }
        for (int l = 0; l < f; ++l) {
            re[l] = yr[l];
            im[l] = yi[l];
        }
    }
};

// ---- twiddle tables ----------------------------------------------------------

// The blocked table of a radix up to 16: w_j(k) at (r-1) 8 (k div 8) + 8 (j-1) + k mod 8.
struct BlockedTwiddles {
    const float* tw;
    int r;
    Index blocks;  // ceil(n / 8): the blocks the table holds

    Index at(Index k, int j) const {
        return static_cast<Index>(r - 1) * kTwiddleBlock * (k / kTwiddleBlock) + kTwiddleBlock * (j - 1) +
               k % kTwiddleBlock;
    }
    // Columns k .. k + W-1 (k a multiple of W/2): two runs of W/2 values.
    template <class V>
    FPS_ANYLEN_INLINE void load(Index k, int j, V& c, V& s) const {
        static_assert(kTwiddleBlock % (V::width / 2) == 0, "a half vector lies inside one block run");
        V::loadInterleavedHalves(tw + 2 * at(k, j), tw + 2 * at(k + V::width / 2, j), c, s);
    }
    // The same for the last columns: the blocks the table holds are read whole,
    // lanes beyond them are zero.
    template <class V>
    FPS_ANYLEN_INLINE void loadPart(Index k, int j, V& c, V& s) const {
        alignas(64) float t[2 * V::width] = {};
        for (int l = 0; l < V::width && (k + l) / kTwiddleBlock < blocks; ++l)
            std::memcpy(t + 2 * l, tw + 2 * at(k + l, j), 8);
        V::loadInterleaved(t, c, s);
    }
};

// The column table of a radix above 16: w_j(k) at r k + j; column 0 is not read
// (its factors are 1), lanes beyond column n-1 are zero.
struct ColumnTwiddles {
    const float* tw;
    int r;
    Index n;

    template <class V>
    FPS_ANYLEN_INLINE void loadPart(Index k, int j, V& c, V& s) const {
        alignas(64) float t[2 * V::width] = {};
        for (int l = 0; l < V::width && k + l < n; ++l) {
            if (k + l == 0)
                t[0] = 1.0f;
            else
                std::memcpy(t + 2 * l, tw + 2 * (static_cast<Index>(r) * (k + l) + j), 8);
        }
        V::loadInterleaved(t, c, s);
    }
    template <class V>
    FPS_ANYLEN_INLINE void load(Index k, int j, V& c, V& s) const {
        loadPart(k, j, c, s);
    }
};

// ---- partial vectors ---------------------------------------------------------

// `lanes` interleaved complex values at p into lanes 0 .. lanes-1, zeros after.
template <class V>
FPS_ANYLEN_INLINE void loadLanes(const float* p, int lanes, V& re, V& im) {
    if (lanes == V::width) {
        V::loadInterleaved(p, re, im);
    } else {
        alignas(64) float t[2 * V::width] = {};
        std::memcpy(t, p, 8 * static_cast<std::size_t>(lanes));
        V::loadInterleaved(t, re, im);
    }
}

template <class V>
FPS_ANYLEN_INLINE void storeLanes(float* p, int lanes, V re, V im) {
    if (lanes == V::width) {
        V::storeInterleaved(p, re, im);
    } else {
        alignas(64) float t[2 * V::width];
        V::storeInterleaved(t, re, im);
        std::memcpy(p, t, 8 * static_cast<std::size_t>(lanes));
    }
}

// ---- twiddle-pass frame -----------------------------------------------------------

// The twiddle pass of one radix (see the top of this file) over `groups`
// groups; `columns` columns per step, the table's values for a step loaded once
// for all groups.
template <bool Inv, class V, class Radix, class Tw>
void twiddleFrame(const Radix& radix, const Tw& tw, const float* src, float* dst, Index n, Index groups) {
    constexpr int W = V::width;
    constexpr int K = Radix::kMax;
    const int r = radix.radix();
    if (n <= 0 || groups <= 0) return;
    const Index groupStep = 2 * static_cast<Index>(r) * n;  // floats
    const Index legStep = 2 * n;
    V c[K], s[K], re[K], im[K];
    Index k = 0;
    for (; k + W <= n; k += W) {
        for (int j = 1; j < r; ++j) tw.template load<V>(k, j, c[j], s[j]);
        for (Index g = 0; g < groups; ++g) {
            const float* in = src + g * groupStep + 2 * k;
            float* out = dst + g * groupStep + 2 * k;
            for (int j = 0; j < r; ++j) V::loadInterleaved(in + j * legStep, re[j], im[j]);
            for (int j = 1; j < r; ++j) applyTwiddle<Inv>(re[j], im[j], c[j], s[j]);
            radix.template butterfly<Inv>(re, im);
            for (int q = 0; q < r; ++q) V::storeInterleaved(out + q * legStep, re[q], im[q]);
        }
    }
    if (k < n) {
        const int lanes = static_cast<int>(n - k);
        for (int j = 1; j < r; ++j) tw.template loadPart<V>(k, j, c[j], s[j]);
        for (Index g = 0; g < groups; ++g) {
            const float* in = src + g * groupStep + 2 * k;
            float* out = dst + g * groupStep + 2 * k;
            for (int j = 0; j < r; ++j) loadLanes(in + j * legStep, lanes, re[j], im[j]);
            for (int j = 1; j < r; ++j) applyTwiddle<Inv>(re[j], im[j], c[j], s[j]);
            radix.template butterfly<Inv>(re, im);
            for (int q = 0; q < r; ++q) storeLanes(out + q * legStep, lanes, re[q], im[q]);
        }
    }
}

// ---- first-pass frame ---------------------------------------------------------

// Lane l's f outputs (output q in re[q], im[q]) to the f consecutive values
// at dst + dest[l], for the lanes 0 .. lanes-1.
template <class V, int K>
FPS_ANYLEN_INLINE void storeRuns(int f, V* re, V* im, int lanes, const Index* dest, float* dst) {
    constexpr int W = V::width;
    if constexpr (K % W == 0) {
        if (f % W == 0) {
            for (int c = 0; c < f; c += W) {
                V::transpose(re + c);
                V::transpose(im + c);
                for (int l = 0; l < lanes; ++l)
                    V::storeInterleaved(dst + 2 * (dest[l] + c), re[c + l], im[c + l]);
            }
            return;
        }
    }
    {
        alignas(64) float tr[K][W], ti[K][W];
        for (int q = 0; q < f; ++q) {
            re[q].store(tr[q]);
            im[q].store(ti[q]);
        }
        for (int l = 0; l < lanes; ++l) {
            float* o = dst + 2 * dest[l];
            for (int q = 0; q < f; ++q) {
                o[2 * q] = tr[q][l];
                o[2 * q + 1] = ti[q][l];
            }
        }
    }
}

// The first pass of one factor (see the top of this file).
template <bool Inv, class V, class Factor>
void firstFrame(const Factor& factor, const float* src, Index s, float* dst, Index m, Index groups,
                const std::int32_t* offsets) {
    constexpr int W = V::width;
    constexpr int K = Factor::kMax;
    const int f = factor.radix();
    if (m <= 0 || groups <= 0 || f <= 0) return;
    V re[K], im[K];
    Index dest[W];

    // One group read with unit stride: lanes are consecutive transforms, whose
    // points q lie at t + q m; their outputs follow each other.
    if (groups == 1 && s == 1) {
        for (Index t = 0; t < m; t += W) {
            const int lanes = m - t < W ? static_cast<int>(m - t) : W;
            for (int q = 0; q < f; ++q) loadLanes(src + 2 * (t + q * m), lanes, re[q], im[q]);
            factor.template butterfly<Inv>(re, im);
            for (int l = 0; l < lanes; ++l) dest[l] = (t + l) * f;
            storeRuns<V, K>(f, re, im, lanes, dest, dst);
        }
        return;
    }

    // At least as many groups as the stride, the offsets a permutation of
    // 0 .. G-1: for fixed t and q the points of all groups are the G
    // consecutive values at (t + q m) s; lane p's outputs belong to the group g
    // with P[g] = p.
    if (groups >= s && groups <= MIXED_RADIX_LOOP_LIMIT) {
        std::int32_t groupAt[MIXED_RADIX_LOOP_LIMIT];
        const int G = static_cast<int>(groups);
        for (int p = 0; p < G; ++p) groupAt[p] = -1;
        bool permutation = true;
        for (int g = 0; g < G && permutation; ++g) {
            const std::int32_t p = offsets[g];
            permutation = p >= 0 && p < G && groupAt[p] < 0;
            if (permutation) groupAt[p] = g;
        }
        if (permutation) {
            for (Index t = 0; t < m; ++t) {
                for (int p = 0; p < G; p += W) {
                    const int lanes = G - p < W ? G - p : W;
                    for (int q = 0; q < f; ++q) loadLanes(src + 2 * (p + (t + q * m) * s), lanes, re[q], im[q]);
                    factor.template butterfly<Inv>(re, im);
                    for (int l = 0; l < lanes; ++l) dest[l] = (groupAt[p + l] * m + t) * f;
                    storeRuns<V, K>(f, re, im, lanes, dest, dst);
                }
            }
            return;
        }
    }

    // Gathered: lanes are consecutive (group, transform) pairs i = g m + t,
    // their points fetched one by one through the offsets; their outputs follow
    // each other.
    const Index total = groups * m;
    Index g = 0, t = 0;  // the pair of lane 0
    for (Index i = 0; i < total; i += W) {
        const int lanes = total - i < W ? static_cast<int>(total - i) : W;
        Index at[W];
        for (int l = 0; l < lanes; ++l) {
            at[l] = offsets[g] + t * s;
            dest[l] = (i + l) * f;
            if (++t == m) {
                t = 0;
                ++g;
            }
        }
        for (int q = 0; q < f; ++q) {
            alignas(64) float v[2 * W] = {};
            for (int l = 0; l < lanes; ++l) std::memcpy(v + 2 * l, src + 2 * (at[l] + q * m * s), 8);
            V::loadInterleaved(v, re[q], im[q]);
        }
        factor.template butterfly<Inv>(re, im);
        storeRuns<V, K>(f, re, im, lanes, dest, dst);
    }
}

// The first pass of one group (offset 0) for a factor without a butterfly of
// its own, from its DFT matrix.  Factors beyond the frame's arrays take the
// product one output at a time.
template <bool Inv, class V>
void firstGeneric(const float* src, Index s, float* dst, int f, Index m, const float* matrix) {
    if (f <= 0 || m <= 0) return;
    if (f <= MatrixFactor::kMax) {
        static constexpr std::int32_t zero = 0;
        firstFrame<Inv, V>(MatrixFactor{f, matrix}, src, s, dst, m, 1, &zero);
        return;
    }
    for (Index t = 0; t < m; ++t)
        for (int l = 0; l < f; ++l) {
            Lane1 ar(0.0f), ai(0.0f);
            for (int q = 0; q < f; ++q) {
                const float* x = src + 2 * (t + q * m) * s;
                matrixTerm<Inv>(matrix + 2 * (static_cast<Index>(q) * f + l), Lane1(x[0]), Lane1(x[1]), ar, ai);
            }
            dst[2 * (t * f + l)] = ar.v;
            dst[2 * (t * f + l) + 1] = ai.v;
        }
}

}  // namespace anylen
}  // namespace FPS_VARIANT
}  // namespace fps
