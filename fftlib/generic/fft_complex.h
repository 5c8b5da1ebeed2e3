// Complex FFT kernels of the power-of-two real FFT, written once over a vector
// type V (V::width lanes of float) and the direction.
//
// Working layout ("split blocks"): the array is cut into blocks of W = V::width
// complex values; a block holds its W real parts, then its W imaginary parts,
// and occupies the same 2W floats as the W interleaved values it replaces.  So
// element e lives at float offset 2e in either layout, and a stage can turn
// split blocks back into interleaved values in place.
//
// The transforms are decimation-in-time FFTs on bit-reversed input.  A first
// pass computes DFTs of L = 2^firstPassLog(c, W) points with the lanes running
// over W different sub-sequences (so it needs no twiddles and no shuffles
// inside a transform), then transposes them into split blocks.  Then radix-4
// and radix-8 stages follow the schedule of the twiddle layout; the lanes
// carry W consecutive positions, so a twiddle multiplication is whole-vector
// arithmetic.  The last stage writes interleaved output in natural order.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/fft_codelets.h"
#include "generic/fft_tables.h"

#include "generic/cfft_basics.h"
#include "generic/cfft_first_pass_steps.h"
#include "generic/cfft_first_pass_gather.h"
#include "generic/cfft_span16_steps.h"
#include "generic/cfft_span16_pass.h"
#include "generic/cfft_radix_stages.h"
#include "generic/cfft_small.h"
#include "generic/cfft_stage_runs.h"
#include "generic/cfft_kernels.h"
#include "generic/cfft_convolve.h"
