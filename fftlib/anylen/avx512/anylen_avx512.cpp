// The entries of the avx512 variant's any-length DFT engine and its mixed-radix
// pass functions; its pass families and prime-factor passes compile apart
// (anylen_parts.h).
#include "anylen/avx512/anylen_avx512.h"
#include "anylen/anylen_entries.h"
#include "anylen/anylen_kernel_entries.h"
