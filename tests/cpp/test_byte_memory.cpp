// The byte copy, zero fill and value fills of the wide variants: every length
// up to a few hundred bytes and the lengths around each method's threshold, at
// every alignment of source and destination within 64 bytes and at the page
// offsets that steer the large copies; the bytes around the destination are
// never touched, the source is left as it was, and the checked routines refuse
// null pointers and lengths below one before touching memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/byte_memory.h"
#include "core/cpu_features.h"
#include "core/test_seam.h"
#include "fps/fps.h"

namespace {

struct MemVariant {
    const char* name;
    int index;  // dispatch index
    int (*zeroBytesChecked)(void*, int);
    void* (*zeroBytes)(void*, int);
    void* (*zeroBytesSmall)(void*, int);
    void (*zeroBytesLarge)(void*, int);
    int (*zeroFloatsChecked)(float*, int);
    int (*copyBytesChecked)(const void*, void*, int);
    void* (*byteCopyStreaming)(const void*, void*, std::int64_t);
    void* (*copyBytesSmall)(const void*, void*, std::int64_t);
    void (*copyBytesLarge)(const void*, void*, std::int64_t);
    void (*copyBytesNonTemporal)(const void*, void*, std::int64_t);
    void (*copyBytesBackward)(const void*, void*, std::int64_t);
    void* (*fillInt32)(std::uint32_t, void*, int);
    void* (*fillInt16)(std::uint16_t, void*, int);
};

#define MEM_VARIANT(v, idx, large, nonTemporal, backward, fill32, fill16)                                   \
    MemVariant {                                                                                            \
        #v, idx, fps::v::zeroBytesChecked, fps::v::zeroBytes, fps::v::zeroBytesSmall, fps::v::zeroBytesLarge, \
            fps::v::zeroFloatsChecked, fps::v::copyBytesChecked, fps::v::byteCopyStreaming,                 \
            fps::v::copyBytesSmall, fps::v::large, fps::v::nonTemporal, fps::v::backward, fps::v::fill32,    \
            fps::v::fill16                                                                                  \
    }
// AVX2 reaches its string copy by its own name, APX its block copies and
// value fills.
const MemVariant kVariants[] = {
    MEM_VARIANT(avx2, 1, copyBytesString, copyBytesNonTemporal, copyBytesBackward, fillInt32, fillInt16),
    MEM_VARIANT(avx512, 2, copyBytesLarge, copyBytesNonTemporal, copyBytesBackward, fillInt32, fillInt16),
    MEM_VARIANT(apx, 3, copyBytesLarge, copyBlocksNonTemporal, copyBlocksBackward, fill32BitValues, fill16BitValues),
};
#undef MEM_VARIANT

void PrintTo(const MemVariant& v, std::ostream* os) { *os << v.name; }

constexpr unsigned char kGuard = 0xA5;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A page-aligned arena with `margin` guard bytes on both sides of `bytes`
// usable bytes; region(offset) points `offset` bytes into the usable part
// (with a margin of a whole page, `offset` is also the page offset).
class Arena {
public:
    explicit Arena(std::size_t bytes, std::size_t margin = 4096) : margin_(margin), size_(bytes + 2 * margin) {
        mem_.reset(static_cast<unsigned char*>(std::aligned_alloc(4096, (size_ + 4095) / 4096 * 4096)));
        std::memset(mem_.get(), kGuard, size_);
    }
    unsigned char* region(std::size_t offset) { return mem_.get() + margin_ + offset; }
    // The first byte outside [lo, lo + len) that is not the guard, or -1.
    std::int64_t firstTouchedOutside(const unsigned char* lo, std::size_t len) const {
        const unsigned char* base = mem_.get();
        for (const unsigned char* p = base; p < lo; ++p)
            if (*p != kGuard) return p - base;
        for (const unsigned char* p = lo + len; p < base + size_; ++p)
            if (*p != kGuard) return p - base;
        return -1;
    }
    void reset() { std::memset(mem_.get(), kGuard, size_); }

private:
    std::size_t margin_, size_;
    std::unique_ptr<unsigned char, FreeDeleter> mem_;
};

std::vector<unsigned char> pattern(std::size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    std::uint32_t x = 2463534242u + seed;
    for (auto& b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<unsigned char>(x);
    }
    return v;
}

class ByteMemory : public ::testing::TestWithParam<MemVariant> {
protected:
    const MemVariant& v() const { return GetParam(); }
    void SetUp() override {
        if (!fps::testing::variantRunsHere(v().index)) GTEST_SKIP() << "processor without " << v().name;
    }
};

using CopyFn = std::function<void(const void*, void*, std::int64_t)>;

// Copies len bytes from src offset so to dst offset do (offsets within a page
// of page-aligned arenas) and checks the copy, the source and the guards.
void checkCopy(const CopyFn& copy, std::size_t len, std::size_t so, std::size_t dOff, Arena& sa, Arena& da) {
    const std::vector<unsigned char> want = pattern(len, static_cast<unsigned>(len * 131 + so * 7 + dOff));
    sa.reset();
    da.reset();
    unsigned char* s = sa.region(so);
    unsigned char* d = da.region(dOff);
    std::memcpy(s, want.data(), len);
    copy(s, d, static_cast<std::int64_t>(len));
    ASSERT_EQ(std::memcmp(d, want.data(), len), 0) << "len " << len << " src+" << so << " dst+" << dOff;
    ASSERT_EQ(std::memcmp(s, want.data(), len), 0) << "source changed, len " << len;
    ASSERT_EQ(da.firstTouchedOutside(d, len), -1) << "len " << len << " src+" << so << " dst+" << dOff;
    ASSERT_EQ(sa.firstTouchedOutside(s, len), -1) << "len " << len;
}

TEST_P(ByteMemory, CheckedCopyAtEveryLengthAndAlignment) {
    Arena sa(400, 64), da(400, 64);
    auto copy = [&](const void* s, void* d, std::int64_t n) {
        ASSERT_EQ(v().copyBytesChecked(s, d, static_cast<int>(n)), STATUS_OK);
    };
    for (std::size_t len = 1; len <= 320; ++len)
        for (std::size_t so = 0; so < 64; ++so)
            for (std::size_t dOff = 0; dOff < 64; dOff += (len < 64 ? 1 : 3)) checkCopy(copy, len, so, dOff, sa, da);
}

// Around the thresholds: 16 KiB (backward blocks inside the vector copy),
// 32 KiB (vector copy / large copies), and page offsets that make the
// destination lie 0, 32 or 159 bytes above the source (backward blocks), 160
// above or below it (string moves).
TEST_P(ByteMemory, CheckedCopyOfLargeLengths) {
    const std::size_t lens[] = {0x3FFF, 0x4000, 0x4001, 0x4000 + 63, 20000, 0x7FFF, 0x8000, 0x8001, 65536, 65536 + 37,
                                300000 + 5};
    struct Offsets {
        std::size_t so, d;
    };
    const Offsets offsets[] = {{0, 0}, {0, 32}, {5, 5},  {3, 162}, {7, 166}, {200, 40},
                               {1, 0}, {0, 1},  {33, 64}, {17, 31}, {64, 223}, {9, 168}};
    Arena sa(300000 + 5 + 4096), da(300000 + 5 + 4096);  // offsets are page offsets
    auto copy = [&](const void* s, void* d, std::int64_t n) {
        ASSERT_EQ(v().copyBytesChecked(s, d, static_cast<int>(n)), STATUS_OK);
    };
    for (std::size_t len : lens)
        for (const Offsets& o : offsets) checkCopy(copy, len, o.so, o.d, sa, da);
}

// The routines under the checked copy, each within its contract.
TEST_P(ByteMemory, UncheckedCopies) {
    Arena sa(70000), da(70000);
    const auto call = [](auto fn) { return [fn](const void* s, void* d, std::int64_t n) { fn(s, d, n); }; };
    for (std::size_t len : {1, 2, 3, 7, 15, 16, 31, 32, 63, 64, 127, 128, 255, 256, 257, 1000, 0x4000, 0x4001, 0x7FFF})
        for (std::size_t so : {0, 1, 16, 32, 47})
            for (std::size_t dOff : {0, 3, 32, 60}) checkCopy(call(v().copyBytesSmall), len, so, dOff, sa, da);
    // String moves at every relative alignment modulo 8.
    for (std::size_t len : {0x8000, 0x8001, 0x8003, 0x8007, 40000})
        for (std::size_t so = 0; so < 8; ++so)
            for (std::size_t dOff = 0; dOff < 8; ++dOff) checkCopy(call(v().copyBytesLarge), len, so, dOff, sa, da);
    // 64-byte blocks: non-temporal to a 32-byte aligned destination, backward
    // to a destination whose end is 32-byte aligned.
    for (std::size_t len : {64, 128, 640, 65536})
        for (std::size_t so : {0, 4, 32}) {
            checkCopy(call(v().copyBytesNonTemporal), len, so, 32, sa, da);
            checkCopy(call(v().copyBytesBackward), len, so, 96, sa, da);
        }
    // The large-copy dispatcher also takes the lengths of the vector copy.
    for (std::size_t len : {1, 300, 0x7FFF, 0x8000, 50000})
        for (std::size_t dOff : {0, 40, 4000}) checkCopy(call(v().byteCopyStreaming), len, 8, dOff, sa, da);
}

// A copy large enough for the non-temporal path where the largest cache is
// known and small enough to run in a test.
TEST_P(ByteMemory, StreamingCopy) {
    int cache = 0;
    std::size_t len = 0x400001 + 60;
    if (fps::largestCacheBytes(&cache) == STATUS_OK && cache > 0)
        len = std::max(len, static_cast<std::size_t>(cache / 2) + 37);
    if (len > (std::size_t(64) << 20)) len = (std::size_t(64) << 20) + 37;
    Arena sa(len + 64), da(len + 64);
    const auto copy = [&](const void* s, void* d, std::int64_t n) { v().byteCopyStreaming(s, d, n); };
    for (std::size_t dOff : {0, 1, 63}) checkCopy(copy, len, 5, dOff, sa, da);
}

// Overlapping ranges: the checked copy moves as if through a temporary buffer.
TEST_P(ByteMemory, CheckedCopyOfOverlappingRanges) {
    Arena a(200000);
    for (std::size_t len : {1, 40, 300, 5000, 0x8000, 100000})
        for (std::ptrdiff_t shift : {-65, -1, 0, 1, 32, 64, 4096}) {
            if (static_cast<std::size_t>(std::abs(shift)) >= len) continue;
            a.reset();
            std::vector<unsigned char> area = pattern(len + 8192, static_cast<unsigned>(len));
            unsigned char* base = a.region(4096);
            std::memcpy(base - 4096, area.data(), area.size());
            std::vector<unsigned char> want(area);
            std::memmove(want.data() + 4096 + shift, want.data() + 4096, len);
            ASSERT_EQ(v().copyBytesChecked(base, base + shift, static_cast<int>(len)), STATUS_OK);
            ASSERT_EQ(std::memcmp(base - 4096, want.data(), want.size()), 0) << "len " << len << " shift " << shift;
        }
}

// Zero fills at every length up to a few hundred bytes and around 32 KiB, at
// every destination offset within 64 bytes.
TEST_P(ByteMemory, ZeroFills) {
    Arena small(400, 64), large(70000);
    std::vector<unsigned char> zeros(70000, 0);
    auto check = [&](Arena& a, const char* what, auto fill, std::size_t len, std::size_t off) {
        a.reset();
        unsigned char* d = a.region(off);
        fill(d, len);
        ASSERT_EQ(std::memcmp(d, zeros.data(), len), 0) << what << " len " << len << " +" << off;
        ASSERT_EQ(a.firstTouchedOutside(d, len), -1) << what << " len " << len << " +" << off;
    };
    const auto checked = [&](void* d, std::size_t n) { ASSERT_EQ(v().zeroBytesChecked(d, int(n)), STATUS_OK); };
    const auto vector = [&](void* d, std::size_t n) { EXPECT_EQ(v().zeroBytesSmall(d, int(n)), d); };
    const auto any = [&](void* d, std::size_t n) { EXPECT_EQ(v().zeroBytes(d, int(n)), d); };
    const auto string = [&](void* d, std::size_t n) { v().zeroBytesLarge(d, int(n)); };
    for (std::size_t off = 0; off < 64; ++off) {
        for (std::size_t len = 1; len <= 320; ++len) {
            check(small, "checked", checked, len, off);
            check(small, "vector", vector, len, off);
        }
        for (std::size_t len : {0x7FFF, 0x8000, 0x8001, 65536 + 3}) {
            check(large, "checked", checked, len, off);
            check(large, "vector", vector, len, off);
            check(large, "any", any, len, off);
            check(large, "string", string, len, off);
        }
    }
    // Floats: the vector fill up to 2 MiB, the string store above.
    Arena f(4 * 524289 + 64);
    for (int count : {1, 7, 64, 524288, 524289})
        for (std::size_t off : {0, 4, 36}) {
            f.reset();
            auto* d = reinterpret_cast<float*>(f.region(off));
            ASSERT_EQ(v().zeroFloatsChecked(d, count), STATUS_OK);
            const std::size_t bytes = 4 * static_cast<std::size_t>(count);
            ASSERT_TRUE(std::all_of(d, d + count, [](float x) { return x == 0.0f && !std::signbit(x); })) << count;
            ASSERT_EQ(f.firstTouchedOutside(reinterpret_cast<unsigned char*>(d), bytes), -1) << count;
        }
}

// Value fills: the value's bytes repeated in phase at every element count up
// to a few hundred and past 32 KiB (backward blocks), at every destination
// offset within 64 bytes, element-aligned or not.
TEST_P(ByteMemory, ValueFills) {
    Arena small(1000, 64), large(70000);
    const std::uint32_t v32 = 0x11223344u;
    const std::uint16_t v16 = 0xA1B2u;
    for (std::size_t off = 0; off < 64; ++off)
        for (int count = 1; count <= 9000; count += (count < 200 ? 1 : count < 8000 ? 997 : 251)) {
            for (int size : {4, 2}) {
                Arena& a = count <= 200 ? small : large;
                a.reset();
                unsigned char* d = a.region(off);
                void* r = size == 4 ? v().fillInt32(v32, d, count) : v().fillInt16(v16, d, count);
                EXPECT_EQ(r, d);
                const std::size_t bytes = static_cast<std::size_t>(count) * size;
                for (std::size_t i = 0; i < bytes; i += size) {
                    std::uint32_t got = 0;
                    std::memcpy(&got, d + i, size);
                    ASSERT_EQ(got, size == 4 ? v32 : v16) << "size " << size << " count " << count << " +" << off;
                }
                ASSERT_EQ(a.firstTouchedOutside(d, bytes), -1) << "size " << size << " count " << count << " +" << off;
            }
        }
}

// The checked routines refuse a null pointer before they look at the length,
// and a length below one, and then touch nothing.
TEST_P(ByteMemory, CheckedStatuses) {
    Arena a(64), b(64);
    unsigned char* s = a.region(0);
    unsigned char* d = b.region(0);
    std::memset(s, 1, 64);
    struct Case {
        const void* src;
        void* dst;
        int len, status;
    };
    const Case copies[] = {{nullptr, d, 8, STATUS_NULL_POINTER}, {s, nullptr, 8, STATUS_NULL_POINTER},
                           {nullptr, d, 0, STATUS_NULL_POINTER}, {s, nullptr, -1, STATUS_NULL_POINTER},
                           {s, d, 0, STATUS_BAD_LENGTH},         {s, d, -5, STATUS_BAD_LENGTH}};
    for (const Case& c : copies) EXPECT_EQ(v().copyBytesChecked(c.src, c.dst, c.len), c.status) << c.len;
    EXPECT_EQ(v().zeroBytesChecked(nullptr, 8), STATUS_NULL_POINTER);
    EXPECT_EQ(v().zeroBytesChecked(nullptr, 0), STATUS_NULL_POINTER);
    EXPECT_EQ(v().zeroBytesChecked(d, 0), STATUS_BAD_LENGTH);
    EXPECT_EQ(v().zeroBytesChecked(d, -3), STATUS_BAD_LENGTH);
    EXPECT_EQ(v().zeroFloatsChecked(nullptr, 4), STATUS_NULL_POINTER);
    EXPECT_EQ(v().zeroFloatsChecked(nullptr, 0), STATUS_NULL_POINTER);
    EXPECT_EQ(v().zeroFloatsChecked(reinterpret_cast<float*>(d), 0), STATUS_BAD_LENGTH);
    EXPECT_EQ(b.firstTouchedOutside(d, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(Variants, ByteMemory, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<MemVariant>& i) { return std::string(i.param.name); });

}  // namespace
