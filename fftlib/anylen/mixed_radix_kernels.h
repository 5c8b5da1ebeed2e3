// The mixed-radix pass kernels of the 512-bit any-length engines (AVX-512 and
// APX), one function per kernel, over interleaved complex values.  What they
// compute is described with the frames in anylen_pass_kernels.h; in short:
//
// mixedRadix{Inv,Fwd}Twiddle<r>_<variant>(src, dst, subLength n, groups G, twiddles):
//   for g < G, k < n, q < r:
//   dst[g r n + q n + k] = sum_j src[g r n + j n + k] w_j(k)^(+-1) e^(-+2 pi i jq/r),
//   w_j(k) = e^(-2 pi i jk/(r n)) from the blocked table (per 8 columns, r-1
//   runs of 8 values, leg 1 first; the last block is read whole), the inverse
//   multiplying by its conjugate; dst may be src.  The radix-2 kernels
//   transform exactly one group whatever G is.
// mixedRadix{Inv,Fwd}TwiddleGeneric_<variant>(src, dst, radix r, subLength n, table,
//   twiddles, scratch): the same for one group of an odd radix above 16, with
//   w_j(k) at twiddles[r k + j] (column 0 not read) and the radix's roots
//   (cos, -sin)(2 pi j/r) at the start of its table; scratch is not used.
// mixedRadix{Inv,Fwd}First<f>_<variant>(src, stride s, dst, count m, groups G, perm P):
//   for g < G, t < m, l < f:
//   dst[(g m + t) f + l] = sum_q src[P[g] + (t + q m) s] e^(-+2 pi i ql/f);
//   with G = 1 and s = 1, P is not read (its entry is taken as 0); dst must
//   not overlap src.
// mixedRadix{Inv,Fwd}FirstGeneric_<variant>(src, stride s, dst, factor f, count m,
//   table, scratch): the same for one group (offset 0) of any factor, from the
//   f x f DFT matrix that starts 2 f values into the factor's table (row q:
//   (cos, -sin)(2 pi ql/f)); scratch is not used.
//
// Zero (or, for the generic kernels, negative) counts write nothing.
#pragma once
#include <cstdint>

namespace fps {

// One complex value, real part first.
struct Complex32f {
    float re;
    float im;
};

using MixedRadixTwiddleKernel = void(const Complex32f* src, Complex32f* dst, std::uint32_t subLength,
                                     std::uint32_t groups, const Complex32f* twiddles);
using MixedRadixTwiddleGenericKernel = void(const Complex32f* src, Complex32f* dst, int radix, int subLength,
                                            const Complex32f* table, const Complex32f* twiddles, void* scratch);
using MixedRadixFirstKernel = void(const Complex32f* src, std::uint32_t stride, Complex32f* dst, std::uint32_t count,
                                   std::uint32_t groups, const std::int32_t* perm);
using MixedRadixFirstGenericKernel = void(const Complex32f* src, int stride, Complex32f* dst, int factor, int count,
                                          const Complex32f* table, void* scratch);

// The radices with a twiddle pass of their own and the factors with a first
// pass of their own: X(n, variant) for each.
#define FPS_MIXED_RADIX_TWIDDLE_RADICES(X, v) \
    X(2, v) X(3, v) X(4, v) X(5, v) X(6, v) X(7, v) X(8, v) X(9, v) X(10, v) X(11, v) X(12, v) X(13, v) X(14, v) \
        X(15, v) X(16, v)
#define FPS_MIXED_RADIX_FIRST_FACTORS(X, v) \
    X(3, v) X(5, v) X(6, v) X(7, v) X(8, v) X(9, v) X(11, v) X(12, v) X(13, v) X(14, v) X(16, v)

#define FPS_DECLARE_MIXED_RADIX_TWIDDLE(r, v) \
    MixedRadixTwiddleKernel mixedRadixInvTwiddle##r##_##v, mixedRadixFwdTwiddle##r##_##v;
#define FPS_DECLARE_MIXED_RADIX_FIRST(f, v) \
    MixedRadixFirstKernel mixedRadixInvFirst##f##_##v, mixedRadixFwdFirst##f##_##v;
#define FPS_DECLARE_MIXED_RADIX_KERNELS(v)                                                          \
    FPS_MIXED_RADIX_TWIDDLE_RADICES(FPS_DECLARE_MIXED_RADIX_TWIDDLE, v)                             \
    FPS_MIXED_RADIX_FIRST_FACTORS(FPS_DECLARE_MIXED_RADIX_FIRST, v)                                 \
    MixedRadixTwiddleGenericKernel mixedRadixInvTwiddleGeneric_##v, mixedRadixFwdTwiddleGeneric_##v; \
    MixedRadixFirstGenericKernel mixedRadixInvFirstGeneric_##v, mixedRadixFwdFirstGeneric_##v;

FPS_DECLARE_MIXED_RADIX_KERNELS(avx512)
FPS_DECLARE_MIXED_RADIX_KERNELS(apx)

}  // namespace fps
