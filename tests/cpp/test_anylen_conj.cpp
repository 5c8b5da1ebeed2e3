// The conjugation kernels of the any-length engines (AVX2, AVX-512, APX):
// complex floats and 16-bit integer complex values, copying and in place, at
// every alignment of the destination, bit for bit; the checked copy's statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "anylen/anylen_api.h"
#include "wide_variants.h"

namespace {

struct ConjVariant {
    const char* name;
    int index;
    int (*checked)(const float*, float*, int);
    void (*copy)(const float*, float*, int);
    void (*inPlace)(float*, int);
    void (*copy16)(const std::int16_t*, std::int16_t*, int);
    void (*inPlace16)(std::int16_t*, int);
};
#define CONJ_VARIANT(v, idx)                                                                             \
    ConjVariant {                                                                                        \
        #v, idx, &fps::v::conjCopyChecked, &fps::v::conjCopy, &fps::v::conjInPlace, &fps::v::conjCopyInt16, \
            &fps::v::conjInPlaceInt16                                                                   \
    }
const ConjVariant kVariants[] = {CONJ_VARIANT(avx2, 1), CONJ_VARIANT(avx512, 2), CONJ_VARIANT(apx, 3)};
void PrintTo(const ConjVariant& v, std::ostream* os) { *os << v.name; }
std::string nameOf(const ::testing::TestParamInfo<ConjVariant>& info) { return info.param.name; }

class AnyLenConj : public ::testing::TestWithParam<ConjVariant> {
protected:
    void SetUp() override { WIDETEST_REQUIRE_RUNS_HERE(GetParam()); }
};

std::uint32_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Float words: zeros of both signs, a NaN with a payload, infinities, and
// ordinary values.
std::vector<std::uint32_t> floatWords(int count) {
    const std::uint32_t special[] = {0x00000000u, 0x80000000u, 0x7fc01234u, 0xffa00001u, 0x7f800000u,
                                     0xff800000u, bitsOf(1.5f), bitsOf(-2.25f), 0x00000001u};
    std::vector<std::uint32_t> w(count);
    for (int k = 0; k < count; ++k) w[k] = k < 9 ? special[k] : bitsOf(float(k) * 0.37f - 11.0f);
    return w;
}

// Destinations at byte offsets 0, 4, 8 and 12 from a 64-byte boundary (every
// float alignment to 16 bytes), at 1 and 2 (not float aligned) and at 36; the
// source at offset 0 and 4; lengths below, at and beyond one 64-byte step.
TEST_P(AnyLenConj, FloatsAtEveryAlignment) {
    const int lengths[] = {1, 2, 3, 7, 8, 9, 16, 17, 31, 33, 100};
    for (int n : lengths) {
        const std::vector<std::uint32_t> words = floatWords(2 * n);
        for (int dstOffset : {0, 4, 8, 12, 1, 2, 36}) {
            for (int srcOffset : {0, 4}) {
                for (bool inPlace : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "n " << n << " dst +" << dstOffset << " src +" << srcOffset
                                                      << (inPlace ? " in place" : ""));
                    alignas(64) unsigned char dstMem[8 * 100 + 128], srcMem[8 * 100 + 128];
                    std::memset(dstMem, 0x5a, sizeof dstMem);
                    std::memcpy(srcMem + srcOffset, words.data(), 8 * n);
                    unsigned char* d = dstMem + dstOffset;
                    if (inPlace) {
                        std::memcpy(d, words.data(), 8 * n);
                        GetParam().inPlace(reinterpret_cast<float*>(d), n);
                    } else {
                        GetParam().copy(reinterpret_cast<const float*>(srcMem + srcOffset), reinterpret_cast<float*>(d),
                                        n);
                    }
                    std::vector<std::uint32_t> got(2 * n);
                    std::memcpy(got.data(), d, 8 * n);
                    for (int k = 0; k < 2 * n; ++k) EXPECT_EQ(got[k], words[k] ^ (k % 2 ? 0x80000000u : 0u)) << k;
                    for (int b = 0; b < dstOffset; ++b) EXPECT_EQ(dstMem[b], 0x5a) << b;
                    for (std::size_t b = dstOffset + 8 * n; b < sizeof dstMem; ++b) EXPECT_EQ(dstMem[b], 0x5a) << b;
                }
            }
        }
    }
}

// 16-bit values: the imaginary part's saturated negation (-32768 to 32767,
// 32767 to -32767), the real part unchanged, at destinations 0, 2, 4, 6, 8 and
// 1 byte past a 64-byte boundary.
TEST_P(AnyLenConj, Int16AtEveryAlignment) {
    const std::int16_t special[] = {0, -32768, 32767, -32767, 1, -1, -32768, -32768, 32767, 12345};
    for (int n : {1, 2, 5, 15, 16, 17, 40}) {
        std::vector<std::int16_t> words(2 * n);
        for (int k = 0; k < 2 * n; ++k) words[k] = k < 10 ? special[k] : std::int16_t(k * 997 - 20000);
        for (int dstOffset : {0, 2, 4, 6, 8, 1}) {
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "n " << n << " dst +" << dstOffset << (inPlace ? " in place" : ""));
                alignas(64) unsigned char dstMem[4 * 40 + 128];
                std::memset(dstMem, 0x5a, sizeof dstMem);
                unsigned char* d = dstMem + dstOffset;
                if (inPlace) {
                    std::memcpy(d, words.data(), 4 * n);
                    GetParam().inPlace16(reinterpret_cast<std::int16_t*>(d), n);
                } else {
                    GetParam().copy16(words.data(), reinterpret_cast<std::int16_t*>(d), n);
                }
                std::vector<std::int16_t> got(2 * n);
                std::memcpy(got.data(), d, 4 * n);
                for (int k = 0; k < 2 * n; ++k) {
                    const int w = words[k];
                    const int want = k % 2 == 0 ? w : (w == -32768 ? 32767 : -w);
                    EXPECT_EQ(got[k], want) << k;
                }
                for (int b = 0; b < dstOffset; ++b) EXPECT_EQ(dstMem[b], 0x5a) << b;
                for (std::size_t b = dstOffset + 4 * n; b < sizeof dstMem; ++b) EXPECT_EQ(dstMem[b], 0x5a) << b;
            }
        }
    }
}

// The checked copy: a null pointer is reported before the length, a length
// below 1 after it, and nothing is written either way; a good call conjugates.
TEST_P(AnyLenConj, CheckedCopyStatuses) {
    const float src[4] = {1.0f, 2.0f, -3.0f, 0.0f};
    float dst[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(GetParam().checked(nullptr, dst, 0), -8);
    EXPECT_EQ(GetParam().checked(src, nullptr, 2), -8);
    EXPECT_EQ(GetParam().checked(src, dst, 0), -6);
    EXPECT_EQ(GetParam().checked(src, dst, -1), -6);
    for (float f : dst) EXPECT_EQ(f, 9.0f);
    EXPECT_EQ(GetParam().checked(src, dst, 2), 0);
    EXPECT_EQ(dst[0], 1.0f);
    EXPECT_EQ(dst[1], -2.0f);
    EXPECT_EQ(dst[2], -3.0f);
    EXPECT_EQ(bitsOf(dst[3]), 0x80000000u);
}

INSTANTIATE_TEST_SUITE_P(Variants, AnyLenConj, ::testing::ValuesIn(kVariants), nameOf);

}  // namespace
