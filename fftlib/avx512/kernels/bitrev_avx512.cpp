// Bit-reversal permutations of the AVX-512 variant: the generic set, also
// under this variant's own names (pairs and 4 x 4 tiles).
#include "generic/bitrev_kernels.h"

namespace fps::avx512 {
// The names differ from the generic ones only in the case of one letter, so this forwards and does
// not recurse. For n = 16 the pair table is {4, 8, 0, 12, 0}: indices 2 and 4 swap, and 6 stays.
void bitrevPairsInPlace32f(float* d, std::int64_t n, const std::int32_t* t) { bitRevPairsInPlace32f(d, n, t); }
void bitrevPairsInPlace32fc(void* d, std::int64_t n, const std::int32_t* t) { bitRevPairsInPlace32fc(d, n, t); }
void bitrevPairsCopy32f(const float* s, float* d, std::int64_t n, const std::int32_t* t) { bitRevPairsCopy32f(s, d, n, t); }
void bitrevPairsCopy32fc(const void* s, void* d, std::int64_t n, const std::int32_t* t) { bitRevPairsCopy32fc(s, d, n, t); }
// Tiles are the generic set's blocks, and they take the bit-reversal table, not the pair table.
// For n = 64 the entries read are 0, 16, 8, 24, 4.
void bitrevTilesInPlace32f(float* d, std::int64_t n, const std::int32_t* t) { bitRevBlocksInPlace32f(d, n, t); }
void bitrevTilesCopy32f(const float* s, float* d, std::int64_t n, const std::int32_t* t) { bitRevBlocksCopy32f(s, d, n, t); }
void bitrevTilesInPlace32fc(void* d, std::int64_t n, const std::int32_t* t) { bitRevBlocksInPlace32fc(d, n, t); }
void bitrevTilesCopy32fc(const void* s, void* d, std::int64_t n, const std::int32_t* t) { bitRevBlocksCopy32fc(s, d, n, t); }
void bitrevTilesInPlace64f(double* d, std::int64_t n, const std::int32_t* t) { bitRevBlocksInPlace64f(d, n, t); }
// Source and destination must not overlap; use the in-place form for a single buffer.
void bitrevTilesCopy64f(const double* s, double* d, std::int64_t n, const std::int32_t* t) { bitRevBlocksCopy64f(s, d, n, t); }
void bitrevTilesInPlace64fc(void* d, std::int64_t n, const std::int32_t* t) { bitRevBlocksInPlace64fc(d, n, t); }
void bitrevTilesCopy64fc(const void* s, void* d, std::int64_t n, const std::int32_t* t) { bitRevBlocksCopy64fc(s, d, n, t); }
}  // namespace fps::avx512
