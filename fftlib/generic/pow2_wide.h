// The power-of-two real-FFT plan of a wide variant: size query, initialiser
// and the six compute entries (forward and inverse for the Perm, Packed and
// HalfSpectrum layouts), written once over the variant's rules:
//
//   Rules::Vec              the variant's widest vector type
//   Rules::headerOnlyOrder  up to this real order the plan is its header alone
//   Rules::codeletOrder     up to this order the half-length complex FFT is a
//                           straight-line codelet (no work buffer)
//   Rules::radixOrder       up to this order it is the radix kernel, above it
//                           the cache-blocked recursion
//   Rules::sizedRadixOrder  (optional, default radixOrder) up to this order
//                           the size query reports the radix kernel's tables
//                           and work area; between radixOrder and it the
//                           recursion runs in less than reported
//   Rules::twoLevelFrom     from this order on the real passes use two-level
//                           twiddle tables
//   Rules::sizedTwoLevelFrom (optional, default twoLevelFrom) from this order
//                           on the size query counts two-level real twiddle
//                           tables, below it plain ones (the plan may build
//                           the smaller two-level tables from a lower order
//                           than it reports them: it uses less memory then)
//   Rules::highestOrder     the highest order the plan builds
//   Rules::sineTable(m, p)  the variant's sine-table builder (orders 11 and up)
//   Rules::LargeVec         (optional, default Vec) the vector type of the
//                           cache-blocked recursion: its leaves, column passes,
//                           leaf layout and level twiddle groups
//   Rules::largeVecFromOrder (optional, default radixOrder + 1) from this real
//                           order on the radix kernel and its twiddle layout
//                           also run on LargeVec
//
// Plan: the 144-byte header at the plan memory's first 64-byte boundary, then
// the tables, each starting at the 64-byte boundary after the one before:
//   orders up to codeletOrder: forward and inverse real twiddles;
//   up to radixOrder: bit-reversal table, radix twiddle layout, real twiddles;
//   above: the recursion's index tables, leaf layout and level twiddles, then
//   the real twiddles.
// Included by one translation unit of the variant, inside no namespace; it
// defines that variant's entries declared in core/wide_plans.h.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/byte_memory.h"
#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/wide_plans.h"
#include "generic/fft_rfft.h"
#include "generic/pow2_entries.h"
#include "generic/real_pass_in_registers.h"
#include "generic/real_prepass_folded.h"
#include "generic/vecf_avx2.h"
#include "generic/vecf_sse.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

#include "generic/pow2_wide_plan.h"
#include "generic/pow2_wide_paths.h"
#include "generic/pow2_wide_forward.h"
#include "generic/pow2_wide_inverse.h"
#include "generic/pow2_wide_entries.h"
#include "generic/pow2_wide_describe.h"
