// The mixed-radix pass kernels of a 512-bit variant (mixed_radix_kernels.h):
// each entry is the twiddle-pass or first-pass frame of anylen_pass_kernels.h
// with one butterfly and direction, at the variant's vector width.  Included by
// the variant's translation unit, with VecT naming its vector type.
#pragma once
#include <cstdint>

#include "anylen/anylen_pass_kernels.h"
#include "anylen/mixed_radix_kernels.h"

namespace fps {
namespace FPS_VARIANT {
namespace anylen {

// Wraps the shared twiddle-pass and first-pass frames in plain functions, one per radix or factor
// and direction, whose names end in the variant. The macros at the end generate those functions in
// namespace fps; each forwards to a template here, which reinterprets the complex pointers as
// interleaved floats, describes the table layout and calls the frame with VecT. Fixed radices get
// compile-time butterflies, while the generic entries take the radix or factor at run time and
// handle a single group. No state is kept between calls.
inline const float* floats(const Complex32f* p) { return reinterpret_cast<const float*>(p); }
inline float* floats(Complex32f* p) { return reinterpret_cast<float*>(p); }

// Works in place, since the frame loads all legs of a block of columns before storing any. A zero
// n or group count leaves dst untouched.
template <int R, bool Inv>
void twiddleKernel(const Complex32f* src, Complex32f* dst, std::uint32_t n, std::uint32_t groups,
                   const Complex32f* twiddles) {
    // A radix-2 level is only ever the outermost one, of a single group: its
    // kernel transforms exactly one group.
    const Index g = R == 2 ? 1 : static_cast<Index>(groups);
    // The block count rounds up, so n = 20 gives (20 + 7) / 8 = 3 blocks and the table must hold
    // 24 columns. On sixteen lanes the last step starts at column 16: lanes for columns 16 to 23
    // are read, those from 24 on are zeroed.
    const BlockedTwiddles tw{floats(twiddles), R, (static_cast<Index>(n) + kTwiddleBlock - 1) / kTwiddleBlock};
    twiddleFrame<Inv, VecT>(FixedRadix<R>{}, tw, floats(src), floats(dst), n, g);
}

// An unsupported radix returns silently with dst unwritten, so the caller has to choose r
// beforehand.
template <bool Inv>
void twiddleKernelGeneric(const Complex32f* src, Complex32f* dst, int r, int n, const Complex32f* table,
                          const Complex32f* twiddles) {
    // The run-time butterfly pairs legs j and r-j: odd radices only, up to its
    // largest.
    if (r < 1 || r % 2 == 0 || r > OddRadix::kMax) return;
    // Here twiddles are stored by column, not in blocks of 8: with r = 17, leg 3 of column 2 is at
    // 17 * 2 + 3 = 37.
    const ColumnTwiddles tw{floats(twiddles), r, n};
    // The frame's stack arrays hold OddRadix::kMax vectors, which is why r is bounded above before
    // this call.
    twiddleFrame<Inv, VecT>(OddRadix{r, floats(table)}, tw, floats(src), floats(dst), n, 1);
}

// Not usable in place: with F = 2, m = 32, s = 1 and one group, the first sixteen lanes write
// values 0 to 31 while inputs 16 to 31 are still unread.
template <int F, bool Inv>
void firstKernel(const Complex32f* src, std::uint32_t s, Complex32f* dst, std::uint32_t m, std::uint32_t groups,
                 const std::int32_t* perm) {
    // perm is not read for one group with s = 1. Otherwise its contents pick the path: for 4
    // groups, s = 4 and perm 0, 2, 1, 3, input position 1 belongs to group 2, so its outputs start
    // at (2 m + t) F.
    firstFrame<Inv, VecT>(FixedRadix<F>{}, floats(src), s, floats(dst), m, groups, perm);
}

// Unlike the generic twiddle pass, this accepts even factors, because it multiplies by a full DFT
// matrix. Factors above MatrixFactor::kMax are computed one output at a time.
template <bool Inv>
void firstKernelGeneric(const Complex32f* src, int s, Complex32f* dst, int f, int m, const Complex32f* table) {
    // Checked before the table offset is formed, as a negative f would move the pointer in front
    // of the table.
    if (f <= 0) return;
    // The matrix follows the first 2 f complex values of the table: for f = 17 it starts at
    // complex value 34, with entry (q, l) at 17 q + l from there.
    firstGeneric<Inv, VecT>(floats(src), s, floats(dst), f, m, floats(table + 2 * static_cast<Index>(f)));
}

}  // namespace anylen
}  // namespace FPS_VARIANT

// Operands of ## are not macro-expanded, so names go through FPS_KERNEL_NAME, which expands its
// arguments first. Kind mixedRadixInvTwiddle with 5 gives mixedRadixInvTwiddle5_ plus the variant.
#define FPS_PASTE3_(a, b, c) a##b##_##c
#define FPS_KERNEL_NAME(kind, n, v) FPS_PASTE3_(kind, n, v)
// The functions sit outside the variant's namespace, so only the suffix keeps two variants'
// symbols apart.
#define FPS_DEFINE_MIXED_RADIX_TWIDDLE(r, v)                                                                  \
    void FPS_KERNEL_NAME(mixedRadixInvTwiddle, r, v)(const Complex32f* src, Complex32f* dst, std::uint32_t n,  \
                                                     std::uint32_t g, const Complex32f* tw) {                  \
        FPS_VARIANT::anylen::twiddleKernel<r, true>(src, dst, n, g, tw);                                       \
    }                                                                                                         \
    void FPS_KERNEL_NAME(mixedRadixFwdTwiddle, r, v)(const Complex32f* src, Complex32f* dst, std::uint32_t n,  \
                                                     std::uint32_t g, const Complex32f* tw) {                  \
        FPS_VARIANT::anylen::twiddleKernel<r, false>(src, dst, n, g, tw);                                      \
    }
#define FPS_DEFINE_MIXED_RADIX_FIRST(f, v)                                                                       \
    void FPS_KERNEL_NAME(mixedRadixInvFirst, f, v)(const Complex32f* src, std::uint32_t s, Complex32f* dst,        \
                                                   std::uint32_t m, std::uint32_t g, const std::int32_t* perm) {   \
        FPS_VARIANT::anylen::firstKernel<f, true>(src, s, dst, m, g, perm);                                        \
    }                                                                                                            \
    void FPS_KERNEL_NAME(mixedRadixFwdFirst, f, v)(const Complex32f* src, std::uint32_t s, Complex32f* dst,        \
                                                   std::uint32_t m, std::uint32_t g, const std::int32_t* perm) {   \
        FPS_VARIANT::anylen::firstKernel<f, false>(src, s, dst, m, g, perm);                                       \
    }
// The generic entries take signed counts and ignore their last pointer argument.
#define FPS_DEFINE_MIXED_RADIX_KERNELS(v)                                                                        \
    FPS_MIXED_RADIX_TWIDDLE_RADICES(FPS_DEFINE_MIXED_RADIX_TWIDDLE, v)                                           \
    FPS_MIXED_RADIX_FIRST_FACTORS(FPS_DEFINE_MIXED_RADIX_FIRST, v)                                               \
    void FPS_KERNEL_NAME(mixedRadixInvTwiddle, Generic, v)(const Complex32f* src, Complex32f* dst, int r, int n,  \
                                                           const Complex32f* table, const Complex32f* tw, void*) { \
        FPS_VARIANT::anylen::twiddleKernelGeneric<true>(src, dst, r, n, table, tw);                              \
    }                                                                                                            \
    void FPS_KERNEL_NAME(mixedRadixFwdTwiddle, Generic, v)(const Complex32f* src, Complex32f* dst, int r, int n,  \
                                                           const Complex32f* table, const Complex32f* tw, void*) { \
        FPS_VARIANT::anylen::twiddleKernelGeneric<false>(src, dst, r, n, table, tw);                             \
    }                                                                                                            \
    void FPS_KERNEL_NAME(mixedRadixInvFirst, Generic, v)(const Complex32f* src, int s, Complex32f* dst, int f,    \
                                                         int m, const Complex32f* table, void*) {                \
        FPS_VARIANT::anylen::firstKernelGeneric<true>(src, s, dst, f, m, table);                                 \
    }                                                                                                            \
    void FPS_KERNEL_NAME(mixedRadixFwdFirst, Generic, v)(const Complex32f* src, int s, Complex32f* dst, int f,    \
                                                         int m, const Complex32f* table, void*) {                \
        FPS_VARIANT::anylen::firstKernelGeneric<false>(src, s, dst, f, m, table);                                \
    }

// FPS_VARIANT and VecT must be defined by this point. The definitions are not inline, so each
// variant belongs in one translation unit.
FPS_DEFINE_MIXED_RADIX_KERNELS(FPS_VARIANT)

#undef FPS_DEFINE_MIXED_RADIX_KERNELS
#undef FPS_DEFINE_MIXED_RADIX_FIRST
#undef FPS_DEFINE_MIXED_RADIX_TWIDDLE
#undef FPS_KERNEL_NAME
#undef FPS_PASTE3_

}  // namespace fps
