// The parts of a variant's any-length engine that compile in translation
// units of their own, so that the engine compiles in parallel: the pass
// families of the factor plans (anylen_passes.h) and the prime-factor passes,
// plain and permuting (anylen_prime.h), and the direct DFTs (anylen_direct.h).
// Each file in parts/ defines some of them and is compiled once per variant,
// after the variant's header; the variant's other translation units see them
// declared here and do not compile them again.
#pragma once
#include <cstdint>

#include "anylen/anylen_direct.h"
#include "anylen/anylen_passes.h"
#include "anylen/anylen_prime.h"

// The prime-factor passes of radix object R and direction Inv, declared
// (how: extern template) or defined (how: template).
#define FPS_ANYLEN_PRIME_PASS(how, Inv, R) \
    how void primePass<Inv, VecT, R>(const R&, const float*, float*, Index, int, const float*);
#define FPS_ANYLEN_PRIME_PERMUTING_PASSES(how, Inv, R)                                                    \
    how void primePermutingPass<Inv, VecT, R>(const R&, const float*, Index, float*, int, int,            \
                                              const std::int32_t*);                                      \
    how void primePermutingPassContiguous<Inv, VecT, R>(const R&, const float*, Index, float*, int,        \
                                                        const std::int32_t*);
// Every radix object of the prime-factor passes (withPrime).
#define FPS_ANYLEN_PRIME_RADICES(X, how, Inv)                                                  \
    X(how, Inv, FixedRadix<3>) X(how, Inv, FixedRadix<5>) X(how, Inv, FixedRadix<7>)           \
    X(how, Inv, FixedRadix<11>) X(how, Inv, FixedRadix<13>) X(how, Inv, OddRadix)

namespace fps {
namespace FPS_VARIANT {
namespace anylen {

// parts/first_fwd.cpp, first_inv.cpp, first_inv_split.cpp
extern template struct FirstPasses<false, VecT, LoadComplex>;
extern template struct FirstPasses<true, VecT, LoadComplex>;
extern template struct FirstPasses<true, VecT, LoadSplit>;

// parts/twiddle_fwd.cpp, twiddle_inv.cpp, twiddle_out.cpp
extern template struct TwiddlePasses<false, VecT, SinkSplit>;
extern template struct TwiddlePasses<true, VecT, SinkSplit>;
extern template struct TwiddlePasses<false, VecT, SinkComplex>;
extern template struct TwiddlePasses<true, VecT, SinkComplex>;

// parts/prime.cpp
FPS_ANYLEN_PRIME_RADICES(FPS_ANYLEN_PRIME_PASS, extern template, false)
FPS_ANYLEN_PRIME_RADICES(FPS_ANYLEN_PRIME_PASS, extern template, true)
FPS_ANYLEN_PRIME_RADICES(FPS_ANYLEN_PRIME_PERMUTING_PASSES, extern template, false)
FPS_ANYLEN_PRIME_RADICES(FPS_ANYLEN_PRIME_PERMUTING_PASSES, extern template, true)

// parts/direct.cpp
extern template struct DirectDft<false>;
extern template struct DirectDft<true>;

}  // namespace anylen
}  // namespace FPS_VARIANT
}  // namespace fps
