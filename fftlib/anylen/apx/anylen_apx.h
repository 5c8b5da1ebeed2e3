// The any-length DFT engine of the apx variant: the engine over sixteen-lane
// vectors with the APX plan rules, in APX encodings where the compiler has them.
// Every translation unit of the variant's engine (anylen_apx.cpp and the
// parts in ../parts/) starts with this.
#pragma once
#if defined(__GNUC__) && !defined(__clang__)
// GCC's 512-bit intrinsic headers start some results from an undefined vector.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "anylen/anylen_rules.h"

namespace fps::apx {
using AnyLenRuleParams = anylen::ApxRuleParams;
}

#include "anylen/anylen_wide.h"
