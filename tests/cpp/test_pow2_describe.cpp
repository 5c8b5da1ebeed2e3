// The map of the power-of-two paths: every variant's pow2Describe (the stages
// its real transform runs, from the predicates the transform asks) against
// pow2_paths.txt, for real orders 0 to 22, both directions, out of place and
// in place.  A change of which path runs where changes the map.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/pow2_describe.h"
#include "core/test_seam.h"
#include "fps/fps.h"

namespace {

struct Entry {
    std::string header;  // "variant order direction placement"
    std::string variant;
    int order = 0;
    bool inverse = false;
    bool inPlace = false;
    std::string stages;
};

std::vector<Entry> readMap() {
    const std::string here = __FILE__;
    std::ifstream in(here.substr(0, here.find_last_of('/') + 1) + "pow2_paths.txt");
    std::vector<Entry> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("== ", 0) == 0) {
            Entry e;
            e.header = line.substr(3);
            char variant[16], direction[16], placement[16];
            if (std::sscanf(e.header.c_str(), "%15s %d %15s %15s", variant, &e.order, direction, placement) != 4)
                continue;
            e.variant = variant;
            e.inverse = std::string(direction) == "inverse";
            e.inPlace = std::string(placement) == "in-place";
            entries.push_back(e);
        } else if (!entries.empty()) {
            entries.back().stages += line + '\n';
        }
    }
    return entries;
}

using Describe = std::string (*)(int, int, bool, bool);

struct Variant {
    const char* name;
    int index;  // as fps::testing::forceVariant numbers them
    Describe describe;
};

const Variant kVariants[] = {{"sse", 0, fps::sse::pow2Describe},
                             {"avx2", 1, fps::avx2::pow2Describe},
                             {"avx512", 2, fps::avx512::pow2Describe},
                             {"apx", 3, fps::apx::pow2Describe}};

TEST(Pow2Paths, EveryVariantFollowsTheMap) {
    const std::vector<Entry> entries = readMap();
    ASSERT_EQ(entries.size(), 4u * 23 * 2 * 2) << "pow2_paths.txt not found or incomplete";
    for (const Variant& v : kVariants) {
        if (!fps::testing::variantRunsHere(v.index)) continue;
        int checked = 0;
        for (const Entry& e : entries) {
            if (e.variant != v.name) continue;
            EXPECT_EQ(v.describe(e.order, FLAG_SCALE_INV, e.inverse, e.inPlace), e.stages) << e.header;
            ++checked;
        }
        EXPECT_EQ(checked, 23 * 2 * 2) << v.name;
    }
}

// Orders and flags the plans refuse have no stages; the scaling moves the
// forward's last stage out of the joined post-pass and the inverse's scale
// out of the span-16 first pass.
TEST(Pow2Paths, RefusedPlansAndScaling) {
    for (const Variant& v : kVariants) {
        if (!fps::testing::variantRunsHere(v.index)) continue;
        EXPECT_EQ(v.describe(-1, FLAG_SCALE_INV, false, false), "") << v.name;
        EXPECT_EQ(v.describe(31, FLAG_SCALE_INV, false, false), "") << v.name;
        EXPECT_EQ(v.describe(10, 3, false, false), "") << v.name;
    }
    if (fps::testing::variantRunsHere(1)) {
        EXPECT_NE(fps::avx2::pow2Describe(12, FLAG_SCALE_INV, false, false).find("FwdPostPassLast"),
                  std::string::npos);
        EXPECT_EQ(fps::avx2::pow2Describe(12, FLAG_SCALE_FWD, false, false).find("FwdPostPassLast"),
                  std::string::npos);
        EXPECT_NE(fps::avx2::pow2Describe(10, FLAG_SCALE_INV, true, false).find("scaled"), std::string::npos);
        EXPECT_EQ(fps::avx2::pow2Describe(10, FLAG_NO_SCALE, true, false).find("scaled"), std::string::npos);
    }
}

}  // namespace
