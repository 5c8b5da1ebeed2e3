// The bit-reversal permutations of the variants that carry them: every
// routine at every size up to 2^20 elements (both sides of the copies'
// gather thresholds) puts element i at index rev_k(i), touches nothing
// around the destination, leaves the source as it was, gives the same result
// on arrays off their 16-byte alignment, and restores the input when run
// twice in place.  Tables are built here by their rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/bitrev_kernels.h"
#include "core/test_seam.h"

namespace {

using InPlace = void (*)(void*, std::int64_t, const std::int32_t*);
using Copy = void (*)(const void*, void*, std::int64_t, const std::int32_t*);

enum class Method { Pairs, Blocks };

struct Routine {
    const char* name;
    int bytes;  // element width
    Method method;
    InPlace inPlace;  // exactly one of the two is set
    Copy copy;
};

struct Variant {
    const char* name;
    int index;  // dispatch index
    std::vector<Routine> routines;
};

template <class T>
InPlace inPlaceOf(void (*f)(T*, std::int64_t, const std::int32_t*)) {
    return reinterpret_cast<InPlace>(f);
}
template <class T>
Copy copyOf(void (*f)(const T*, T*, std::int64_t, const std::int32_t*)) {
    return reinterpret_cast<Copy>(f);
}

#define BITREV_ROUTINES(v)                                                                                      \
    {                                                                                                           \
        {"PairsInPlace32f", 4, Method::Pairs, inPlaceOf(fps::v::bitRevPairsInPlace32f), nullptr},               \
        {"PairsInPlace32fc", 8, Method::Pairs, fps::v::bitRevPairsInPlace32fc, nullptr},                        \
        {"PairsCopy32f", 4, Method::Pairs, nullptr, copyOf(fps::v::bitRevPairsCopy32f)},                        \
        {"PairsCopy32fc", 8, Method::Pairs, nullptr, fps::v::bitRevPairsCopy32fc},                              \
        {"BlocksInPlace32f", 4, Method::Blocks, inPlaceOf(fps::v::bitRevBlocksInPlace32f), nullptr},            \
        {"BlocksCopy32f", 4, Method::Blocks, nullptr, copyOf(fps::v::bitRevBlocksCopy32f)},                     \
        {"BlocksInPlace32fc", 8, Method::Blocks, fps::v::bitRevBlocksInPlace32fc, nullptr},                     \
        {"BlocksCopy32fc", 8, Method::Blocks, nullptr, fps::v::bitRevBlocksCopy32fc},                           \
        {"BlocksInPlace64f", 8, Method::Blocks, inPlaceOf(fps::v::bitRevBlocksInPlace64f), nullptr},            \
        {"BlocksCopy64f", 8, Method::Blocks, nullptr, copyOf(fps::v::bitRevBlocksCopy64f)},                     \
        {"BlocksInPlace64fc", 16, Method::Blocks, fps::v::bitRevBlocksInPlace64fc, nullptr},                    \
        {"BlocksCopy64fc", 16, Method::Blocks, nullptr, fps::v::bitRevBlocksCopy64fc},                          \
    }

// The AVX-512 variant under its own names.
#define BITREV_ROUTINES_512(v)                                                                                      \
    {                                                                                                           \
        {"PairsInPlace32f", 4, Method::Pairs, inPlaceOf(fps::v::bitrevPairsInPlace32f), nullptr},               \
        {"PairsInPlace32fc", 8, Method::Pairs, fps::v::bitrevPairsInPlace32fc, nullptr},                        \
        {"PairsCopy32f", 4, Method::Pairs, nullptr, copyOf(fps::v::bitrevPairsCopy32f)},                        \
        {"PairsCopy32fc", 8, Method::Pairs, nullptr, fps::v::bitrevPairsCopy32fc},                              \
        {"BlocksInPlace32f", 4, Method::Blocks, inPlaceOf(fps::v::bitrevTilesInPlace32f), nullptr},            \
        {"BlocksCopy32f", 4, Method::Blocks, nullptr, copyOf(fps::v::bitrevTilesCopy32f)},                     \
        {"BlocksInPlace32fc", 8, Method::Blocks, fps::v::bitrevTilesInPlace32fc, nullptr},                     \
        {"BlocksCopy32fc", 8, Method::Blocks, nullptr, fps::v::bitrevTilesCopy32fc},                           \
        {"BlocksInPlace64f", 8, Method::Blocks, inPlaceOf(fps::v::bitrevTilesInPlace64f), nullptr},            \
        {"BlocksCopy64f", 8, Method::Blocks, nullptr, copyOf(fps::v::bitrevTilesCopy64f)},                     \
        {"BlocksInPlace64fc", 16, Method::Blocks, fps::v::bitrevTilesInPlace64fc, nullptr},                    \
        {"BlocksCopy64fc", 16, Method::Blocks, nullptr, fps::v::bitrevTilesCopy64fc},                          \
    }

const Variant kVariants[] = {{"avx512", 2, BITREV_ROUTINES_512(avx512)}, {"apx", 3, BITREV_ROUTINES(apx)}};
#undef BITREV_ROUTINES_512
#undef BITREV_ROUTINES

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

std::int64_t rev(std::int64_t x, int bits) {
    std::int64_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((x >> b) & 1) << (bits - 1 - b);
    return r;
}

// The plan's bit-reversal table of order k: 2 rev_(k-2)(i), then a 0.
std::vector<std::int32_t> bitrevTable(int k) {
    std::vector<std::int32_t> t;
    if (k < 2) return {0, 0};
    for (std::int64_t i = 0; i < (std::int64_t(1) << (k - 2)); ++i) t.push_back(std::int32_t(2 * rev(i, k - 2)));
    t.push_back(0);
    return t;
}

// The pair table of order k: pairs (2P, 2Q), P < Q = rev_k(P), P even below
// n/2; a 0; the self-paired even P > 0; a 0.
std::vector<std::int32_t> pairTable(int k) {
    std::vector<std::int32_t> t, self;
    const std::int64_t h = (std::int64_t(1) << k) / 2;
    for (std::int64_t p = 0; p < h; p += 2) {
        const std::int64_t q = rev(p, k);
        if (p < q) {
            t.push_back(std::int32_t(2 * p));
            t.push_back(std::int32_t(2 * q));
        } else if (p == q && p > 0) {
            self.push_back(std::int32_t(2 * p));
        }
    }
    t.push_back(0);
    t.insert(t.end(), self.begin(), self.end());
    t.push_back(0);
    return t;
}

constexpr unsigned char kGuard = 0x5A;
constexpr std::size_t kMargin = 64;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// n elements of the given width at `offset` bytes past a 64-byte boundary,
// with guard bytes on both sides.
struct Buffer {
    std::size_t bytes, offset;
    std::unique_ptr<unsigned char, FreeDeleter> mem;
    Buffer(std::int64_t n, int width, std::size_t off) : bytes(std::size_t(n) * width), offset(off) {
        const std::size_t size = (bytes + 2 * kMargin + 63) / 64 * 64;
        mem.reset(static_cast<unsigned char*>(std::aligned_alloc(64, size)));
        std::memset(mem.get(), kGuard, size);
    }
    unsigned char* data() { return mem.get() + kMargin + offset; }
    bool guardsIntact() const {
        const unsigned char* p = mem.get();
        for (std::size_t i = 0; i < kMargin + offset; ++i)
            if (p[i] != kGuard) return false;
        for (std::size_t i = kMargin + offset + bytes; i < kMargin + offset + bytes + kMargin - offset; ++i)
            if (p[i] != kGuard) return false;
        return true;
    }
};

// Element i of width w: every byte says which element it belongs to.
void fillElements(unsigned char* p, std::int64_t n, int w) {
    for (std::int64_t i = 0; i < n; ++i)
        for (int b = 0; b < w; ++b) p[i * w + b] = static_cast<unsigned char>((i >> (8 * (b % 4))) ^ (b * 37));
}

class BitRevKernels : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        if (!fps::testing::variantRunsHere(GetParam().index)) GTEST_SKIP() << "processor without " << GetParam().name;
    }
};

// Element counts a routine takes: every power of two up to 2^20 (the pair
// routines from 1, the block routines 8 and from 16).
std::vector<int> ordersOf(const Routine& r) {
    std::vector<int> ks;
    for (int k = 0; k <= 20; ++k)
        if (r.method == Method::Pairs || k == 3 || k >= 4) ks.push_back(k);
    return ks;
}

TEST_P(BitRevKernels, EveryElementLandsAtItsReversedIndex) {
    for (const Routine& r : GetParam().routines) {
        for (int k : ordersOf(r)) {
            const std::int64_t n = std::int64_t(1) << k;
            const std::vector<std::int32_t> table = r.method == Method::Pairs ? pairTable(k) : bitrevTable(k);
            const int w = r.bytes;
            std::vector<unsigned char> input(std::size_t(n) * w), want(std::size_t(n) * w);
            fillElements(input.data(), n, w);
            for (std::int64_t i = 0; i < n; ++i) std::memcpy(&want[std::size_t(rev(i, k) * w)], &input[std::size_t(i * w)], w);
            // Arrays on a 64-byte boundary and 4 or 8 bytes off a 16-byte one.
            for (std::size_t off : {std::size_t(0), std::size_t(4), std::size_t(8)}) {
                SCOPED_TRACE(::testing::Message() << r.name << " n " << n << " offset " << off);
                Buffer dst(n, w, off);
                if (r.inPlace) {
                    std::memcpy(dst.data(), input.data(), input.size());
                    r.inPlace(dst.data(), n, table.data());
                    ASSERT_EQ(std::memcmp(dst.data(), want.data(), want.size()), 0);
                    r.inPlace(dst.data(), n, table.data());
                    ASSERT_EQ(std::memcmp(dst.data(), input.data(), input.size()), 0) << "twice restores";
                } else {
                    Buffer src(n, w, off);
                    std::memcpy(src.data(), input.data(), input.size());
                    r.copy(src.data(), dst.data(), n, table.data());
                    ASSERT_EQ(std::memcmp(dst.data(), want.data(), want.size()), 0);
                    ASSERT_EQ(std::memcmp(src.data(), input.data(), input.size()), 0) << "the source is kept";
                    ASSERT_TRUE(src.guardsIntact());
                }
                ASSERT_TRUE(dst.guardsIntact());
            }
        }
    }
}

// The smallest arrays: the in-place pair routines leave 1 and 2 elements as
// they are, the pair copies take 1, 2 and 4 elements without reading a table.
TEST_P(BitRevKernels, SmallestArraysNeedNoTable) {
    for (const Routine& r : GetParam().routines) {
        if (r.method != Method::Pairs) continue;
        SCOPED_TRACE(r.name);
        const int w = r.bytes;
        for (int k : {0, 1, 2}) {
            const std::int64_t n = std::int64_t(1) << k;
            std::vector<unsigned char> input(std::size_t(n) * w), want(std::size_t(n) * w);
            fillElements(input.data(), n, w);
            for (std::int64_t i = 0; i < n; ++i) std::memcpy(&want[std::size_t(rev(i, k) * w)], &input[std::size_t(i * w)], w);
            Buffer dst(n, w, 0);
            if (r.inPlace) {
                if (k == 2) continue;  // n = 4 reads its table {0, 0}
                std::memcpy(dst.data(), input.data(), input.size());
                r.inPlace(dst.data(), n, nullptr);
            } else {
                r.copy(input.data(), dst.data(), n, nullptr);
            }
            EXPECT_EQ(std::memcmp(dst.data(), want.data(), want.size()), 0) << n;
            EXPECT_TRUE(dst.guardsIntact()) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, BitRevKernels, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

}  // namespace
