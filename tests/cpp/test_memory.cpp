/*
 * Checks the library's aligned allocator and its version record. A recording heap function,
 * installed for one test, shows what reaches the heap; the alignment test uses real blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "fps/fps.h"

namespace {

std::size_t lastRequest = 0;
void* recordingAlloc(std::size_t n) {
    lastRequest = n;
    return nullptr;  // never actually allocate the huge sizes probed below
}

struct HeapSpy {
    HeapSpy() { lastRequest = 0; fps::setHeapAllocForTesting(recordingAlloc); }
    ~HeapSpy() { fps::setHeapAllocForTesting(nullptr); }
};

TEST(CoreMalloc, RefusesOutOfRangeSizesWithoutTouchingTheHeap) {
    HeapSpy spy;
    // A null result alone could come from the recording heap, so lastRequest staying 0 is what
    // proves the refusal.
    for (int size : {0, -1, -100, 0x7FFFFFB8, 0x7FFFFFFF}) {
        EXPECT_EQ(fps::coreMalloc(size), nullptr) << size;
        EXPECT_EQ(lastRequest, 0u) << size;
    }
    EXPECT_EQ(fps::coreMalloc(0x7FFFFFB7), nullptr);
    // The request is the size plus 72 bytes: 0x7FFFFFB7 + 72 is the largest int, and one more
    // would overflow.
    EXPECT_EQ(lastRequest, 0x7FFFFFFFu);
}

TEST(CoreMalloc, BlocksAreAlignedAndRecordTheirRegion) {
    for (int size = 1; size < 300; size += 7) {
        auto* p = static_cast<unsigned char*>(fps::coreMalloc(size));
        ASSERT_NE(p, nullptr);
        const auto addr = reinterpret_cast<std::uintptr_t>(p);
        EXPECT_EQ(addr % 64, 0u);
        std::uintptr_t region;
        std::memcpy(&region, p - 8, 8);
        // The 8 bytes before the block hold the region's address, so the gap is at least 8.
        EXPECT_GE(addr - region, 8u);
        EXPECT_LE(addr - region, 71u);
        std::memset(p, 0xA5, size);  // the whole block is usable (sanitizers check)
        coreFree(p);
    }
    coreFree(nullptr);
}

TEST(VersionRecord, IsConstantWithTheLibraryTexts) {
    const LibraryVersion* v = coreVersionRecord();
    ASSERT_EQ(v, coreVersionRecord());
    EXPECT_EQ(v->major, 2026);
    // 0xa7ad6ebc read as a signed 32-bit integer.
    EXPECT_EQ(v->revision, -1481806148);
    EXPECT_STREQ(v->target, "core");
    EXPECT_EQ(std::string(v->name), "fpsCore");
    EXPECT_EQ(std::string(v->version), "2026.0.0 (r0xa7ad6ebc)");
    EXPECT_EQ(std::string(v->buildDate), "Mar 27 2026");
}

}  // namespace
