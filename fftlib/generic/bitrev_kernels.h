// Bit-reversal permutations of a variant (declared in core/bitrev_kernels.h),
// written once over the element width: the pair method (groups of four
// elements P, P + 1, n/2 + P, n/2 + P + 1 exchanged with the group of
// rev_k(P)) and the tile method (4 x 4 tiles of the four quarters, each
// moved to the tile of the reversed block index, transposed with both 2-bit
// indices reversed).  Copies up to a count (scatter form) walk the source
// tiles from the top and write scattered; above it (gather form) they walk
// the destination blocks and read scattered.
// Included by one translation unit of the variant, inside no namespace.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/bitrev_kernels.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {

namespace bitrev {

// An opaque element of Bytes bytes, moved whole.
template <int Bytes>
struct Element {
    unsigned char b[Bytes];
};

template <class E>
inline E* at(void* p) {
    return static_cast<E*>(p);
}
template <class E>
inline const E* at(const void* p) {
    return static_cast<const E*>(p);
}

template <class E>
inline void exchange(E* d, std::int64_t a, std::int64_t b) {
    const E t = d[a];
    d[a] = d[b];
    d[b] = t;
}

// ---- pair method ----

template <class E>
void pairsInPlace(void* data, std::int64_t n, const std::int32_t* table) {
    if (n < 4) return;
    E* d = at<E>(data);
    const std::int64_t h = n / 2;
    const std::int32_t* t = table;
    for (; *t != 0; t += 2) {
        const std::int64_t p = t[0] / 2, q = t[1] / 2;
        exchange(d, p, q);
        exchange(d, p + 1, h + q);
        exchange(d, h + p, q + 1);
        exchange(d, h + p + 1, h + q + 1);
    }
    // P = 0 (the 0 that ended the pairs), then the self-paired P.
    for (std::int64_t p = 0;; p = *t / 2) {
        exchange(d, p + 1, h + p);
        if (*++t == 0) break;
    }
}

template <class E>
void pairsCopy(const void* src, void* dst, std::int64_t n, const std::int32_t* table) {
    const E* s = at<E>(src);
    E* d = at<E>(dst);
    if (n < 8) {
        d[0] = s[0];
        d[n - 1] = s[n - 1];
        if (n == 4) {
            d[1] = s[2];
            d[2] = s[1];
        }
        return;
    }
    const std::int64_t h = n / 2;
    const std::int32_t* t = table;
    for (; *t != 0; t += 2) {
        const std::int64_t p = t[0] / 2, q = t[1] / 2;
        d[q] = s[p];
        d[p] = s[q];
        d[h + q] = s[p + 1];
        d[h + p] = s[q + 1];
        d[q + 1] = s[h + p];
        d[p + 1] = s[h + q];
        d[h + q + 1] = s[h + p + 1];
        d[h + p + 1] = s[h + q + 1];
    }
    for (std::int64_t p = 0;; p = *t / 2) {
        d[p] = s[p];
        d[h + p] = s[p + 1];
        d[p + 1] = s[h + p];
        d[h + p + 1] = s[h + p + 1];
        if (*++t == 0) break;
    }
}

// ---- tile method ----

constexpr int kRev2[4] = {0, 2, 1, 3};

// The 16 elements of tile j: entry (q, p) at q * quarter + 4 j + p.
template <class E>
struct Tile {
    E e[4][4];
    void load(const E* a, std::int64_t quarter, std::int64_t j) {
        for (int q = 0; q < 4; ++q) std::memcpy(e[q], a + q * quarter + 4 * j, sizeof e[q]);
    }
    // Stores the tile's image: entry (q, p) to (rev2(p), rev2(q)) of block j.
    void storeImage(E* a, std::int64_t quarter, std::int64_t j) const {
        for (int p = 0; p < 4; ++p) {
            E row[4];
            for (int q = 0; q < 4; ++q) row[kRev2[q]] = e[q][p];
            std::memcpy(a + kRev2[p] * quarter + 4 * j, row, sizeof row);
        }
    }
};

// The block whose tile maps onto block j (table entry j = 8 rev_(k-4)(j)).
inline std::int64_t partner(const std::int32_t* table, std::int64_t j) { return table[j] / 8; }

template <class E>
void eightInPlace(E* d) {
    exchange(d, 1, 4);
    exchange(d, 3, 6);
}

template <class E>
void blocksInPlace(void* data, std::int64_t n, const std::int32_t* table) {
    E* d = at<E>(data);
    if (n == 8) {
        eightInPlace(d);
        return;
    }
    const std::int64_t quarter = n / 4;
    for (std::int64_t j = n / 16 - 1; j >= 0; --j) {
        const std::int64_t r = partner(table, j);
        if (r < j) continue;  // exchanged when the walk stood at r
        Tile<E> a;
        a.load(d, quarter, j);
        if (r == j) {
            a.storeImage(d, quarter, j);
        } else {
            Tile<E> b;
            b.load(d, quarter, r);
            a.storeImage(d, quarter, r);
            b.storeImage(d, quarter, j);
        }
    }
}

// Copies up to GatherAbove elements scatter, above it gather (upward, or
// downward for the widest elements).
template <class E, std::int64_t GatherAbove, bool GatherDownward>
void blocksCopy(const void* src, void* dst, std::int64_t n, const std::int32_t* table) {
    const E* s = at<E>(src);
    E* d = at<E>(dst);
    if (n == 8) {
        const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        for (int i = 0; i < 8; ++i) d[i] = s[order[i]];
        return;
    }
    const std::int64_t quarter = n / 4, blocks = n / 16;
    Tile<E> a;
    if (n <= GatherAbove) {
        for (std::int64_t j = blocks - 1; j >= 0; --j) {
            a.load(s, quarter, j);
            a.storeImage(d, quarter, partner(table, j));
        }
    } else if (GatherDownward) {
        for (std::int64_t j = blocks - 1; j >= 0; --j) {
            a.load(s, quarter, partner(table, j));
            a.storeImage(d, quarter, j);
        }
    } else {
        // Block 0 is its own partner; each step reads the next block's entry
        // ahead (the last one, entry n/16, is read and not used).
        std::int64_t r = 0;
        for (std::int64_t j = 0; j < blocks; ++j) {
            const std::int64_t next = partner(table, j + 1);
            a.load(s, quarter, r);
            a.storeImage(d, quarter, j);
            r = next;
        }
    }
}

}  // namespace bitrev

using BitRev4 = bitrev::Element<4>;
using BitRev8 = bitrev::Element<8>;
using BitRev16 = bitrev::Element<16>;

void bitRevPairsInPlace32f(float* data, std::int64_t n, const std::int32_t* table) {
    bitrev::pairsInPlace<BitRev4>(data, n, table);
}
void bitRevPairsInPlace32fc(void* data, std::int64_t n, const std::int32_t* table) {
    bitrev::pairsInPlace<BitRev8>(data, n, table);
}
void bitRevPairsCopy32f(const float* src, float* dst, std::int64_t n, const std::int32_t* table) {
    bitrev::pairsCopy<BitRev4>(src, dst, n, table);
}
void bitRevPairsCopy32fc(const void* src, void* dst, std::int64_t n, const std::int32_t* table) {
    bitrev::pairsCopy<BitRev8>(src, dst, n, table);
}
void bitRevBlocksInPlace32f(float* data, std::int64_t n, const std::int32_t* table) {
    bitrev::blocksInPlace<BitRev4>(data, n, table);
}
void bitRevBlocksCopy32f(const float* src, float* dst, std::int64_t n, const std::int32_t* table) {
    bitrev::blocksCopy<BitRev4, 0x20000, false>(src, dst, n, table);
}
void bitRevBlocksInPlace32fc(void* data, std::int64_t n, const std::int32_t* table) {
    bitrev::blocksInPlace<BitRev8>(data, n, table);
}
void bitRevBlocksCopy32fc(const void* src, void* dst, std::int64_t n, const std::int32_t* table) {
    bitrev::blocksCopy<BitRev8, 0x10000, false>(src, dst, n, table);
}
void bitRevBlocksInPlace64f(double* data, std::int64_t n, const std::int32_t* table) {
    bitrev::blocksInPlace<BitRev8>(data, n, table);
}
void bitRevBlocksCopy64f(const double* src, double* dst, std::int64_t n, const std::int32_t* table) {
    bitrev::blocksCopy<BitRev8, 0x10000, false>(src, dst, n, table);
}
void bitRevBlocksInPlace64fc(void* data, std::int64_t n, const std::int32_t* table) {
    bitrev::blocksInPlace<BitRev16>(data, n, table);
}
void bitRevBlocksCopy64fc(const void* src, void* dst, std::int64_t n, const std::int32_t* table) {
    bitrev::blocksCopy<BitRev16, 0x10000, true>(src, dst, n, table);
}

}  // namespace FPS_VARIANT
}  // namespace fps
