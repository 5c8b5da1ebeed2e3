// The any-length DFT engine of the avx512 variant: the engine over sixteen-lane
// vectors with the AVX-512 plan rules.
// Every translation unit of the variant's engine (anylen_avx512.cpp and the
// parts in ../parts/) starts with this.
#pragma once
#if defined(__GNUC__) && !defined(__clang__)
// GCC's 512-bit intrinsic headers start some results from an undefined vector.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "anylen/anylen_rules.h"

namespace fps::avx512 {
using AnyLenRuleParams = anylen::Avx512RuleParams;
}

#include "anylen/anylen_wide.h"
