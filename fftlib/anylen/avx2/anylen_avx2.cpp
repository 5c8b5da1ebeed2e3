// The entries of the avx2 variant's any-length DFT engine; its pass families
// and prime-factor passes compile apart (anylen_parts.h).
#include "anylen/avx2/anylen_avx2.h"
#include "anylen/anylen_entries.h"
