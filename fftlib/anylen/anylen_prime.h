// The real-data prime-factor passes of the any-length engine: the transform of
// an odd real length n = p(0) ... p(D) f whose factor plan holds only odd
// primes, kept in the odd-length Perm layout throughout, written once over the
// vector type V and the direction.
//
// A block of L = p M floats (M odd) is on its joined side the Perm spectrum Y
// of a real sequence of length L (Y_0, then Re Y_k, Im Y_k for
// k = 1 .. (L-1)/2) and on its split side p sub-blocks of M floats, sub-block
// j the Perm spectrum A_j of the samples p m + j.
//  - forward pass:  Y[q M + d] = sum_j w_j(d) A_j[d] e^(-2 pi i qj/p),
//  - inverse pass:  A_j[d] = conj(w_j(d)) sum_q Y[q M + d] e^(+2 pi i qj/p),
// with w_j(d) = e^(-2 pi i jd/L); the bins above the middle are the conjugates
// of their mirrors, so index d of a pass is one complex butterfly of radix p
// whose upper outputs (forward) or inputs (inverse) are stored or read
// conjugated at the mirrored positions q M - d; index 0 is a real DFT.
// The permuting passes of the last prime f compute real DFTs of f samples:
// sample r of sub-block i of block j of the deepest level lies at
// offsets[j] + step (i + d r) of the sample side (d sub-blocks per block), its
// spectrum at (j d + i) f of the spectrum side.  The forward transform runs
// the permuting pass first and then the levels from the deepest up to 0; the
// inverse runs the levels from 0 down and the permuting pass last.
//
// Twiddle table of a level of radix p and leg length M, h = (M-1)/2: the
// real parts of w_j(d) at (j-1) h + d-1 and the imaginary parts at
// (p-1) h + (j-1) h + d-1, for j = 1 .. p-1 and d = 1 .. h.  A prime without a
// compile-time butterfly reads its roots (cos, -sin)(2 pi g/p), g < p, from
// its radix table.
//
// Every lane runs the same operations (fused multiply-adds throughout), so
// the results do not depend on the vector width.
#pragma once
#include <cstdint>
#include <utility>

#include "anylen/anylen_passes.h"

namespace fps {
namespace FPS_VARIANT {
namespace anylen {

// ---- radices ------------------------------------------------------------------

// Calls body(radix) with the radix object of p.
template <class Body>
FPS_ANYLEN_INLINE void withPrime(int p, const float* roots, Body&& body) {
    switch (p) {
        case 3: body(FixedRadix<3>{}); break;
        case 5: body(FixedRadix<5>{}); break;
        case 7: body(FixedRadix<7>{}); break;
        case 11: body(FixedRadix<11>{}); break;
        case 13: body(FixedRadix<13>{}); break;
        default: body(OddRadix{p, roots}); break;
    }
}

// ---- small real DFTs ----------------------------------------------------------------

// The two root-weighted sums of a real DFT of odd length p at output q:
// a = first + sum_k cos(2 pi q k / p) c[k], b = sum_k sin(2 pi q k / p) d[k], k = 1..h.
template <class T, class R>
FPS_ANYLEN_INLINE void rootSums(const R& rad, int q, T first, const T* c, const T* d, T& a, T& b) {
    const int p = rad.radix(), h = (p - 1) / 2;
    a = first;
    b = T(0.0f);
    int g = 0;
#pragma GCC unroll 16
    for (int k = 1; k <= h; ++k) {
        g += q;
        if (g >= p) g -= p;
        float cs, sn;
        rad.root(g, cs, sn);
        a = T::mulAdd(T(cs), c[k], a);
        b = T::mulAdd(T(sn), d[k], b);
    }
}

// y = the forward DFT of the p real values x, in Perm order (Y_0, Re Y_1,
// Im Y_1, ...).
template <class T, class R>
FPS_ANYLEN_INLINE void realDftFwd(const R& rad, const T* x, T* y) {
    const int p = rad.radix(), h = (p - 1) / 2;
    T s[R::kMax / 2 + 1], t[R::kMax / 2 + 1];
    T y0 = x[0];
#pragma GCC unroll 16
    for (int k = 1; k <= h; ++k) {
        s[k] = x[k] + x[p - k];
        t[k] = x[k] - x[p - k];
        y0 = y0 + s[k];
    }
    y[0] = y0;
#pragma GCC unroll 16
    for (int q = 1; q <= h; ++q) {
        T a, b;
        rootSums(rad, q, x[0], s, t, a, b);
        y[2 * q - 1] = a;
        y[2 * q] = -b;
    }
}

// x = the unscaled inverse DFT of the Perm spectrum y of p values.
template <class T, class R>
FPS_ANYLEN_INLINE void realDftInv(const R& rad, const T* y, T* x) {
    const int p = rad.radix(), h = (p - 1) / 2;
    T a[R::kMax / 2 + 1], b[R::kMax / 2 + 1];
    T sum = T(0.0f);
#pragma GCC unroll 16
    for (int k = 1; k <= h; ++k) {
        a[k] = y[2 * k - 1] + y[2 * k - 1];
        b[k] = y[2 * k] + y[2 * k];
        sum = sum + a[k];
    }
    x[0] = y[0] + sum;
#pragma GCC unroll 16
    for (int j = 1; j <= h; ++j) {
        T u, v;
        rootSums(rad, j, y[0], a, b, u, v);
        x[j] = u - v;
        x[p - j] = u + v;
    }
}

// ---- complex values of a Perm spectrum -------------------------------------------

// T::width consecutive complex values from p (real part first).
template <class T>
FPS_ANYLEN_INLINE void loadComplexRun(const float* p, T& re, T& im) {
    if constexpr (T::width == 1) {
        re = T(p[0]);
        im = T(p[1]);
    } else {
        T::deinterleave(T::load(p), T::load(p + T::width), re, im);
    }
}

template <class T>
FPS_ANYLEN_INLINE void storeComplexRun(float* p, T re, T im) {
    if constexpr (T::width == 1) {
        p[0] = re.v;
        p[1] = im.v;
    } else {
        T a, b;
        T::interleave(re, im, a, b);
        a.store(p);
        b.store(p + T::width);
    }
}

// The conjugates of the run at p, lane l holding the value at the run's end
// minus l.
template <class T>
FPS_ANYLEN_INLINE void loadMirrored(const float* p, T& re, T& im) {
    loadComplexRun(p, re, im);
    if constexpr (T::width > 1) {
        re = T::reverse(re);
        im = T::reverse(im);
    }
    im = -im;
}

template <class T>
FPS_ANYLEN_INLINE void storeMirrored(float* p, T re, T im) {
    if constexpr (T::width > 1) {
        re = T::reverse(re);
        im = T::reverse(im);
    }
    storeComplexRun(p, re, -im);
}

// ---- ordinary passes ------------------------------------------------------------

// Indices d .. d + T::width - 1 (all within 1 .. h) of one block.
template <bool Inv, class T, class R>
FPS_ANYLEN_INLINE void primeIndices(const R& rad, const float* s, float* o, Index M, Index h, Index d,
                                    const float* tw) {
    const int p = rad.radix(), ph = (p - 1) / 2;
    constexpr int W = T::width;
    const float* twIm = tw + (p - 1) * h;
    T re[R::kMax], im[R::kMax];
    if constexpr (!Inv) {
        loadComplexRun(s + 2 * d - 1, re[0], im[0]);
#pragma GCC unroll 16
        for (int j = 1; j < p; ++j) {
            loadComplexRun(s + j * M + 2 * d - 1, re[j], im[j]);
            const Index t = (j - 1) * h + d - 1;
            applyTwiddle<false>(re[j], im[j], T::load(tw + t), T::load(twIm + t));
        }
        rad.template butterfly<false>(re, im);
#pragma GCC unroll 16
        for (int q = 0; q <= ph; ++q) storeComplexRun(o + 2 * (q * M + d) - 1, re[q], im[q]);
#pragma GCC unroll 16
        for (int q = 1; q <= ph; ++q) storeMirrored(o + 2 * (q * M - d - W + 1) - 1, re[p - q], im[p - q]);
    } else {
#pragma GCC unroll 16
        for (int q = 0; q <= ph; ++q) loadComplexRun(s + 2 * (q * M + d) - 1, re[q], im[q]);
#pragma GCC unroll 16
        for (int q = ph + 1; q < p; ++q) loadMirrored(s + 2 * ((p - q) * M - d - W + 1) - 1, re[q], im[q]);
        rad.template butterfly<true>(re, im);
        storeComplexRun(o + 2 * d - 1, re[0], im[0]);
#pragma GCC unroll 16
        for (int j = 1; j < p; ++j) {
            const Index t = (j - 1) * h + d - 1;
            applyTwiddle<true>(re[j], im[j], T::load(tw + t), T::load(twIm + t));
            storeComplexRun(o + j * M + 2 * d - 1, re[j], im[j]);
        }
    }
}

// Index 0 of one block: a real DFT of the sub-blocks' first values
// (forward), or its inverse from bins 0, M, 2M, ... (inverse).
template <bool Inv, class R>
FPS_ANYLEN_INLINE void primeIndexZero(const R& rad, const float* s, float* o, Index M) {
    const int p = rad.radix(), ph = (p - 1) / 2;
    Lane1 x[R::kMax], y[R::kMax];
    if constexpr (!Inv) {
        x[0] = Lane1(s[0]);
        for (int j = 1; j < p; ++j) x[j] = Lane1(s[j * M]);
        realDftFwd(rad, x, y);
        o[0] = y[0].v;
        for (int q = 1; q <= ph; ++q) {
            o[2 * q * M - 1] = y[2 * q - 1].v;
            o[2 * q * M] = y[2 * q].v;
        }
    } else {
        y[0] = Lane1(s[0]);
        for (int q = 1; q <= ph; ++q) {
            y[2 * q - 1] = Lane1(s[2 * q * M - 1]);
            y[2 * q] = Lane1(s[2 * q * M]);
        }
        realDftInv(rad, y, x);
        for (int j = 0; j < p; ++j) o[j * M] = x[j].v;
    }
}

// The ordinary pass of radix p over `blocks` consecutive blocks of p M floats
// from src to dst (distinct buffers).
template <bool Inv, class V, class R>
void primePass(const R& rad, const float* src, float* dst, Index M, int blocks, const float* tw) {
    constexpr int W = V::width;
    const Index L = rad.radix() * M, h = (M - 1) / 2;
    for (int b = 0; b < blocks; ++b) {
        const float* s = src + b * L;
        float* o = dst + b * L;
        primeIndexZero<Inv>(rad, s, o, M);
        Index d = 1;
        for (; d + W - 1 <= h; d += W) primeIndices<Inv, V>(rad, s, o, M, h, d, tw);
        for (; d <= h; ++d) primeIndices<Inv, Lane1>(rad, s, o, M, h, d, tw);
    }
}

// ---- permuting passes --------------------------------------------------------------

// The real DFTs of the permuting pass: forward reads the samples and writes
// the spectra, inverse reads the spectra and writes the samples.  Instance
// u = j d + i (block j, sub-block i) has its samples at
// offsets[j] + step (i + d r) and its spectrum at u f; V::width instances run
// side by side.
template <bool Inv, class V, class R>
void primePermutingPass(const R& rad, const float* src, Index step, float* dst, int d, int blocks,
                        const std::int32_t* offsets) {
    constexpr int W = V::width;
    const int f = rad.radix();
    const Index total = static_cast<Index>(blocks) * d, legs = static_cast<Index>(d) * step;
    int j = 0, i = 0;
    for (Index u = 0; u < total; u += W) {
        const int lanes = total - u < W ? static_cast<int>(total - u) : W;
        Index at[W];
        for (int l = 0; l < lanes; ++l) {
            at[l] = offsets[j] + step * i;
            if (++i == d) {
                i = 0;
                ++j;
            }
        }
        alignas(64) float tx[R::kMax][W], ty[R::kMax][W];
        V x[R::kMax], y[R::kMax];
        if constexpr (!Inv) {
            for (int r = 0; r < f; ++r) {
                for (int l = 0; l < lanes; ++l) tx[r][l] = src[at[l] + legs * r];
                for (int l = lanes; l < W; ++l) tx[r][l] = 0.0f;
                x[r] = V::load(tx[r]);
            }
            realDftFwd(rad, x, y);
            for (int q = 0; q < f; ++q) y[q].store(ty[q]);
            float* o = dst + u * f;
            for (int l = 0; l < lanes; ++l)
                for (int q = 0; q < f; ++q) o[l * f + q] = ty[q][l];
        } else {
            const float* s = src + u * f;
            for (int q = 0; q < f; ++q) {
                for (int l = 0; l < lanes; ++l) ty[q][l] = s[l * f + q];
                for (int l = lanes; l < W; ++l) ty[q][l] = 0.0f;
                y[q] = V::load(ty[q]);
            }
            realDftInv(rad, y, x);
            for (int r = 0; r < f; ++r) x[r].store(tx[r]);
            for (int l = 0; l < lanes; ++l)
                for (int r = 0; r < f; ++r) dst[at[l] + legs * r] = tx[r][l];
        }
    }
}

// The same when the blocks' offsets are a permutation of 0 .. step-1
// (blocks == step): the instances' first samples are then exactly
// 0 .. d step - 1, so the lanes take consecutive first samples t, and each
// sample row is one vector load or store; instance of t = blockOf[t mod step] d
// + t / step.
template <bool Inv, class V, class R>
void primePermutingPassContiguous(const R& rad, const float* src, Index step, float* dst, int d,
                                  const std::int32_t* offsets) {
    constexpr int W = V::width;
    const int f = rad.radix();
    const Index legs = static_cast<Index>(d) * step;
    std::int32_t blockOf[MIXED_RADIX_LOOP_LIMIT];
    for (Index b = 0; b < step; ++b) blockOf[offsets[b]] = static_cast<std::int32_t>(b);
    for (Index next = 0; next < legs; next += W) {
        // A short last group moves back to end at legs and leaves the
        // instances done already alone.
        const Index t0 = next + W <= legs ? next : legs - W;
        const int first = static_cast<int>(next - t0);
        Index spec[W];
        {
            Index q = t0 / step, r = t0 - q * step;
            for (int l = 0; l < W; ++l) {
                spec[l] = (static_cast<Index>(blockOf[r]) * d + q) * f;
                if (++r == step) {
                    r = 0;
                    ++q;
                }
            }
        }
        alignas(64) float ty[R::kMax][W];
        V x[R::kMax], y[R::kMax];
        if constexpr (!Inv) {
            for (int r = 0; r < f; ++r) x[r] = V::load(src + t0 + legs * r);
            realDftFwd(rad, x, y);
            for (int q = 0; q < f; ++q) y[q].store(ty[q]);
            for (int l = first; l < W; ++l)
                for (int q = 0; q < f; ++q) dst[spec[l] + q] = ty[q][l];
        } else {
            for (int q = 0; q < f; ++q) {
                for (int l = 0; l < W; ++l) ty[q][l] = src[spec[l] + q];
                y[q] = V::load(ty[q]);
            }
            realDftInv(rad, y, x);
            if (first == 0) {
                for (int r = 0; r < f; ++r) x[r].store(dst + t0 + legs * r);
            } else {
                for (int r = 0; r < f; ++r) {
                    x[r].store(ty[r]);
                    for (int l = first; l < W; ++l) dst[t0 + legs * r + l] = ty[r][l];
                }
            }
        }
    }
}

// ---- drivers ---------------------------------------------------------------------

template <bool Inv, class V>
struct PrimeFactorDriver {
    const FactorView& plan;

    void pass(int i, const float* s, float* o, int blocks) const {
        const MixedRadixLevel& lv = plan.levels[i];
        withPrime(lv.radix, lv.radixTable,
                  [&](const auto& rad) { primePass<Inv, V>(rad, s, o, lv.legLength, blocks, lv.twiddles); });
    }

    // The permuting pass of the last prime over `blocks` blocks of d
    // sub-blocks.
    void permute(const float* s, Index step, float* o, int d, int blocks, const std::int32_t* offsets) const {
        const int D = plan.deepest;
        withPrime(plan.levels[D].legLength, plan.levels[D + 1].radixTable, [&](const auto& rad) {
            if (blocks == step && static_cast<Index>(d) * step >= V::width)
                primePermutingPassContiguous<Inv, V>(rad, s, step, o, d, offsets);
            else
                primePermutingPass<Inv, V>(rad, s, step, o, d, blocks, offsets);
        });
    }

    void permuteRun(const float* s, float* o) const {
        const MixedRadixLevel& deep = plan.levels[plan.deepest];
        permute(s, deep.inputStride, o, deep.radix, deep.blockCount, plan.blockOffsets);
    }

    Index blockLength(int i) const { return static_cast<Index>(plan.levels[i].radix) * plan.levels[i].legLength; }

    // ---- inverse: spectrum src (may be overwritten below the top) to samples
    // at dst (sample stride inputStride(depth)).
    void inverseNode(float* src, float* dst, int depth, float* work) const {
        const MixedRadixLevel& lv = plan.levels[depth];
        const int D = plan.deepest;
        const Index L = blockLength(depth);
        if (L > MIXED_RADIX_LOOP_LIMIT || depth == D) {
            pass(depth, src, work, 1);
            if (depth == D) {
                static constexpr std::int32_t zero = 0;
                permute(work, lv.inputStride, dst, lv.radix, 1, &zero);
            } else {
                for (int k = 0; k < lv.radix; ++k)
                    inverseNode(work + k * static_cast<Index>(lv.legLength), dst + k * static_cast<Index>(lv.inputStride),
                                depth + 1, work + L);
            }
            return;
        }
        // Levels depth .. D breadth first, between work and src.
        float* in = src;
        float* out = work;
        for (int i = depth; i <= D; ++i) {
            pass(i, in, out, plan.levels[i].blockCount);
            std::swap(in, out);
        }
        permuteRun(in, dst);
    }

    void inverse(const float* src, float* dst, float* work) const {
        const int D = plan.deepest;
        const Index n = blockLength(0);
        float* A = work;
        float* B = work + n;
        if (n <= MIXED_RADIX_LOOP_LIMIT && D != 0) {
            // Level D writes A: alternate A and X from the parity of D.
            float* X = (src == dst && D % 2 == 1) ? B : dst;
            const float* in = src;
            for (int i = 0; i <= D; ++i) {
                float* out = ((D - i) % 2 == 0) ? A : X;
                pass(i, in, out, plan.levels[i].blockCount);
                in = out;
            }
            permuteRun(A, dst);
            return;
        }
        pass(0, src, A, 1);
        const MixedRadixLevel& top = plan.levels[0];
        if (D == 0) {
            static constexpr std::int32_t zero = 0;
            permute(A, 1, dst, top.radix, 1, &zero);
            return;
        }
        for (int k = 0; k < top.radix; ++k) inverseNode(A + k * static_cast<Index>(top.legLength), dst + k, 1, B);
    }

    // ---- forward: samples at src (stride inputStride(depth)) to the spectrum
    // at dst.
    void forwardNode(const float* src, float* dst, int depth, float* work) const {
        const MixedRadixLevel& lv = plan.levels[depth];
        const int D = plan.deepest;
        const Index L = blockLength(depth);
        if (L > MIXED_RADIX_LOOP_LIMIT || depth == D) {
            if (depth == D) {
                static constexpr std::int32_t zero = 0;
                permute(src, lv.inputStride, work, lv.radix, 1, &zero);
            } else {
                for (int k = 0; k < lv.radix; ++k)
                    forwardNode(src + k * static_cast<Index>(lv.inputStride), work + k * static_cast<Index>(lv.legLength),
                                depth + 1, work + L);
            }
            pass(depth, work, dst, 1);
            return;
        }
        // The permuting pass, then levels D .. depth, ending in dst.
        float* bufs[2] = {dst, work};
        int at = (D - depth) % 2 == 1 ? 0 : 1;
        permuteRun(src, bufs[at]);
        for (int i = D; i >= depth; --i) {
            pass(i, bufs[at], bufs[1 - at], plan.levels[i].blockCount);
            at = 1 - at;
        }
    }

    void forward(const float* src, float* dst, float* work) const {
        const int D = plan.deepest;
        const Index n = blockLength(0);
        float* A = work;
        float* B = work + n;
        if (n <= MIXED_RADIX_LOOP_LIMIT && D != 0) {
            // Level i writes A when i is odd and X when even, level 0 dst.
            float* X = (src == dst && D % 2 == 1) ? B : dst;
            float* first = D % 2 == 1 ? X : A;
            permuteRun(src, first);
            const float* in = first;
            for (int i = D; i >= 0; --i) {
                float* out = i == 0 ? dst : (i % 2 == 1 ? A : X);
                pass(i, in, out, plan.levels[i].blockCount);
                in = out;
            }
            return;
        }
        const MixedRadixLevel& top = plan.levels[0];
        if (D == 0) {
            static constexpr std::int32_t zero = 0;
            permute(src, 1, A, top.radix, 1, &zero);
        } else {
            for (int k = 0; k < top.radix; ++k) forwardNode(src + k, A + k * static_cast<Index>(top.legLength), 1, B);
        }
        pass(0, A, dst, 1);
    }
};

// The forward (Perm out) or inverse (Perm in) transform of an odd real
// length with a prime factor plan; work holds 2 n floats.  src may be dst.
template <bool Inv, class V>
void runPrimeFactorPlan(const FactorView& plan, const float* src, float* dst, float* work) {
    const PrimeFactorDriver<Inv, V> driver{plan};
    if constexpr (Inv)
        driver.inverse(src, dst, work);
    else
        driver.forward(src, dst, work);
}

// Whether offsets[0 .. count-1] is a permutation of 0 .. count-1.
inline bool isOffsetPermutation(const std::int32_t* offsets, Index count) {
    if (count > MIXED_RADIX_LOOP_LIMIT) return false;
    bool seen[MIXED_RADIX_LOOP_LIMIT] = {};
    for (Index b = 0; b < count; ++b) {
        const std::int32_t o = offsets[b];
        if (o < 0 || o >= count || seen[o]) return false;
        seen[o] = true;
    }
    return true;
}

}  // namespace anylen
}  // namespace FPS_VARIANT
}  // namespace fps
