// The power-of-two real FFT: plan layout, sizes, plan construction and the
// forward (real to Perm) and inverse (Perm to real) transforms, written once
// over a vector type V and a narrower vector type VN (used for complex orders
// the wide kernels do not cover).
//
// A real transform of N = 2^m points is a complex FFT of M = N/2 points over
// the even and odd samples taken as real and imaginary parts, plus a real
// post-pass (forward) or pre-pass (inverse).  Lengths up to 16 use
// straight-line codelets; lengths 32 and 64 keep no complex-FFT tables in the
// plan and use tables built into the code.
//
// Plan layout (one block in caller memory, 64-byte aligned): a 144-byte header
// followed by the tables.  The first table starts right after the header,
// every later one at the next multiple of 64.
//   m 0..4:   no tables
//   m 5..6:   forward and inverse real twiddles
//   m 7..18:  bit-reversal table, radix twiddle layout, real twiddles
//   m 19..29: tiled bit-reversal tables (or the plain table for m = 19), the
//             leaf radix layout, the level twiddle tables (deepest first),
//             real twiddles
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/scalar_sqrt.h"
#include "core/vtrig.h"
#include "generic/fft_codelets.h"
#include "generic/fft_complex.h"
#include "generic/fft_large.h"
#include "generic/fft_tables.h"

#include "generic/rfft_setup.h"
#include "generic/rfft_small.h"
#include "generic/rfft_pass_steps.h"
#include "generic/rfft_forward_post.h"
#include "generic/rfft_inverse_pre.h"
#include "generic/rfft_transforms.h"
#include "generic/pow2_describe.h"
