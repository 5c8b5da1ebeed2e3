// The SSE variant's zero-fill and copy kernels: byte-exact over lengths and
// alignments, on both sides of their size thresholds, the streaming paths
// through the cache-size seam; the argument tests of their wrappers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "fps/fps.h"
#include "sse/kernels/memory_kernels_sse.h"

using namespace fps::sse;

namespace {

// Kept at namespace level because the cache-size source is a plain function without arguments and
// has nowhere else to find its state.
int probeCalls = 0;
int probedCacheBytes = -1;
int fakeCacheSize() {
    ++probeCalls;
    return probedCacheBytes;
}

// Installs the fake cache-size source for one test.
struct FakeCache {
    explicit FakeCache(int bytes) {
        // Counting restarts with each instance, so a test that builds one per row sees the calls
        // of that row alone.
        probeCalls = 0;
        probedCacheBytes = bytes;
        setCacheSizeSourceForTesting(fakeCacheSize);
    }
    // Takes the fake out again even when a failed assertion leaves the test early.
    ~FakeCache() { setCacheSizeSourceForTesting(nullptr); }
};

// Differs from 0, so a zero fill that runs past its region changes a guard byte.
constexpr unsigned char kFill = 0xC3;

// A buffer with `pad` guard bytes on each side of the region under test.
struct Guarded {
    std::vector<unsigned char> raw;
    std::size_t pad, len;
    // The extra 64 bytes make room for the shift, which can reach 63, so at least a full pad
    // remains behind the region.
    Guarded(std::size_t len_, std::size_t align, std::size_t pad_ = 64) : pad(pad_), len(len_) {
        raw.assign(len + 2 * pad + 64, kFill);
        const auto base = reinterpret_cast<std::uintptr_t>(raw.data()) + pad;
        // Moves the region to an address that is align modulo 64. If base % 64 is 16 and align is
        // 5, the shift is (64 - 16 + 5) % 64 = 53, and 16 + 53 = 69 leaves 5. It holds for this
        // allocation only, so raw must not be reallocated.
        shift = (64 - base % 64 + align) % 64;
    }
    unsigned char* data() { return raw.data() + pad + shift; }
    // Covers the bytes skipped for alignment as well as the pads.
    bool guardsIntact() const {
        for (std::size_t i = 0; i < pad + shift; ++i)
            if (raw[i] != kFill) return false;
        for (std::size_t i = pad + shift + len; i < raw.size(); ++i)
            if (raw[i] != kFill) return false;
        return true;
    }
    std::size_t shift = 0;
};

bool allBytes(const unsigned char* p, std::size_t n, unsigned char v) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != v) return false;
    return true;
}

}  // namespace

TEST(SseKernels, ZeroFillExactOverLengthsAndAlignments) {
    FakeCache none(-1);
    const std::size_t lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 200, 1000};
    for (std::size_t len : lengths)
        for (std::size_t align = 0; align < 16; ++align) {
            Guarded g(len, align);
            // The kernel hands back the destination pointer.
            EXPECT_EQ(zeroBytesAsm_sse(g.data(), static_cast<std::int32_t>(len)), g.data());
            EXPECT_TRUE(allBytes(g.data(), len, 0)) << len << " at " << align;
            EXPECT_TRUE(g.guardsIntact()) << len << " at " << align;
        }
    EXPECT_EQ(probeCalls, 0) << "small fills never ask for the cache size";
}

// Around 512 KB: at or below it the cache size is not asked; above it, it is,
// and a cache no larger than the request selects the non-temporal path.
TEST(SseKernels, ZeroFillThresholdAndStreamingPath) {
    struct Case {
        std::size_t len, align;
        int cache;
        bool asks;
    };
    // The second row is 15 bytes over the limit yet does not ask: from alignment 1, 15 bytes reach
    // the next 16-byte boundary and exactly 0x80000 remain. One byte over from an aligned start
    // does ask.
    const Case cases[] = {
        {0x80000, 0, 1 << 20, false},        {0x80000 + 15, 1, 1 << 20, false},
        {0x80000 + 1, 0, 1 << 20, true},     {0x80000 + 64, 0, -1, true},
        {0x80000 + 64, 0, 0x80000, true},    {(1 << 20) + 37, 5, 1 << 19, true},
        {(1 << 20) + 100, 13, 1 << 21, true},
    };
    for (const Case& c : cases) {
        // Built inside the loop so that the source and the call count belong to this row.
        FakeCache fake(c.cache);
        Guarded g(c.len, c.align);
        zeroBytesAsm_sse(g.data(), static_cast<std::int32_t>(c.len));
        EXPECT_TRUE(allBytes(g.data(), c.len, 0)) << c.len;
        EXPECT_TRUE(g.guardsIntact()) << c.len;
        EXPECT_EQ(probeCalls > 0, c.asks) << c.len;
    }
}

TEST(SseKernels, CopyExactOverLengthsAndAlignments) {
    FakeCache none(-1);
    std::vector<unsigned char> pattern(4096);
    // Multiplying by an odd number makes the pattern repeat only after 256 bytes, so a byte taken
    // from a nearby wrong position is noticed.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<unsigned char>(i * 7 + 1);
    // Runs just past two 64-byte blocks, with every pairing of source and destination offsets
    // within 16 bytes.
    for (std::size_t len = 1; len <= 130; ++len)
        for (std::size_t sa = 0; sa < 16; ++sa)
            for (std::size_t da = 0; da < 16; ++da) {
                Guarded src(len, sa), dst(len, da);
                std::memcpy(src.data(), pattern.data(), len);
                // The source comes first and the destination second, the reverse of memcpy.
                EXPECT_EQ(copyBytesAsm_sse(src.data(), dst.data(), static_cast<std::uint32_t>(len)), dst.data());
                ASSERT_EQ(0, std::memcmp(dst.data(), pattern.data(), len)) << len << " " << sa << " " << da;
                ASSERT_TRUE(dst.guardsIntact()) << len << " " << sa << " " << da;
            }
    // Longer copies through the 64-byte loops and their tails.
    for (std::size_t len : {191u, 256u, 1000u, 4095u})
        for (std::size_t sa : {0u, 4u, 8u, 3u})
            for (std::size_t da : {0u, 1u, 12u}) {
                Guarded src(len, sa), dst(len, da);
                std::memcpy(src.data(), pattern.data(), len);
                copyBytesAsm_sse(src.data(), dst.data(), static_cast<std::uint32_t>(len));
                ASSERT_EQ(0, std::memcmp(dst.data(), pattern.data(), len)) << len << " " << sa << " " << da;
                ASSERT_TRUE(dst.guardsIntact());
            }
}

// Aligned copies go forward or backward by the distance of the two page
// offsets; both directions give the same bytes.
TEST(SseKernels, CopyDirectionByPageOffset) {
    // Finding a page start can use up 4095 bytes, which leaves at least 9217. The largest case
    // needs 4000 + 4000 = 8000.
    std::vector<unsigned char> src(3 * 4096 + 1024), dst(3 * 4096 + 1024, kFill);
    std::iota(src.begin(), src.end(), 0);
    auto pageBase = [](std::vector<unsigned char>& v) {
        return v.data() + (4096 - reinterpret_cast<std::uintptr_t>(v.data()) % 4096) % 4096;
    };
    unsigned char* s0 = pageBase(src);
    unsigned char* d0 = pageBase(dst);
    if (s0 + 4096 + 1000 > src.data() + src.size() || d0 + 4096 + 1000 > dst.data() + dst.size()) GTEST_SKIP();
    // The destination starts at page offset 0, so the source offset is itself the distance between
    // the two page offsets.
    for (std::size_t soff : {0u, 160u, 16u, 4000u})
        for (std::size_t len : {64u, 1000u, 4000u}) {
            std::fill(dst.begin(), dst.end(), kFill);
            copyBytesAsm_sse(s0 + soff, d0, static_cast<std::uint32_t>(len));
            EXPECT_EQ(0, std::memcmp(d0, s0 + soff, len)) << soff << " " << len;
            // The first byte behind the copy must be untouched, whichever end the copy started
            // from.
            EXPECT_EQ(d0[len], kFill);
        }
}

// 1 MB and more asks for the cache size; below it does not.  A reported cache
// of at most twice the request streams; no cache, or a larger one, does not.
TEST(SseKernels, CopyThresholdAndStreamingPath) {
    struct Case {
        std::size_t len, sa, da;
        int cache;
        bool asks;
    };
    // A 1 MB copy with a 2 MB cache sits exactly on the limit of twice the request and streams.
    // With 8 MB reported, a copy of 1 MB and 64 bytes asks but does not stream.
    const Case cases[] = {
        {(1 << 20) - 1, 0, 0, 1 << 21, false}, {(1 << 20), 0, 0, -1, true},
        {(1 << 20), 0, 0, 1 << 21, true},      {(1 << 20) + 77, 4, 0, 1 << 21, true},
        {(3 << 20) + 5, 3, 7, 1 << 20, true},  {(1 << 20) + 64, 8, 0, 8 << 20, true},
    };
    for (const Case& c : cases) {
        FakeCache fake(c.cache);
        Guarded src(c.len, c.sa), dst(c.len, c.da);
        // Repeats only every 2048 bytes, so a whole 64-byte block written to a neighbouring place
        // would be caught.
        for (std::size_t i = 0; i < c.len; ++i) src.data()[i] = static_cast<unsigned char>((i * 131) >> 3);
        copyBytesAsm_sse(src.data(), dst.data(), static_cast<std::uint32_t>(c.len));
        EXPECT_EQ(0, std::memcmp(dst.data(), src.data(), c.len)) << c.len;
        EXPECT_TRUE(dst.guardsIntact()) << c.len;
        EXPECT_EQ(probeCalls > 0, c.asks) << c.len;
    }
}

TEST(SseKernels, WrapperStatuses) {
    std::vector<unsigned char> a(64, 1), b(64, 2);
    float f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Row {
        const char* what;
        int status, expected;
    };
    // The calls run while this table is built, so all of them have finished before the first
    // status is compared and before the buffers are examined.
    const Row rows[] = {
        {"zero null", zeroBytes_sse(nullptr, 4), STATUS_NULL_POINTER},
        {"zero 0 bytes", zeroBytes_sse(a.data(), 0), STATUS_BAD_LENGTH},
        {"zero -1 bytes", zeroBytes_sse(a.data(), -1), STATUS_BAD_LENGTH},
        {"floats null", zeroFloats_sse(nullptr, 4), STATUS_NULL_POINTER},
        {"floats 0", zeroFloats_sse(f, 0), STATUS_BAD_LENGTH},
        {"copy null source", copyBytes_sse(nullptr, b.data(), 4), STATUS_NULL_POINTER},
        {"copy null destination", copyBytes_sse(a.data(), nullptr, 4), STATUS_NULL_POINTER},
        {"copy 0 bytes", copyBytes_sse(a.data(), b.data(), 0), STATUS_BAD_LENGTH},
    };
    for (const Row& r : rows) EXPECT_EQ(r.status, r.expected) << r.what;
    EXPECT_TRUE(allBytes(a.data(), 64, 1) && allBytes(b.data(), 64, 2)) << "failed calls wrote";
    // The length counts floats, not bytes: three floats from f + 1 clear f[1] to f[3], and the
    // neighbours f[0] and f[4] must keep their values.
    EXPECT_EQ(zeroFloats_sse(f + 1, 3), STATUS_OK);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1] + f[2] + f[3], 0.0f);
    EXPECT_EQ(f[4], 5.0f);
    EXPECT_EQ(copyBytes_sse(a.data(), b.data(), 10), STATUS_OK);
    // Byte 10 is the first one past the copy and still holds its old 2.
    EXPECT_TRUE(allBytes(b.data(), 10, 1) && b[10] == 2);
}
