// The passes and drivers of the any-length engine's factor plans, written once
// over the vector type V and the direction.
//
// A factor plan transforms L complex points by decimation in time: a first
// pass computes DFTs of the first-pass factor f on sub-sequences gathered from
// the input (the digit reversal is folded into its reads), then one twiddle
// pass per level, deepest first, combines `radix` legs of `legLength` points:
//   Y[q m + j] = sum_k X[k m + j] w(k, j) e^(-+2 pi i qk / radix).
// The passes run in a pass buffer in the work area in split form (L real parts,
// then L imaginary parts), so a twiddle pass processes V::width columns per
// step with whole-vector arithmetic.  The level-0 pass writes the result in
// natural order through a storer (interleaved complex, odd-length Perm, or real
// parts), and the first pass reads through a loader (interleaved complex, real
// samples, or the Hermitian spectrum of an odd-length Perm), so the real
// transforms need no conversion passes.
//
// Sub-transforms of more than MIXED_RADIX_LOOP_LIMIT points are split depth
// first; smaller ones run level by level over all their blocks.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "anylen/anylen_butterflies.h"
#include "anylen/anylen_plan.h"

namespace fps {
namespace FPS_VARIANT {
namespace anylen {

using Index = std::int64_t;

// The narrower vector type that finishes a row of columns (Lane1 if none);
// a variant specialises it for its vector type.
template <class V>
struct HalfLanes {
    using type = Lane1;
};

// Vectors of W / C chunks of C consecutive floats, chunk g at p + g stride:
// load(p, stride); repeat(p, n), the first n floats at p (n <= C) and zeros
// after them in every chunk; and storeBlocks<R>(x, p, m, stride), which
// stores chunk g of x[q] at p + g stride + q m for every block g (ascending)
// and leg q, keeping only the first m floats of the last chunk of the last
// block.  A variant specialises it for the vector types and chunk sizes it
// has.
template <class V, int C>
struct Chunks {
    static constexpr bool enabled = false;
};

// The first m floats of a chunk of four or eight at p (0 < m <= its lanes):
// one store when the chunk is kept whole, else plain stores of four, two and
// one float, which leave the memory past the m floats untouched (AMD's
// processors microcode the masked store of AVX: bench/results/anylen_head_stores.md).
alignas(64) inline constexpr std::int32_t kHeadMask[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
FPS_ANYLEN_INLINE void storeChunkHead(float* p, __m128 chunk, Index m) {
    if (m == 4) {
        _mm_storeu_ps(p, chunk);
        return;
    }
    if (m >= 2) {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), chunk);
        chunk = _mm_movehl_ps(chunk, chunk);
        p += 2;
        m -= 2;
    }
    if (m == 1) _mm_store_ss(p, chunk);
}
FPS_ANYLEN_INLINE void storeChunkHead(float* p, __m256 chunk, Index m) {
    if (m == 8) {
        _mm256_storeu_ps(p, chunk);
        return;
    }
    __m128 part = _mm256_castps256_ps128(chunk);
    if (m >= 4) {
        _mm_storeu_ps(p, part);
        part = _mm256_extractf128_ps(chunk, 1);
        p += 4;
        m -= 4;
    }
    if (m > 0) storeChunkHead(p, part, m);
}

// Whether the variant's instruction set masks the lanes of loads and stores
// (the 512-bit variants, on vectors of every width) at about the cost of a
// plain load or store; the masked moves of AVX cost more.
constexpr bool kMaskedLanes = FPS_VARIANT_LANES == 16;

// The first m lanes of x at p (0 < m <= V::width), as storeChunkHead.
template <class V>
FPS_ANYLEN_INLINE void storeHead(float* p, V x, Index m) {
    if constexpr (V::width == 16)
        _mm512_mask_storeu_ps(p, static_cast<__mmask16>((1u << m) - 1u), x.v);
    else if constexpr (V::width == 8 && kMaskedLanes)
        _mm256_mask_storeu_ps(p, static_cast<__mmask8>((1u << m) - 1u), x.v);
    else
        storeChunkHead(p, x.v, m);
}

// The first n lanes of V from p (0 < n < V::width), the others zero; the
// memory past the n floats is not read.
template <class V>
FPS_ANYLEN_INLINE V loadHead(const float* p, Index n) {
    if constexpr (V::width == 16) {
        return {_mm512_maskz_loadu_ps(static_cast<__mmask16>((1u << n) - 1u), p)};
    } else if constexpr (V::width == 8 && kMaskedLanes) {
        return {_mm256_maskz_loadu_ps(static_cast<__mmask8>((1u << n) - 1u), p)};
    } else if constexpr (V::width == 8) {
        return {_mm256_maskload_ps(p, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kHeadMask + 8 - n)))};
    } else {
        static_assert(V::width == 4, "head loads take four, eight or sixteen lanes");
        return {_mm_maskload_ps(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kHeadMask + 8 - n)))};
    }
}

// The lanes a column step of the passes runs on: every lane of V, or only
// the first n (a row's last columns, fewer than a vector), whose loads read
// and whose stores write nothing past those n floats.  Its other lanes are
// zeros and compute values that are never stored, so each column gets the
// same operations as on any other lane.
template <class V>
struct AllLanes {
    using Vec = V;
    static FPS_ANYLEN_INLINE V load(const float* p) { return V::load(p); }
    template <class Sink>
    static FPS_ANYLEN_INLINE void put(const Sink& sink, Index k, V r, V i) {
        sink.put(k, r, i);
    }
};
template <class V>
struct HeadLanes {
    using Vec = V;
    Index n;
    FPS_ANYLEN_INLINE V load(const float* p) const { return loadHead<V>(p, n); }
    template <class Sink>
    FPS_ANYLEN_INLINE void put(const Sink& sink, Index k, V r, V i) const {
        sink.putHead(k, r, i, n);
    }
};

// The first n floats at p (0 < n <= V::width), the other lanes zero.
template <class V>
FPS_ANYLEN_INLINE V loadUpTo(const float* p, Index n) {
    return n == V::width ? V::load(p) : loadHead<V>(p, n);
}

// One chunk of the whole vector (one block per vector).
template <class V>
struct WholeChunk {
    static constexpr bool enabled = true;
    static FPS_ANYLEN_INLINE V load(const float* p, Index) { return V::load(p); }
    static FPS_ANYLEN_INLINE V repeat(const float* p, Index n) { return loadUpTo<V>(p, n); }
    template <int R>
    static FPS_ANYLEN_INLINE void storeBlocks(const V* x, float* p, Index m, Index) {
        for (int q = 0; q < R - 1; ++q) x[q].store(p + q * m);
        storeHead(p + (R - 1) * m, x[R - 1], m);
    }
};

// Whether the factor plans of a variant use composite level radices (6, 8, 9,
// 10, 12, 14, 15, 16) and first-pass factors (9, 10, 12, 14, 15); a variant
// whose planner makes them specialises this for its vector type.
template <class V>
struct CompositeRadices {
    static constexpr bool enabled = false;
};

// Largest odd radix or first-pass factor served by the run-time butterfly.
constexpr int kMaxGenericRadix = 151;

// ---- radix objects: the butterfly and roots a pass runs ------------------

// A radix with a compile-time butterfly; root(g) gives cos and sin of
// 2 pi g / R.
template <int R>
struct FixedRadix {
    static constexpr int kMax = R;
    static constexpr int radix() { return R; }
    template <bool Inv, class V>
    FPS_ANYLEN_INLINE void butterfly(V* re, V* im) const {
        bfly<R, Inv>(re, im);
    }
    FPS_ANYLEN_INLINE void root(int g, float& c, float& s) const {
        c = kRoots<R>.c[g];
        s = kRoots<R>.s[g];
    }
};

// An odd radix chosen at run time, from the (cos, -sin) roots of the radix.
struct OddRadix {
    static constexpr int kMax = kMaxGenericRadix;
    int r;
    const float* roots;
    int radix() const { return r; }
    template <bool Inv, class V>
    FPS_ANYLEN_INLINE void butterfly(V* re, V* im) const {
        V sr[kMax / 2 + 1], si[kMax / 2 + 1], dr[kMax / 2 + 1], di[kMax / 2 + 1];
        bflyOddRuntime<Inv>(r, re, im, roots, sr, si, dr, di);
    }
    FPS_ANYLEN_INLINE void root(int g, float& c, float& s) const {
        c = roots[2 * g];
        s = -roots[2 * g + 1];
    }
};

// ---- loaders: element i of the transform's input ------------------------

// Loaders with a member `contiguous` also load elements i .. i + V::width - 1
// as vectors.
struct LoadComplex {
    static constexpr bool contiguous = true;
    const float* p;
    FPS_ANYLEN_INLINE void operator()(Index i, float& re, float& im) const {
        re = p[2 * i];
        im = p[2 * i + 1];
    }
    template <class V>
    FPS_ANYLEN_INLINE void vec(Index i, V& re, V& im) const {
        V::deinterleave(V::load(p + 2 * i), V::load(p + 2 * i + V::width), re, im);
    }
    // The same in the vector's pair order: lane l holds element
    // i + V::pairLane(l) (no shuffle across the vector's halves).
    template <class V>
    FPS_ANYLEN_INLINE void vecPairOrder(Index i, V& re, V& im) const {
        V::splitPairs(V::load(p + 2 * i), V::load(p + 2 * i + V::width), re, im);
    }
    // Elements at[l] + add of the lanes, one 8-byte copy per element.
    template <class V>
    FPS_ANYLEN_INLINE void gather(const Index* at, Index add, V& re, V& im) const {
        alignas(64) float t[2 * V::width];
        for (int l = 0; l < V::width; ++l) std::memcpy(t + 2 * l, p + 2 * (at[l] + add), 8);
        V::deinterleave(V::load(t), V::load(t + V::width), re, im);
    }
};

struct LoadReal {
    static constexpr bool contiguous = true;
    const float* p;
    FPS_ANYLEN_INLINE void operator()(Index i, float& re, float& im) const {
        re = p[i];
        im = 0.0f;
    }
    template <class V>
    FPS_ANYLEN_INLINE void vec(Index i, V& re, V& im) const {
        re = V::load(p + i);
        im = V(0.0f);
    }
    template <class V>
    FPS_ANYLEN_INLINE void gather(const Index* at, Index add, V& re, V& im) const {
        alignas(64) float t[V::width];
        for (int l = 0; l < V::width; ++l) t[l] = p[at[l] + add];
        re = V::load(t);
        im = V(0.0f);
    }
};

// Real parts and imaginary parts apart.
struct LoadSplit {
    static constexpr bool contiguous = true;
    const float* re;
    const float* im;
    FPS_ANYLEN_INLINE void operator()(Index i, float& r, float& m) const {
        r = re[i];
        m = im[i];
    }
    template <class V>
    FPS_ANYLEN_INLINE void vec(Index i, V& r, V& m) const {
        r = V::load(re + i);
        m = V::load(im + i);
    }
    template <class V>
    FPS_ANYLEN_INLINE void gather(const Index* at, Index add, V& r, V& m) const {
        alignas(64) float t[2][V::width];
        for (int l = 0; l < V::width; ++l) {
            t[0][l] = re[at[l] + add];
            t[1][l] = im[at[l] + add];
        }
        r = V::load(t[0]);
        m = V::load(t[1]);
    }
};

template <class Ld, class = void>
struct IsContiguous : std::false_type {};
template <class Ld>
struct IsContiguous<Ld, std::void_t<decltype(Ld::contiguous)>> : std::bool_constant<Ld::contiguous> {};

// Bin i of the full spectrum whose bins 0..(n-1)/2 an odd-length Perm holds.
struct LoadHermitianOdd {
    const float* p;
    Index n;
    FPS_ANYLEN_INLINE void operator()(Index i, float& re, float& im) const {
        if (i == 0) {
            re = p[0];
            im = 0.0f;
        } else if (2 * i < n) {
            re = p[2 * i - 1];
            im = p[2 * i];
        } else {
            re = p[2 * (n - i) - 1];
            im = -p[2 * (n - i)];
        }
    }
};

// ---- sinks: where a twiddle pass puts output element k ------------------

// Back into the pass buffer (split form).
struct SinkSplit {
    float* re;
    float* im;
    template <class V>
    FPS_ANYLEN_INLINE void put(Index k, V r, V i) const {
        r.store(re + k);
        i.store(im + k);
    }
    // Elements k .. k+n-1 only (0 < n < V::width).
    template <class V>
    FPS_ANYLEN_INLINE void putHead(Index k, V r, V i, Index n) const {
        storeHead(re + k, r, n);
        storeHead(im + k, i, n);
    }
};

// Interleaved complex values.
struct SinkComplex {
    float* p;
    template <class V>
    FPS_ANYLEN_INLINE void put(Index k, V r, V i) const {
        if constexpr (V::width == 1) {
            p[2 * k] = r.v;
            p[2 * k + 1] = i.v;
        } else {
            V a, b;
            V::interleave(r, i, a, b);
            a.store(p + 2 * k);
            b.store(p + 2 * k + V::width);
        }
    }
    // Elements k .. k+n-1 only (0 < n < V::width).
    template <class V>
    FPS_ANYLEN_INLINE void putHead(Index k, V r, V i, Index n) const {
        V a, b;
        V::interleave(r, i, a, b);
        if (2 * n <= V::width) {
            storeHead(p + 2 * k, a, 2 * n);
        } else {
            a.store(p + 2 * k);
            storeHead(p + 2 * k + V::width, b, 2 * n - V::width);
        }
    }
};

// Sinks that store the first lanes of a vector alone (putHead).
template <class Sink, class V>
concept PutsHeads = requires(const Sink& s, V x) { s.putHead(Index{0}, x, x, Index{1}); };

// Bins 0..half of an odd-length real transform, in Perm order.
struct SinkPermOdd {
    float* p;
    Index half;  // (n - 1) / 2
    FPS_ANYLEN_INLINE void putOne(Index k, float r, float i) const {
        if (k == 0) {
            p[0] = r;
        } else if (k <= half) {
            p[2 * k - 1] = r;
            p[2 * k] = i;
        }
    }
    template <class V>
    FPS_ANYLEN_INLINE void put(Index k, V r, V i) const {
        if constexpr (V::width == 1) {
            putOne(k, r.v, i.v);
        } else {
            if (k > half) return;
            if (k >= 1 && k + V::width - 1 <= half) {
                V a, b;
                V::interleave(r, i, a, b);
                a.store(p + 2 * k - 1);
                b.store(p + 2 * k - 1 + V::width);
                return;
            }
            alignas(64) float tr[V::width], ti[V::width];
            r.store(tr);
            i.store(ti);
            for (int l = 0; l < V::width; ++l) putOne(k + l, tr[l], ti[l]);
        }
    }
};

// Real parts only (the output of an inverse transform of a Hermitian input).
struct SinkRealPart {
    float* p;
    template <class V>
    FPS_ANYLEN_INLINE void put(Index k, V r, V) const {
        r.store(p + k);
    }
};

// ---- first pass ---------------------------------------------------------

// For block b and leg j: the DFT of F points
// ld(base + offsets[b] + (j + k width) stride), k = 0..F-1, written at
// (b width + j) F + q of the split output.  V::width leg instances (b, j) run
// side by side, their points gathered through the loader; the outputs of
// consecutive instances are contiguous.
template <int F, bool Inv, class V, class Ld>
void firstPass(const Ld& ld, Index base, Index stride, float* outRe, float* outIm, int width, int blocks,
               const std::int32_t* offsets) {
    constexpr int W = V::width;
    const Index total = static_cast<Index>(blocks) * width;
    const Index legStride = static_cast<Index>(width) * stride;
    int b = 0, j = 0;  // the instance of lane 0
    // Groups of W instances; the last group may hold fewer (its other lanes
    // compute zeros and are not stored).
    for (Index i = 0; i < total; i += W) {
        const int lanes = total - i < W ? static_cast<int>(total - i) : W;
        alignas(64) float tr[F][W], ti[F][W];
        V re[F], im[F];
        if constexpr (IsContiguous<Ld>::value) {
            // Lanes past the last instance repeat its element; not stored.
            Index at[W];
            for (int l = 0; l < lanes; ++l) {
                at[l] = base + offsets[b] + j * stride;
                if (++j == width) {
                    j = 0;
                    ++b;
                }
            }
            for (int l = lanes; l < W; ++l) at[l] = at[lanes - 1];
            for (int k = 0; k < F; ++k) ld.template gather<V>(at, k * legStride, re[k], im[k]);
        } else {
            for (int l = 0; l < lanes; ++l) {
                const Index o = base + offsets[b] + j * stride;
                for (int k = 0; k < F; ++k) ld(o + k * legStride, tr[k][l], ti[k][l]);
                if (++j == width) {
                    j = 0;
                    ++b;
                }
            }
            for (int l = lanes; l < W; ++l)
                for (int k = 0; k < F; ++k) tr[k][l] = ti[k][l] = 0.0f;
            for (int k = 0; k < F; ++k) {
                re[k] = V::load(tr[k]);
                im[k] = V::load(ti[k]);
            }
        }
        bfly<F, Inv>(re, im);
        float* dr = outRe + i * F;
        float* di = outIm + i * F;
        if constexpr (F % W == 0) {
            // W x W transposes: row l of a block holds lane l's outputs.
            for (int c = 0; c < F; c += W) {
                V::transpose(re + c);
                V::transpose(im + c);
                for (int l = 0; l < lanes; ++l) {
                    re[c + l].store(dr + l * F + c);
                    im[c + l].store(di + l * F + c);
                }
            }
        } else {
            for (int q = 0; q < F; ++q) {
                re[q].store(tr[q]);
                im[q].store(ti[q]);
            }
            for (int l = 0; l < lanes; ++l)
                for (int q = 0; q < F; ++q) {
                    dr[l * F + q] = tr[q][l];
                    di[l * F + q] = ti[q][l];
                }
        }
    }
}

// Stores the F outputs of lanes first .. lanes-1 (lane l's at out + dest[l]):
// W x W transposes for whole rows of W outputs; a last row of more than W/2
// outputs padded to a W x W transpose and stored by masked stores (on eight
// lanes without masked stores, its first and last four as two halves); the
// in-half transpose for a last half row where the vector type has one, and
// for a last row of more than W/4 outputs padded to a half row where the
// lanes' heads are stored by masked stores; on sixteen lanes, a last row of
// at most four outputs transposed inside the 128-bit blocks; lane by lane
// otherwise.
template <class V>
concept HasHalfTranspose = requires(V* r, float* p) {
    V::transposeInHalves(r);
    r->storeHalves(p, p);
};

// The first n floats of 128-bit block b of x at p (sixteen lanes).
template <class V>
FPS_ANYLEN_INLINE void storeBlockHead(float* p, V x, int b, Index n) {
    static_assert(V::width == 16, "blocks of sixteen lanes");
    __m128 h;
    switch (b) {
        case 0: h = _mm512_castps512_ps128(x.v); break;
        case 1: h = _mm512_extractf32x4_ps(x.v, 1); break;
        case 2: h = _mm512_extractf32x4_ps(x.v, 2); break;
        default: h = _mm512_extractf32x4_ps(x.v, 3); break;
    }
    if (n == 4)
        _mm_storeu_ps(p, h);
    else
        _mm_mask_storeu_ps(p, static_cast<__mmask8>((1u << n) - 1u), h);
}

// The first n floats of the low (half 0) or high (half 1) half of x at p.
template <class V>
FPS_ANYLEN_INLINE void storeHalfHead(float* p, V x, int half, Index n) {
    if constexpr (V::width == 16) {
        const __m256 h = half == 0 ? _mm512_castps512_ps256(x.v)
                                   : _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(x.v), 1));
        _mm256_mask_storeu_ps(p, static_cast<__mmask8>((1u << n) - 1u), h);
    } else {
        static_assert(V::width == 8, "half heads of eight or sixteen lanes");
        storeChunkHead(p, half == 0 ? _mm256_castps256_ps128(x.v) : _mm256_extractf128_ps(x.v, 1), n);
    }
}
template <int F, class V>
FPS_ANYLEN_INLINE void storeInstances(V* x, float* out, const Index* dest, int first, int lanes) {
    constexpr int W = V::width;
    constexpr int whole = F - F % W;
    for (int c = 0; c < whole; c += W) {
        V::transpose(x + c);
        for (int l = first; l < lanes; ++l) x[c + l].store(out + dest[l] + c);
    }
    if constexpr (F % W == 0) {
        return;
    } else if constexpr (2 * (F % W) > W && W == 8 && !kMaskedLanes) {
        // Rows whole .. whole+3 and the last four rows (overlapping): lane l's
        // row is two 16-byte stores, at whole and at F - 4, the overlap written
        // twice with the same value (before: stores of 4, 2 and 1 floats with
        // shuffles between them).
        constexpr int r = F - whole;
        V t[W];
        for (int q = 0; q < W; ++q) t[q] = x[whole + (q < 4 ? q : r - 8 + q)];
        V::transpose(t);
        for (int l = first; l < lanes; ++l) t[l].storeHalves(out + dest[l] + whole, out + dest[l] + F - 4);
    } else if constexpr (2 * (F % W) > W) {
        // Rows whole .. F-1 and zero rows: afterwards t[l] holds lane l's
        // last outputs in its first F - whole lanes.
        V t[W];
        for (int q = 0; q < W; ++q) t[q] = q < F - whole ? x[whole + q] : V(0.0f);
        V::transpose(t);
        for (int l = first; l < lanes; ++l) storeHead(out + dest[l] + whole, t[l], F - whole);
    } else if constexpr (2 * (F % W) == W && HasHalfTranspose<V>) {
        // Rows whole .. F-1 and W/2 unused rows: afterwards x[whole + j] holds
        // lane j's outputs in its low half and lane j + W/2's in its high half.
        V t[W];
        for (int q = 0; q < W; ++q) t[q] = q < F - whole ? x[whole + q] : V(0.0f);
        V::transposeInHalves(t);
        for (int j = 0; j < W / 2; ++j) {
            const bool lo = j >= first && j < lanes, hi = j + W / 2 >= first && j + W / 2 < lanes;
            if (lo && hi) {
                t[j].storeHalves(out + dest[j] + whole, out + dest[j + W / 2] + whole);
            } else if (lo || hi) {
                alignas(64) float tmp[W];
                t[j].store(tmp);
                if (lo) std::memcpy(out + dest[j] + whole, tmp, sizeof(float) * (W / 2));
                if (hi) std::memcpy(out + dest[j + W / 2] + whole, tmp + W / 2, sizeof(float) * (W / 2));
            }
        }
    } else if constexpr (4 * (F % W) > W && kMaskedLanes && HasHalfTranspose<V>) {
        // The same with zero rows up to W/2, each half's head of F - whole
        // floats stored alone (radix 7 on sixteen lanes went through memory
        // lane by lane: bench/results/anylen_sixteen_lanes.md).
        V t[W];
        for (int q = 0; q < W; ++q) t[q] = q < F - whole ? x[whole + q] : V(0.0f);
        V::transposeInHalves(t);
        for (int j = 0; j < W / 2; ++j) {
            if (j >= first && j < lanes) storeHalfHead(out + dest[j] + whole, t[j], 0, F - whole);
            if (j + W / 2 >= first && j + W / 2 < lanes) storeHalfHead(out + dest[j + W / 2] + whole, t[j], 1, F - whole);
        }
    } else if constexpr (kMaskedLanes && W == 16) {
        // Rows whole .. F-1 and zero rows up to four, transposed inside the
        // 128-bit blocks: afterwards block j of t[c] holds the outputs of
        // lane 4 j + c.
        V t[4];
        for (int q = 0; q < 4; ++q) t[q] = q < F - whole ? x[whole + q] : V(0.0f);
        V::transposeInBlocks(t);
#pragma GCC unroll 16
        for (int l = 0; l < W; ++l)
            if (l >= first && l < lanes) storeBlockHead(out + dest[l] + whole, t[l % 4], l / 4, F - whole);
    } else {
        alignas(64) float t[F - whole][W];
        for (int q = whole; q < F; ++q) x[q].store(t[q - whole]);
        for (int l = first; l < lanes; ++l)
            for (int q = whole; q < F; ++q) out[dest[l] + q] = t[q - whole][l];
    }
}

// The first passes of 16 and 20 points on eight lanes: each radix-4 group's
// inputs loaded just before its butterfly, where loading all 32 or 40 vectors
// up front parked them on the stack (bench/results/anylen_zen2.md); the same
// operations in the same order.
template <int F, class V>
inline constexpr bool kStagedFirst = V::width == 8 && (F == 16 || F == 20);

// bflyComposite<R1, R2> whose inputs come from load(k, re, im): its first
// stage apart, as the composite's other callers compile worse through a
// loader (anylen_zen2.md), its second stage the composite's own.
template <int R1, int R2, bool Inv, class V, class Load>
FPS_ANYLEN_INLINE void bflyStaged(const Load& load, V* re, V* im) {
    V sr[R2][R1], si[R2][R1];
#pragma GCC unroll 16
    for (int t2 = 0; t2 < R2; ++t2) {
        V ar[R1], ai[R1];
#pragma GCC unroll 16
        for (int t1 = 0; t1 < R1; ++t1) load(R2 * t1 + t2, ar[t1], ai[t1]);
        bfly<R1, Inv>(ar, ai);
#pragma GCC unroll 16
        for (int t1 = 0; t1 < R1; ++t1) {
            sr[t2][t1] = ar[t1];
            si[t2][t1] = ai[t1];
        }
    }
    bflyCompositeCombine<R1, R2, Inv>(sr, si, re, im);
}

// The twiddles of bflyCompositeCombine<4, R2> with lane f1 of row t2 holding
// w^(t2 f1) (cos, then the sine with the transform's sign), lanes f1 >= 4
// padded with 1.
template <int R2, int W, bool Inv>
struct LoneTwiddles {
    alignas(64) float c[R2][W];
    alignas(64) float s[R2][W];
    constexpr LoneTwiddles() : c(), s() {
        constexpr int R = 4 * R2;
        for (int t2 = 0; t2 < R2; ++t2)
            for (int l = 0; l < W; ++l) {
                const int j = l < 4 ? (t2 * l) % R : 0;
                c[t2][l] = kRoots<R>.c[j];
                s[t2][l] = Inv ? kRoots<R>.s[j] : -kRoots<R>.s[j];
            }
    }
};
template <int R2, int W, bool Inv>
inline constexpr LoneTwiddles<R2, W, Inv> kLoneTwiddles{};

// One instance of the composite first pass of F = 4 R2 points (R2 <= 8) on
// the lanes of its own points, for the one leg start left after the groups
// of eight (1000 points: 25 starts), which the group moved back to end there
// computed for one lane (bench/results/anylen_zen2.md).  bflyStaged's
// operations lane by lane: the radix-4 stage with lane t2 taking inputs
// t2, t2 + R2, .. (its group t2), the halves' transpose putting output f1 of
// group t2 in lane f1 of row t2, the twiddles (lane 0 keeps its value, as the
// composite skips w^0) and the radix-R2 stage; row f2 then holds outputs
// 4 f2 .. 4 f2 + 3.
template <int F, bool Inv, class V, class Ld, class Stride>
FPS_ANYLEN_INLINE void firstPassLone(const Ld& ld, Index start, Stride stride, float* outRe, float* outIm) {
    constexpr int W = V::width, R1 = 4, R2 = F / 4;
    static_assert(W == 8 && F % 4 == 0 && R2 >= 4 && R2 <= W, "one instance on the lanes of eight");
    V ar[R1], ai[R1];
#pragma GCC unroll 16
    for (int t1 = 0; t1 < R1; ++t1) {
        alignas(64) float tr[W], ti[W];
#pragma GCC unroll 16
        for (int l = 0; l < W; ++l) ld(start + (R2 * t1 + (l < R2 ? l : R2 - 1)) * stride, tr[l], ti[l]);
        ar[t1] = V::load(tr);
        ai[t1] = V::load(ti);
    }
    bfly<R1, Inv>(ar, ai);
    V::transposeQuadInHalves(ar);
    V::transposeQuadInHalves(ai);
    constexpr const LoneTwiddles<R2, W, Inv>& tw = kLoneTwiddles<R2, W, Inv>;
    V br[R2], bi[R2];
#pragma GCC unroll 16
    for (int t2 = 0; t2 < R2; ++t2) {
        br[t2] = t2 < 4 ? ar[t2] : V::swapHalves(ar[t2 - 4]);
        bi[t2] = t2 < 4 ? ai[t2] : V::swapHalves(ai[t2 - 4]);
        if (t2 > 0) {
            const V c = V::load(tw.c[t2]), s = V::load(tw.s[t2]);
            const V r = br[t2] * c - bi[t2] * s;
            const V i = br[t2] * s + bi[t2] * c;
            br[t2] = V::blendFirst(r, br[t2]);
            bi[t2] = V::blendFirst(i, bi[t2]);
        }
    }
    bfly<R2, Inv>(br, bi);
#pragma GCC unroll 16
    for (int f2 = 0; f2 < R2; f2 += 2) {
        const int g = f2 + 1 < R2 ? f2 : f2 - 1;  // an odd last row: with the row before, again
        V::lowHalvesOf(br[g], br[g + 1]).store(outRe + R1 * g);
        V::lowHalvesOf(bi[g], bi[g + 1]).store(outIm + R1 * g);
    }
}

// Loaders that load vectors in the vector type's pair order (vecPairOrder).
template <class Ld, class V>
concept LoadsPairOrder = requires(const Ld& ld, V& r) {
    ld.template vecPairOrder<V>(Index{0}, r, r);
    V::pairLane(0);
};

// The first pass over leg starts 0 .. count-1 in order, point k of the leg
// starting at t being element base + t + k stride: the lanes take W consecutive
// starts (vector loads, in the pair order where the loader has it: lane l
// then takes start t0 + pairLane(l)).  nextOut() gives the output position
// (in points) of each stored instance, called once per instance in the order
// of t.
template <int F, bool Inv, class V, class Ld, class NextOut, class Stride = Index>
void firstPassSweep(const Ld& ld, Index base, Index count, Stride stride, float* outRe, float* outIm,
                    NextOut&& nextOut) {
    constexpr int W = V::width;
    const Index legs = count;
    constexpr bool pairOrder = LoadsPairOrder<Ld, V>;
    // A copy of its own, whose state the stores to dest cannot alias, so that
    // it stays in registers (bench/results/anylen_480.md).
    std::decay_t<NextOut> outAt = nextOut;
    Index dest[W];  // output positions of the instances t0 .. t0+W-1
    for (Index next = 0; next < legs; next += W) {
        // A short last group moves back to end at legs (when there are W legs
        // or more) and stores only its new lanes; even for one new instance
        // that beat single-lane instances (bench/results/anylen_zen2.md).
        // One new instance of the 16- and 20-point passes runs on the lanes of
        // its own points instead.
        if constexpr (kStagedFirst<F, V>) {
            if (legs - next == 1) {
                const Index at = outAt();
                firstPassLone<F, Inv, V>(ld, base + next, stride, outRe + at, outIm + at);
                break;
            }
        }
        Index t0 = next;
        int first = 0, lanes = W;
        if (legs - next < W) {
            if (legs >= W) {
                t0 = legs - W;
                first = static_cast<int>(next - t0);
            } else {
                lanes = static_cast<int>(legs - next);
            }
        }
        V re[F], im[F];
        if (lanes == W) {
            const auto load = [&](int k, V& r, V& i) FPS_ANYLEN_INLINE_LAMBDA {
                if constexpr (pairOrder)
                    ld.template vecPairOrder<V>(base + t0 + k * stride, r, i);
                else
                    ld.template vec<V>(base + t0 + k * stride, r, i);
            };
            if constexpr (kStagedFirst<F, V>) {
                bflyStaged<4, F / 4, Inv>(load, re, im);
            } else {
                for (int k = 0; k < F; ++k) load(k, re[k], im[k]);
                bfly<F, Inv>(re, im);
            }
        } else {
            alignas(64) float tr[W], ti[W];
            for (int k = 0; k < F; ++k) {
                for (int l = 0; l < W; ++l) {
                    tr[l] = ti[l] = 0.0f;
                    if (l < lanes) ld(base + t0 + l + k * stride, tr[l], ti[l]);
                }
                re[k] = V::load(tr);
                im[k] = V::load(ti);
            }
            bfly<F, Inv>(re, im);
        }
        if (lanes == W) {
            // Every lane stored, so the stores unroll with fixed lane indices
            // and the transposed rows need not go through memory.  The lanes
            // before `first` repeat the last instances of the group before
            // (lane l there was lane l + W - first): the same values again to
            // the same places.
            for (int l = 0; l < first; ++l) dest[l] = dest[l + W - first];
            for (int l = first; l < W; ++l) dest[l] = outAt();
            if constexpr (pairOrder) {
                Index laneDest[W];
                for (int l = 0; l < W; ++l) laneDest[l] = dest[V::pairLane(l)];
                storeInstances<F>(re, outRe, laneDest, 0, W);
                storeInstances<F>(im, outIm, laneDest, 0, W);
            } else {
                storeInstances<F>(re, outRe, dest, 0, W);
                storeInstances<F>(im, outIm, dest, 0, W);
            }
        } else {
            for (int l = 0; l < lanes; ++l) dest[l] = outAt();
            storeInstances<F>(re, outRe, dest, 0, lanes);
            storeInstances<F>(im, outIm, dest, 0, lanes);
        }
    }
}

// The first pass of a run whose blocks cover every leg start: when blocks
// equals stride the block offsets are a permutation of 0 .. stride-1, so the
// leg starts offsets[b] + j stride are exactly 0 .. legs-1 (legs = width
// stride), and point k of the leg starting at t is element t + k legs.  Each
// instance's outputs go to its instance b width + j.
template <int F, bool Inv, class V, class Ld>
void firstPassContiguous(const Ld& ld, Index base, Index stride, float* outRe, float* outIm, int width,
                         const std::int32_t* offsets) {
    const Index legs = static_cast<Index>(width) * stride;
    std::int32_t blockOf[MIXED_RADIX_LOOP_LIMIT];
    for (Index b = 0; b < stride; ++b) blockOf[offsets[b]] = static_cast<std::int32_t>(b);
    // Leg start t = j stride + r: its instance is blockOf[r] width + j.
    const std::int32_t* const block = blockOf;
    auto nextOut = [block, width, stride, j = Index{0}, r = Index{0}]() mutable {
        const Index at = (static_cast<Index>(block[r]) * width + j) * F;
        if (++r == stride) {
            r = 0;
            ++j;
        }
        return at;
    };
    firstPassSweep<F, Inv, V>(ld, base, legs, legs, outRe, outIm, nextOut);
}

// The output positions of the first-pass instances (sum k_i legLength(i)
// over the digits of the leg start t, see firstPassWhole) split at the
// lowest levels whose radices multiply to at most kMax: their share of the
// position, for t mod period, in a table; the levels above it carried by
// LegPosition once per period (carrying every level per instance cost a
// quarter of the radix-7 first pass: bench/results/anylen_first_stores.md).
struct LegTable {
    static constexpr int kMax = 1024;
    const MixedRadixLevel* levels;
    int deepest;
    int split = 0;    // levels 0 .. split-1 in the table
    Index period = 1;  // the product of their radices
    std::int32_t low[kMax];
    LegTable(const MixedRadixLevel* lv, int d) : levels(lv), deepest(d) {
        low[0] = 0;
        while (split <= deepest && period * lv[split].radix <= kMax) {
            const Index r = lv[split].radix, len = lv[split].legLength;
            for (Index k = 1; k < r; ++k)
                for (Index u = 0; u < period; ++u)
                    low[k * period + u] = low[u] + static_cast<std::int32_t>(k * len);
            period *= r;
            ++split;
        }
    }
};

// The output position `at` of the first-pass instance whose leg starts at t,
// with t counted up or down by one.
struct LegPosition {
    const LegTable& table;
    Index j;       // t mod period
    Index hi = 0;  // the levels' share above the table
    int digit[ANYLEN_MAX_LEVELS] = {};  // levels split .. deepest
    Index at;
    LegPosition(const LegTable& tb, Index t) : table(tb), j(t % tb.period) {
        for (int i = table.split; i <= table.deepest; ++i) {
            const MixedRadixLevel& lv = table.levels[i];
            digit[i] = static_cast<int>((t / lv.inputStride) % lv.radix);
            hi += digit[i] * static_cast<Index>(lv.legLength);
        }
        at = table.low[j] + hi;
    }
    FPS_ANYLEN_INLINE void up() {  // t + 1, carrying
        if (++j == table.period) {
            j = 0;
            for (int i = table.split; i <= table.deepest; ++i) {
                const MixedRadixLevel& lv = table.levels[i];
                hi += lv.legLength;
                if (++digit[i] < lv.radix) break;
                digit[i] = 0;
                hi -= static_cast<Index>(lv.radix) * lv.legLength;
            }
        }
        at = table.low[j] + hi;
    }
    FPS_ANYLEN_INLINE void down() {  // t - 1, borrowing
        if (--j < 0) {
            j = table.period - 1;
            for (int i = table.split; i <= table.deepest; ++i) {
                const MixedRadixLevel& lv = table.levels[i];
                hi -= lv.legLength;
                if (--digit[i] >= 0) break;
                digit[i] = lv.radix - 1;
                hi += static_cast<Index>(lv.radix) * lv.legLength;
            }
        }
        at = table.low[j] + hi;
    }
};

// The first pass of a whole transform of L points at once, whatever the
// depth of its recursion: the leg starts t = 0 .. L/f - 1 are read in order
// (point k at t + k L/f), and the outputs of the instance whose start has the
// digits k_i (t = sum k_i inputStride(i) over the levels, level 0 least
// significant) go to sum k_i legLength(i): the sub-transform of every level
// there, as the depth-first walk would have placed them.
template <int F, bool Inv, class V, class Ld>
void firstPassWhole(const Ld& ld, const MixedRadixLevel* levels, int deepest, float* outRe, float* outIm) {
    const Index legs = static_cast<Index>(levels[deepest].inputStride) * levels[deepest].radix;
    const LegTable table(levels, deepest);
    LegPosition pos(table, 0);
    const auto nextOut = [&] {
        const Index here = pos.at;
        pos.up();
        return here;
    };
    if constexpr (F == 6) {
        if (legs == 3675) {  // 44100 points: bench/results/anylen_constant_legs.md
            firstPassSweep<F, Inv, V>(ld, 0, legs, std::integral_constant<Index, 3675>{}, outRe, outIm, nextOut);
            return;
        }
    }
    if constexpr (F == 16) {
        if (legs == 1500) {  // 48000 points: bench/results/anylen_zen2.md
            firstPassSweep<F, Inv, V>(ld, 0, legs, std::integral_constant<Index, 1500>{}, outRe, outIm, nextOut);
            return;
        }
    }
    firstPassSweep<F, Inv, V>(ld, 0, legs, legs, outRe, outIm, nextOut);
}

// The same for an odd factor chosen at run time, with its root table.
template <bool Inv, class Ld>
void firstPassGeneric(const Ld& ld, Index base, Index stride, float* outRe, float* outIm, int factor,
                      int width, int blocks, const std::int32_t* offsets, const float* roots) {
    Lane1 re[kMaxGenericRadix], im[kMaxGenericRadix];
    Lane1 sr[kMaxGenericRadix / 2 + 1], si[kMaxGenericRadix / 2 + 1];
    Lane1 dr[kMaxGenericRadix / 2 + 1], di[kMaxGenericRadix / 2 + 1];
    for (int b = 0; b < blocks; ++b) {
        const Index o = base + offsets[b];
        for (int j = 0; j < width; ++j) {
            for (int k = 0; k < factor; ++k)
                ld(o + (j + static_cast<Index>(k) * width) * stride, re[k].v, im[k].v);
            bflyOddRuntime<Inv>(factor, re, im, roots, sr, si, dr, di);
            const Index d = (static_cast<Index>(b) * width + j) * factor;
            for (int q = 0; q < factor; ++q) {
                outRe[d + q] = re[q].v;
                outIm[d + q] = im[q].v;
            }
        }
    }
}

// ---- twiddle pass -------------------------------------------------------

// Twiddle table of a level of radix R and leg length m: the real parts of
// w(l, c) at (l-1) m + c, then the imaginary parts at m + (l-1) m + c.
// The outputs xr[q], xi[q] (q = 0..R-1) of the columns j .. of the lanes
// (AllLanes or HeadLanes).
// The columns' inputs xr[k], xi[k] already in registers: their twiddles, then
// the butterfly, in place.
template <int R, bool Inv, class Lanes, class V, class M>
FPS_ANYLEN_INLINE void twiddleColumnValues(Lanes lanes, M m, const float* tw, Index j, V* xr, V* xi) {
    const float* twIm = tw + (R - 1) * m;
#pragma GCC unroll 16
    for (int k = 1; k < R; ++k)
        applyTwiddle<Inv>(xr[k], xi[k], lanes.load(tw + (k - 1) * m + j), lanes.load(twIm + (k - 1) * m + j));
    bfly<R, Inv>(xr, xi);
}

template <int R, bool Inv, class Lanes, class V = typename Lanes::Vec, class M = Index>
FPS_ANYLEN_INLINE void twiddleColumnOutputs(Lanes lanes, const float* re, const float* im, M m,
                                            const float* tw, Index j, V* xr, V* xi) {
#pragma GCC unroll 16
    for (int k = 0; k < R; ++k) {
        xr[k] = lanes.load(re + k * m + j);
        xi[k] = lanes.load(im + k * m + j);
    }
    twiddleColumnValues<R, Inv>(lanes, m, tw, j, xr, xi);
}

// The same, out through the sink.
template <int R, bool Inv, class Lanes, class Sink, class M = Index>
FPS_ANYLEN_INLINE void twiddleColumns(Lanes lanes, const float* re, const float* im, M m, const float* tw,
                                      Index j, Index outBase, const Sink& sink) {
    typename Lanes::Vec xr[R], xi[R];
    twiddleColumnOutputs<R, Inv>(lanes, re, im, m, tw, j, xr, xi);
#pragma GCC unroll 16
    for (int q = 0; q < R; ++q) lanes.put(sink, outBase + q * m + j, xr[q], xi[q]);
}

// Runs columns(lanes, base, j) over count consecutive blocks of R m points
// from element `start`: V::width columns per call, then half vectors where
// the variant has them.  The last columns of a block, fewer than the
// narrowest of those, go in one call on the first lanes of the half vectors
// where those fuse their multiply-adds as V does (eight lanes or more), else
// of V, when heads (the caller's sink stores heads) and the variant masks
// lanes cheaply; one by one otherwise.
template <class V, bool heads, class Columns>
FPS_ANYLEN_INLINE void sweepColumns(Index start, Index R, Index m, int count, Columns&& columns) {
    using H = typename HalfLanes<V>::type;
    using T = std::conditional_t<(H::width >= 8), H, V>;  // the lanes of the last columns
    const Index vecEnd = m - m % V::width;
    for (int b = 0; b < count; ++b) {
        const Index base = start + static_cast<Index>(b) * R * m;
        Index j = 0;
        for (; j < vecEnd; j += V::width) columns(AllLanes<V>{}, base, j);
        if constexpr (H::width > 1) {
            for (; j + H::width <= m; j += H::width) columns(AllLanes<H>{}, base, j);
        }
        if constexpr (heads && kMaskedLanes && T::width > 1) {
            if (j < m) columns(HeadLanes<T>{m - j}, base, j);
        } else {
            for (; j < m; ++j) columns(AllLanes<Lane1>{}, base, j);
        }
    }
}

// twiddleColumns over count consecutive blocks of R m points from element
// `start`.  The columns of radices up to 7 inline into the sweep, the sink
// copied here so that its pointers stay in registers across the stores
// through them; larger butterflies run faster as one call per step.
template <int R, bool Inv, class V, class Sink, class M = Index>
FPS_ANYLEN_INLINE void sweepTwiddleColumns(float* re, float* im, Index start, M m, int count, const float* tw,
                                           const Sink& sink) {
    constexpr bool heads = PutsHeads<Sink, V>;
    if constexpr (std::is_same_v<Sink, SinkSplit> && R <= 7) {
        // In place: the outputs go where the inputs came from, through the
        // same pointers, so that loads and stores share their addresses.
        if (sink.re == re && sink.im == im) {
            const auto inPlace = [&](auto lanes, Index base, Index j) FPS_ANYLEN_INLINE_LAMBDA {
                float* const r = re + base;
                float* const i = im + base;
                twiddleColumns<R, Inv>(lanes, r, i, m, tw, j, 0, SinkSplit{r, i});
            };
            sweepColumns<V, heads>(start, R, m, count, inPlace);
            return;
        }
    }
    if constexpr (std::is_same_v<Sink, SinkComplex> && R <= 7) {
        // Out to interleaved values: each step takes its columns' data,
        // twiddles and outputs from four pointers made opaque to the
        // optimiser (the empty asm), which then addresses the legs as one of
        // them plus a multiple of the leg length, instead of keeping a pointer
        // per leg, twiddle row and output row that do not fit the registers.
        // The same operations (same values).
        const auto fromStep = [&](auto lanes, Index base, Index j) FPS_ANYLEN_INLINE_LAMBDA {
            float* r = re + base + j;
            float* i = im + base + j;
            const float* t = tw + j;
            float* p = sink.p + 2 * (base + j);
            asm("" : "+r"(r), "+r"(i), "+r"(t), "+r"(p));
            twiddleColumns<R, Inv>(lanes, r, i, m, t, 0, 0, SinkComplex{p});
        };
        sweepColumns<V, heads>(start, R, m, count, fromStep);
        return;
    }
    const Sink out = sink;
    const auto columns = [&](auto lanes, Index base, Index j) FPS_ANYLEN_INLINE_LAMBDA {
        twiddleColumns<R, Inv>(lanes, re + base, im + base, m, tw, j, base, out);
    };
    if constexpr (R <= 7)
        sweepColumns<V, heads>(start, R, m, count, columns);
    else
        sweepColumns<V, heads>(start, R, m, count, [&](auto lanes, Index base, Index j) { columns(lanes, base, j); });
}

// A twiddle pass whose legs are shorter than a vector: V::width columns of
// different blocks side by side, gathered and scattered through aligned
// scratch.
template <int R, bool Inv, class V>
void twiddlePassGathered(float* re, float* im, Index start, Index m, int count, const float* tw) {
    constexpr int W = V::width;
    const Index total = static_cast<Index>(count) * m;
    const float* twIm = tw + (R - 1) * m;
    Index b = 0, j = 0;
    Index i = 0;
    for (; i + W <= total; i += W) {
        alignas(64) float xr[R][W], xi[R][W], cr[R][W], ci[R][W];
        Index at[W];
        for (int l = 0; l < W; ++l) {
            at[l] = start + b * R * m + j;
            for (int k = 0; k < R; ++k) {
                xr[k][l] = re[at[l] + k * m];
                xi[k][l] = im[at[l] + k * m];
            }
            for (int k = 1; k < R; ++k) {
                cr[k][l] = tw[(k - 1) * m + j];
                ci[k][l] = twIm[(k - 1) * m + j];
            }
            if (++j == m) {
                j = 0;
                ++b;
            }
        }
        V vr[R], vi[R];
        vr[0] = V::load(xr[0]);
        vi[0] = V::load(xi[0]);
        for (int k = 1; k < R; ++k) {
            vr[k] = V::load(xr[k]);
            vi[k] = V::load(xi[k]);
            applyTwiddle<Inv>(vr[k], vi[k], V::load(cr[k]), V::load(ci[k]));
        }
        bfly<R, Inv>(vr, vi);
        for (int q = 0; q < R; ++q) {
            vr[q].store(xr[q]);
            vi[q].store(xi[q]);
        }
        for (int l = 0; l < W; ++l)
            for (int q = 0; q < R; ++q) {
                re[at[l] + q * m] = xr[q][l];
                im[at[l] + q * m] = xi[q][l];
            }
    }
    const SinkSplit sink{re, im};
    for (; i < total; ++i) {
        const Index base = start + b * R * m;
        twiddleColumns<R, Inv>(AllLanes<Lane1>{}, re + base, im + base, m, tw, j, base, sink);
        if (++j == m) {
            j = 0;
            ++b;
        }
    }
}

// A twiddle pass whose legs are at most C points: each vector holds W / C
// blocks side by side, one chunk of C lanes per block, moved with whole chunk
// loads and stores.  Legs shorter than C (only with slack) read past the leg
// into the next one or past the run (as far as C - m points beyond it), and
// their lanes past m are stored only where a later store of the same vector
// overwrites them: block by block in ascending order, the last leg of the
// last block through scratch.  Blocks past the last whole vector go to the
// column sweep.
template <int R, int C, bool Inv, class V>
void twiddlePassChunked(float* re, float* im, Index start, Index m, int count, const float* tw) {
    using IO = std::conditional_t<C == V::width, WholeChunk<V>, Chunks<V, C>>;
    constexpr int W = V::width, G = W / C;
    const Index blockLen = R * m;
    // The twiddles of a chunk's columns, repeated in every chunk (zeros in
    // the lanes past m).  A call serves a few blocks, so this setup counts:
    // built lane by lane it compiled to gathers (bench/results/anylen_sixteen_lanes.md).
    V cr[R], ci[R];
    const float* twIm = tw + (R - 1) * m;
    for (int k = 1; k < R; ++k) {
        cr[k] = IO::repeat(tw + (k - 1) * m, m);
        ci[k] = IO::repeat(twIm + (k - 1) * m, m);
    }
    int b = 0;
    for (; b + G <= count; b += G) {
        float* r0 = re + start + b * blockLen;
        float* i0 = im + start + b * blockLen;
        V xr[R], xi[R];
#pragma GCC unroll 16
        for (int k = 0; k < R; ++k) {
            xr[k] = IO::load(r0 + k * m, blockLen);
            xi[k] = IO::load(i0 + k * m, blockLen);
        }
#pragma GCC unroll 16
        for (int k = 1; k < R; ++k) applyTwiddle<Inv>(xr[k], xi[k], cr[k], ci[k]);
        bfly<R, Inv>(xr, xi);
        IO::template storeBlocks<R>(xr, r0, m, blockLen);
        IO::template storeBlocks<R>(xi, i0, m, blockLen);
    }
    if (b < count) sweepTwiddleColumns<R, Inv, V>(re, im, start + b * blockLen, m, count - b, tw, SinkSplit{re, im});
}

// count consecutive blocks of R m points starting at element `start` of the
// split buffer; output element e of the pass goes to sink index e.  slack:
// the buffers may be read up to V::width points past the run.
template <int R, bool Inv, class V, class Sink>
void twiddlePass(float* re, float* im, Index start, Index m, int count, const float* tw, const Sink& sink,
                 bool slack = false) {
    if constexpr (std::is_same_v<Sink, SinkSplit>) {
        constexpr int W = V::width;
        if constexpr (Chunks<V, W / 4>::enabled) {
            if ((m == W / 4 || (slack && m >= 2 && m < W / 4)) && count >= 4) {
                twiddlePassChunked<R, W / 4, Inv, V>(re, im, start, m, count, tw);
                return;
            }
        }
        if constexpr (Chunks<V, W / 2>::enabled) {
            if ((m == W / 2 || (slack && m > W / 4 && m < W / 2)) && count >= 2) {
                twiddlePassChunked<R, W / 2, Inv, V>(re, im, start, m, count, tw);
                return;
            }
        }
        if (slack && m > W / 2 && m < W) {
            twiddlePassChunked<R, W, Inv, V>(re, im, start, m, count, tw);
            return;
        }
        if (m < HalfLanes<V>::type::width + (HalfLanes<V>::type::width == 1 ? V::width : 0) &&
            static_cast<Index>(count) * m >= V::width) {
            twiddlePassGathered<R, Inv, V>(re, im, start, m, count, tw);
            return;
        }
    }
    sweepTwiddleColumns<R, Inv, V>(re, im, start, m, count, tw, sink);
}

// Levels 1 and 0 of a transform that runs level by level, in one sweep: for
// V::width columns j .. of level 1 (legs of m1 points), the R1-point columns
// of each of level 0's R0 legs, then level 0's R0-point columns q m1 + j on
// their outputs in registers, out through the sink (in place allowed).  The
// same operations as the two passes one after the other, without the stores
// and loads between them (bench/results/anylen_480.md).  m1 is a multiple of
// V::width, and may be a std::integral_constant (the rows are then one pointer
// plus constant offsets, as in topPassSplitFwd).
template <int R1, int R0, bool Inv, class V, class Sink, class M = Index>
void twoLevelPass(float* re, float* im, M m1, const float* tw1, const float* tw0, const Sink& sink) {
    // A copy of its own, whose pointers the stores cannot alias: they stay in
    // registers instead of being reloaded after every store.
    const Sink out = sink;
    const Index m0 = R1 * m1;
    for (Index j = 0; j < m1; j += V::width) {
        V xr[R0][R1], xi[R0][R1];
#pragma GCC unroll 16
        for (int b = 0; b < R0; ++b)
            twiddleColumnOutputs<R1, Inv>(AllLanes<V>{}, re + b * m0, im + b * m0, m1, tw1, j, xr[b], xi[b]);
#pragma GCC unroll 16
        for (int q = 0; q < R1; ++q) {
            const Index c = q * m1 + j;  // the level-0 columns
            V yr[R0], yi[R0];
#pragma GCC unroll 16
            for (int b = 0; b < R0; ++b) {
                yr[b] = xr[b][q];
                yi[b] = xi[b][q];
            }
            twiddleColumnValues<R0, Inv>(AllLanes<V>{}, m0, tw0, c, yr, yi);
#pragma GCC unroll 16
            for (int b = 0; b < R0; ++b) out.put(b * m0 + c, yr[b], yi[b]);
        }
    }
}

template <bool Inv, class V, class Sink>
FPS_ANYLEN_INLINE void twiddleColumnsGeneric(int R, const float* re, const float* im, Index m, const float* tw,
                                             const float* roots, Index j, Index outBase, const Sink& sink) {
    V xr[kMaxGenericRadix], xi[kMaxGenericRadix];
    V sr[kMaxGenericRadix / 2 + 1], si[kMaxGenericRadix / 2 + 1];
    V dr[kMaxGenericRadix / 2 + 1], di[kMaxGenericRadix / 2 + 1];
    xr[0] = V::load(re + j);
    xi[0] = V::load(im + j);
    const float* twIm = tw + (R - 1) * m;
    for (int k = 1; k < R; ++k) {
        xr[k] = V::load(re + k * m + j);
        xi[k] = V::load(im + k * m + j);
        applyTwiddle<Inv>(xr[k], xi[k], V::load(tw + (k - 1) * m + j), V::load(twIm + (k - 1) * m + j));
    }
    bflyOddRuntime<Inv>(R, xr, xi, roots, sr, si, dr, di);
    for (int q = 0; q < R; ++q) sink.put(outBase + q * m + j, xr[q], xi[q]);
}

template <bool Inv, class V, class Sink>
void twiddlePassGeneric(int R, float* re, float* im, Index start, Index m, int count, const float* tw,
                        const float* roots, const Sink& sink) {
    sweepColumns<V, false>(start, R, m, count, [&](auto lanes, Index base, Index j) {
        twiddleColumnsGeneric<Inv, typename decltype(lanes)::Vec>(R, re + base, im + base, m, tw, roots, j, base,
                                                                  sink);
    });
}

// ---- pass families --------------------------------------------------------

// What the drivers read of a factor plan.
struct FactorView {
    int deepest;
    const MixedRadixLevel* levels;  // deepest + 2 records
    const std::int32_t* blockOffsets;
};

// Whether the deepest level joins the first pass (FirstPasses::fused): its
// blocks of r f points have a butterfly of their own of at most 20 points.
inline bool deepestFuses(const FactorView& plan) {
    const MixedRadixLevel& deep = plan.levels[plan.deepest];
    const int rf = deep.radix * deep.legLength;
    return deep.radix <= 16 && deep.legLength <= 16 && (rf == 12 || rf == 15 || rf == 20);
}

// Whether FactorDriver::runBelowTop runs the first pass over the whole input
// at once (firstWhole) where the loader and factor allow it.
inline bool firstPassIsWhole(const FactorView& plan) {
    const MixedRadixLevel& top = plan.levels[0];
    return plan.deepest >= 1 && !deepestFuses(plan) &&
           static_cast<Index>(top.radix) * top.legLength > MIXED_RADIX_LOOP_LIMIT;
}

// The drivers run their passes through these two families, which pick the
// pass of the radix or factor at hand; a pass is one call with its loops
// inside.  Their functions are defined outside the classes, so that a variant
// compiles each family in translation units of their own (anylen_parts.h).

// The twiddle pass of level lv over `count` blocks from element `start` of
// the pass buffer (re, im), out through sink; slack as in twiddlePass.
template <bool Inv, class V, class Sink>
struct TwiddlePasses {
    static void run(const MixedRadixLevel& lv, float* re, float* im, Index start, int count, const Sink& sink,
                    bool slack);
    // Whether levels 1 and 0 (top) run as one pass (twoLevelPass) where the
    // whole transform runs level by level: radices of FPS_ANYLEN_TWO_LEVELS,
    // legs of two vectors at level 1.
    static bool joinsTop(const MixedRadixLevel& one, const MixedRadixLevel& top);
    // That pass over the whole pass buffer, out through sink.
    static void runTop(const MixedRadixLevel& one, const MixedRadixLevel& top, float* re, float* im,
                       const Sink& sink);
};

// The radix pairs of twoLevelPass (level 1, level 0), as the planners order
// them at 288 and 480 points (bench/results/anylen_480.md).
#define FPS_ANYLEN_TWO_LEVELS(X) X(3, 3) X(3, 5)

// The first passes from the loader into the pass buffer.
template <bool Inv, class V, class Ld>
struct FirstPasses {
    // The first pass of factor f over `blocks` blocks (roots: the table of a
    // factor without a fixed butterfly).
    static void blocks(const Ld& ld, int f, Index srcBase, Index stride, float* oRe, float* oIm, int width,
                       int blocks, const std::int32_t* offsets, const float* roots);
    // The same for a run whose blocks cover every leg start (blocks ==
    // stride), false when the factor has no fixed butterfly.
    static bool contiguous(const Ld& ld, int f, Index srcBase, Index stride, float* oRe, float* oIm, int width,
                           const std::int32_t* offsets);
    // The first pass of the whole transform in one sweep (false when its
    // factor has no fixed butterfly or the loader has no vector loads).
    static bool whole(const Ld& ld, const FactorView& plan, float* re, float* im);
    // A deepest level whose blocks of r f points (radix r over legs of the
    // first-pass factor f) have a butterfly of their own of at most 20 points:
    // one first pass of r f points over the whole input does both (false
    // otherwise).
    static bool fused(const Ld& ld, const FactorView& plan, float* re, float* im);

private:
    // contiguous() on lanes U.
    template <class U>
    static bool contiguousOn(const Ld& ld, int f, Index srcBase, Index stride, float* oRe, float* oIm, int width,
                             const std::int32_t* offsets);
    // The first pass of f points over the whole input, whose instances the
    // levels 0 .. n place, on lanes U (false when f has no fixed butterfly
    // here).
    template <class U>
    static bool wholeOn(const Ld& ld, int f, const MixedRadixLevel* lv, int n, float* re, float* im);
};

template <bool Inv, class V, class Sink>
void TwiddlePasses<Inv, V, Sink>::run(const MixedRadixLevel& lv, float* re, float* im, Index start, int count,
                                      const Sink& sink, bool slack) {
    const Index m = lv.legLength;
    if constexpr (std::is_same_v<Sink, SinkComplex>) {
        if (lv.radix == 7 && m == 3150) {
            // 44100 points' inverse: bench/results/anylen_constant_legs.md
            sweepTwiddleColumns<7, Inv, V>(re, im, start, std::integral_constant<Index, 3150>{}, count, lv.twiddles,
                                           sink);
            return;
        }
        if (lv.radix == 5 && m == 4800) {
            // 48000 points' inverse: bench/results/anylen_zen2.md
            sweepTwiddleColumns<5, Inv, V>(re, im, start, std::integral_constant<Index, 4800>{}, count, lv.twiddles,
                                           sink);
            return;
        }
    }
    switch (lv.radix) {
#define FPS_ANYLEN_TWIDDLE(R) \
    case R: twiddlePass<R, Inv, V>(re, im, start, m, count, lv.twiddles, sink, slack); return;
        case 1: return;
        FPS_ANYLEN_TWIDDLE(2) FPS_ANYLEN_TWIDDLE(3) FPS_ANYLEN_TWIDDLE(4) FPS_ANYLEN_TWIDDLE(5)
        FPS_ANYLEN_TWIDDLE(7) FPS_ANYLEN_TWIDDLE(11) FPS_ANYLEN_TWIDDLE(13)
        default:
            if constexpr (CompositeRadices<V>::enabled) {
                switch (lv.radix) {
                    FPS_ANYLEN_TWIDDLE(6) FPS_ANYLEN_TWIDDLE(8) FPS_ANYLEN_TWIDDLE(9) FPS_ANYLEN_TWIDDLE(10)
                    FPS_ANYLEN_TWIDDLE(12) FPS_ANYLEN_TWIDDLE(14) FPS_ANYLEN_TWIDDLE(15) FPS_ANYLEN_TWIDDLE(16)
                    default: break;
                }
            }
#undef FPS_ANYLEN_TWIDDLE
            twiddlePassGeneric<Inv, V>(lv.radix, re, im, start, m, count, lv.twiddles, lv.radixTable, sink);
    }
}

// Legs of two vectors at level 1 (480 points on eight lanes), their length a
// constant in the pass, which keeps the rows' pointers out of the stack
// (bench/results/anylen_480.md).
template <bool Inv, class V, class Sink>
bool TwiddlePasses<Inv, V, Sink>::joinsTop(const MixedRadixLevel& one, const MixedRadixLevel& top) {
    if (one.legLength != 2 * V::width) return false;
#define FPS_ANYLEN_JOINS(A, B) \
    if (one.radix == A && top.radix == B) return true;
    FPS_ANYLEN_TWO_LEVELS(FPS_ANYLEN_JOINS)
#undef FPS_ANYLEN_JOINS
    return false;
}

template <bool Inv, class V, class Sink>
void TwiddlePasses<Inv, V, Sink>::runTop(const MixedRadixLevel& one, const MixedRadixLevel& top, float* re,
                                         float* im, const Sink& sink) {
    const std::integral_constant<Index, 2 * V::width> m1;
#define FPS_ANYLEN_RUN_TOP(A, B)                                                         \
    if (one.radix == A && top.radix == B) {                                              \
        twoLevelPass<A, B, Inv, V>(re, im, m1, one.twiddles, top.twiddles, sink);        \
        return;                                                                          \
    }
    FPS_ANYLEN_TWO_LEVELS(FPS_ANYLEN_RUN_TOP)
#undef FPS_ANYLEN_RUN_TOP
}

template <bool Inv, class V, class Ld>
void FirstPasses<Inv, V, Ld>::blocks(const Ld& ld, int f, Index srcBase, Index stride, float* oRe, float* oIm,
                                     int width, int blocks, const std::int32_t* offsets, const float* roots) {
    switch (f) {
        case 2: firstPass<2, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); break;
        case 3: firstPass<3, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); break;
        case 4: firstPass<4, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); break;
        case 5: firstPass<5, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); break;
        case 6: firstPass<6, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); break;
        case 7: firstPass<7, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); break;
        case 8: firstPass<8, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); break;
        case 11: firstPass<11, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); break;
        case 13: firstPass<13, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); break;
        case 16: firstPass<16, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); break;
        default:
            if constexpr (CompositeRadices<V>::enabled) {
                switch (f) {
                    case 9: firstPass<9, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); return;
                    case 10: firstPass<10, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); return;
                    case 12: firstPass<12, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); return;
                    case 14: firstPass<14, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); return;
                    case 15: firstPass<15, Inv, V>(ld, srcBase, stride, oRe, oIm, width, blocks, offsets); return;
                    default: break;
                }
            }
            firstPassGeneric<Inv>(ld, srcBase, stride, oRe, oIm, f, width, blocks, offsets, roots);
    }
}

template <bool Inv, class V, class Ld>
bool FirstPasses<Inv, V, Ld>::contiguous(const Ld& ld, int f, Index srcBase, Index stride, float* oRe,
                                         float* oIm, int width, const std::int32_t* offsets) {
    if constexpr (IsContiguous<Ld>::value) {
        using H = typename HalfLanes<V>::type;
        const Index legs = static_cast<Index>(width) * stride;
        if constexpr (H::width >= 8) {
            if (legs < V::width && legs >= H::width &&
                contiguousOn<H>(ld, f, srcBase, stride, oRe, oIm, width, offsets))
                return true;
        }
        return contiguousOn<V>(ld, f, srcBase, stride, oRe, oIm, width, offsets);
    } else {
        return false;
    }
}

template <bool Inv, class V, class Ld>
template <class U>
bool FirstPasses<Inv, V, Ld>::contiguousOn(const Ld& ld, int f, Index srcBase, Index stride, float* oRe,
                                           float* oIm, int width, const std::int32_t* offsets) {
    switch (f) {
#define FPS_ANYLEN_FIRST(F) \
    case F: firstPassContiguous<F, Inv, U>(ld, srcBase, stride, oRe, oIm, width, offsets); return true;
        FPS_ANYLEN_FIRST(2) FPS_ANYLEN_FIRST(3) FPS_ANYLEN_FIRST(4) FPS_ANYLEN_FIRST(5) FPS_ANYLEN_FIRST(6)
        FPS_ANYLEN_FIRST(7) FPS_ANYLEN_FIRST(8) FPS_ANYLEN_FIRST(11) FPS_ANYLEN_FIRST(13) FPS_ANYLEN_FIRST(16)
        default:
            if constexpr (CompositeRadices<V>::enabled) {
                switch (f) {
                    FPS_ANYLEN_FIRST(9) FPS_ANYLEN_FIRST(10) FPS_ANYLEN_FIRST(12) FPS_ANYLEN_FIRST(14)
                    FPS_ANYLEN_FIRST(15)
                    default: break;
                }
            }
            return false;
#undef FPS_ANYLEN_FIRST
    }
}

template <bool Inv, class V, class Ld>
bool FirstPasses<Inv, V, Ld>::whole(const Ld& ld, const FactorView& plan, float* re, float* im) {
    if constexpr (IsContiguous<Ld>::value) {
        using H = typename HalfLanes<V>::type;
        const MixedRadixLevel& deep = plan.levels[plan.deepest];
        const Index legs = static_cast<Index>(deep.inputStride) * deep.radix;
        // Fewer starts than lanes: the narrower vectors when they fuse
        // their multiply-adds as V does (so the results are the same).
        if constexpr (H::width >= 8) {
            if (legs < V::width && legs >= H::width)
                return wholeOn<H>(ld, deep.legLength, plan.levels, plan.deepest, re, im);
        }
        return wholeOn<V>(ld, deep.legLength, plan.levels, plan.deepest, re, im);
    } else {
        return false;
    }
}

template <bool Inv, class V, class Ld>
bool FirstPasses<Inv, V, Ld>::fused(const Ld& ld, const FactorView& plan, float* re, float* im) {
    if constexpr (IsContiguous<Ld>::value) {
        if (!deepestFuses(plan)) return false;
        const MixedRadixLevel& deep = plan.levels[plan.deepest];
        return wholeOn<V>(ld, deep.radix * deep.legLength, plan.levels, plan.deepest - 1, re, im);
    } else {
        return false;
    }
}

template <bool Inv, class V, class Ld>
template <class U>
bool FirstPasses<Inv, V, Ld>::wholeOn(const Ld& ld, int f, const MixedRadixLevel* lv, int n, float* re,
                                      float* im) {
    switch (f) {
#define FPS_ANYLEN_FIRST(F) \
    case F: firstPassWhole<F, Inv, U>(ld, lv, n, re, im); return true;
        FPS_ANYLEN_FIRST(2) FPS_ANYLEN_FIRST(3) FPS_ANYLEN_FIRST(4) FPS_ANYLEN_FIRST(5) FPS_ANYLEN_FIRST(6)
        FPS_ANYLEN_FIRST(7) FPS_ANYLEN_FIRST(8) FPS_ANYLEN_FIRST(11) FPS_ANYLEN_FIRST(12) FPS_ANYLEN_FIRST(13)
        FPS_ANYLEN_FIRST(15) FPS_ANYLEN_FIRST(16) FPS_ANYLEN_FIRST(20)
        default:
            if constexpr (CompositeRadices<V>::enabled) {
                switch (f) {
                    FPS_ANYLEN_FIRST(9) FPS_ANYLEN_FIRST(10) FPS_ANYLEN_FIRST(14)
                    default: break;
                }
            }
            return false;
#undef FPS_ANYLEN_FIRST
    }
}

// ---- drivers --------------------------------------------------------------

// Transforms of up to this many points whose level-1 sub-transforms go level
// by level run each level across all of those sub-transforms in one pass: the
// whole pass buffer stays in the near caches, and the short passes of the
// deep levels run as one long one (bench/results/anylen_levels_across.md).
inline constexpr Index kLevelsAcrossLimit = 4608;

template <bool Inv, class V, class Ld, class Sink>
struct FactorDriver {
    using First = FirstPasses<Inv, V, Ld>;
    const FactorView& plan;
    const Ld& ld;
    float* re;  // pass buffer, split form
    float* im;
    bool slack = false;  // the pass buffer may be read V::width points past its end

    void first(Index srcBase, Index outBase, int blocks, const std::int32_t* offsets) const {
        const MixedRadixLevel& deep = plan.levels[plan.deepest];
        const int f = deep.legLength, width = deep.radix;
        const Index stride = deep.inputStride;
        float* oRe = re + outBase;
        float* oIm = im + outBase;
        if (blocks == stride && stride <= MIXED_RADIX_LOOP_LIMIT &&
            First::contiguous(ld, f, srcBase, stride, oRe, oIm, width, offsets))
            return;
        First::blocks(ld, f, srcBase, stride, oRe, oIm, width, blocks, offsets,
                      plan.levels[plan.deepest + 1].radixTable);
    }

    template <class S>
    void level(int i, Index start, int count, const S& sink) const {
        TwiddlePasses<Inv, V, S>::run(plan.levels[i], re, im, start, count, sink, slack);
    }

    bool firstWhole() const { return First::whole(ld, plan, re, im); }
    bool firstFused() const { return First::fused(ld, plan, re, im); }

    // Levels last .. d (d >= 1) of the sub-transform at outBase, breadth
    // first (its first pass too unless firstDone; last is the deepest level
    // unless a fused first pass did that one).
    void levelLoop(int d, Index srcBase, Index outBase, bool firstDone, int last) const {
        if (!firstDone) first(srcBase, outBase, plan.levels[last].blockCount, plan.blockOffsets);
        const SinkSplit inPlace{re, im};
        for (int i = last; i >= d; --i) level(i, outBase, plan.levels[i].blockCount, inPlace);
    }

    // The level-d sub-transform of the input at srcBase (stride inputStride(d)),
    // as levelLoop.
    void recurse(int d, Index srcBase, Index outBase, bool firstDone, int last) const {
        const MixedRadixLevel& lv = plan.levels[d];
        const Index size = static_cast<Index>(lv.radix) * lv.legLength;
        if (size > MIXED_RADIX_LOOP_LIMIT || d == last) {
            if (d == last) {
                static constexpr std::int32_t zero = 0;
                if (!firstDone) first(srcBase, outBase, 1, &zero);
            } else {
                for (int k = 0; k < lv.radix; ++k)
                    recurse(d + 1, srcBase + static_cast<Index>(k) * lv.inputStride, outBase + k * lv.legLength,
                            firstDone, last);
            }
            level(d, outBase, 1, SinkSplit{re, im});
        } else {
            levelLoop(d, srcBase, outBase, firstDone, last);
        }
    }

    // Transforms of at most MIXED_RADIX_LOOP_LIMIT points go level by level
    // (levels 1 and 0 as one pass where joinsTop).  Larger ones run their
    // first pass over the whole input at once where they can (vector loads of
    // consecutive leg starts, not gathers of strided ones), then their
    // twiddle passes depth first down to runs of at most that many points,
    // which go level by level (up to kLevelsAcrossLimit points, each level
    // across all the runs at once).  A short deepest level may join the first
    // pass (firstFused).
    void run(const Sink& out) const {
        const bool joined = joinsTop();
        runBelowTop(false, joined);
        top(out, joined);
    }

    // Whether levels 1 and 0 run as one pass (runBelowTop leaves level 1 to
    // top): a transform that goes level by level, whose level 1 no fused
    // first pass takes.
    bool joinsTop() const {
        const MixedRadixLevel& lv0 = plan.levels[0];
        return plan.deepest >= 1 && (plan.deepest >= 2 || !deepestFuses(plan)) &&
               static_cast<Index>(lv0.radix) * lv0.legLength <= MIXED_RADIX_LOOP_LIMIT &&
               TwiddlePasses<Inv, V, SinkSplit>::joinsTop(plan.levels[1], lv0);
    }

    // The level-0 pass out through sink, with level 1 where joined.
    template <class S>
    void top(const S& sink, bool joined) const {
        if (joined)
            TwiddlePasses<Inv, V, S>::runTop(plan.levels[1], plan.levels[0], re, im, sink);
        else
            level(0, 0, 1, sink);
    }

    // Everything but the level-0 pass (and level 1 where topJoined), which
    // is left to the caller; wholeFirstDone: the caller has run the first
    // pass over the whole input (where firstPassIsWhole).
    void runBelowTop(bool wholeFirstDone = false, bool topJoined = false) const {
        const MixedRadixLevel& top = plan.levels[0];
        const Index total = static_cast<Index>(top.radix) * top.legLength;
        if (plan.deepest == 0) {
            first(0, 0, 1, plan.blockOffsets);
        } else {
            bool firstDone = wholeFirstDone;
            int last = plan.deepest;
            if (!firstDone && firstFused()) {
                firstDone = true;
                last = plan.deepest - 1;
            }
            if (last >= 1) {
                if (total <= MIXED_RADIX_LOOP_LIMIT) {
                    levelLoop(topJoined ? 2 : 1, 0, 0, firstDone, last);
                } else {
                    if (!firstDone) firstDone = firstWhole();
                    if (firstDone && top.legLength <= MIXED_RADIX_LOOP_LIMIT && total <= kLevelsAcrossLimit) {
                        const SinkSplit inPlace{re, im};
                        for (int i = last; i >= 1; --i)
                            level(i, 0, plan.levels[i].blockCount * top.radix, inPlace);
                        return;
                    }
                    for (int k = 0; k < top.radix; ++k)
                        recurse(1, k, static_cast<Index>(k) * top.legLength, firstDone, last);
                }
            }
        }
    }
};

// Runs a factor plan of L points from the loader to the sink; work holds the
// pass buffer (2 L floats) and at least V::width floats more (every work area
// of a factor plan has 64 bytes or more beyond its pass buffer).
template <bool Inv, class V, class Ld, class Sink>
void runFactorPlan(const FactorView& plan, const Ld& ld, const Sink& out, float* work) {
    const Index L = static_cast<Index>(plan.levels[0].radix) * plan.levels[0].legLength;
    const FactorDriver<Inv, V, Ld, Sink> driver{plan, ld, work, work + L, true};
    driver.run(out);
}

}  // namespace anylen
}  // namespace FPS_VARIANT
}  // namespace fps
