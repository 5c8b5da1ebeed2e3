// Bit-reversal permutations of arrays of n = 2^k elements of 4, 8 or 16 bytes
// (written once in generic/bitrev_kernels.h): element i goes to index
// rev_k(i).  The elements move whole (a complex value keeps its two parts).
//
// Pair routines read a pair table: the pairs (2P, 2Q) for each even P below
// n/2 with P < Q = rev_k(P); a 0; the entries 2P for each even P below n/2,
// other than 0, with rev_k(P) = P; a closing 0.  (n = 4: {0, 0}; n = 8:
// {0, 4, 0}.)  The in-place forms do nothing below n = 4; the copies need no
// table below n = 8.
// Block routines read a bit-reversal table of order k (2^(k-2) entries
// 2 rev_(k-2)(i), then a 0; n/16 + 1 of them are read) and move 4 x 4 tiles;
// n is 8 (fixed moves, no table) or at least 16.
// Nothing is checked; copies need separate, non-overlapping buffers.
#pragma once
#include <cstdint>

namespace fps {

#define FPS_DECLARE_BITREV_KERNELS(v)                                                                      \
    namespace v {                                                                                          \
    void bitRevPairsInPlace32f(float* data, std::int64_t n, const std::int32_t* table);                    \
    void bitRevPairsInPlace32fc(void* data, std::int64_t n, const std::int32_t* table);                    \
    void bitRevPairsCopy32f(const float* src, float* dst, std::int64_t n, const std::int32_t* table);      \
    void bitRevPairsCopy32fc(const void* src, void* dst, std::int64_t n, const std::int32_t* table);       \
    void bitRevBlocksInPlace32f(float* data, std::int64_t n, const std::int32_t* table);                   \
    void bitRevBlocksCopy32f(const float* src, float* dst, std::int64_t n, const std::int32_t* table);     \
    void bitRevBlocksInPlace32fc(void* data, std::int64_t n, const std::int32_t* table);                   \
    void bitRevBlocksCopy32fc(const void* src, void* dst, std::int64_t n, const std::int32_t* table);      \
    void bitRevBlocksInPlace64f(double* data, std::int64_t n, const std::int32_t* table);                  \
    void bitRevBlocksCopy64f(const double* src, double* dst, std::int64_t n, const std::int32_t* table);   \
    void bitRevBlocksInPlace64fc(void* data, std::int64_t n, const std::int32_t* table);                   \
    void bitRevBlocksCopy64fc(const void* src, void* dst, std::int64_t n, const std::int32_t* table);      \
    }

FPS_DECLARE_BITREV_KERNELS(avx512)
FPS_DECLARE_BITREV_KERNELS(apx)
#undef FPS_DECLARE_BITREV_KERNELS

// The AVX-512 variant's names of the same routines (pairs and 4 x 4 tiles).
namespace avx512 {
void bitrevPairsInPlace32f(float* data, std::int64_t n, const std::int32_t* table);
void bitrevPairsInPlace32fc(void* data, std::int64_t n, const std::int32_t* table);
void bitrevPairsCopy32f(const float* src, float* dst, std::int64_t n, const std::int32_t* table);
void bitrevPairsCopy32fc(const void* src, void* dst, std::int64_t n, const std::int32_t* table);
void bitrevTilesInPlace32f(float* data, std::int64_t n, const std::int32_t* table);
void bitrevTilesCopy32f(const float* src, float* dst, std::int64_t n, const std::int32_t* table);
void bitrevTilesInPlace32fc(void* data, std::int64_t n, const std::int32_t* table);
void bitrevTilesCopy32fc(const void* src, void* dst, std::int64_t n, const std::int32_t* table);
void bitrevTilesInPlace64f(double* data, std::int64_t n, const std::int32_t* table);
void bitrevTilesCopy64f(const double* src, double* dst, std::int64_t n, const std::int32_t* table);
void bitrevTilesInPlace64fc(void* data, std::int64_t n, const std::int32_t* table);
void bitrevTilesCopy64fc(const void* src, void* dst, std::int64_t n, const std::int32_t* table);
}  // namespace avx512

}  // namespace fps
