// The plan rules in which the variants' any-length engines differ: which
// factors the planner picks and how it orders them, the bytes each table of a
// factor plan takes, the work bytes of a factor plan, the layout of a direct
// table, the init share of the chirp set-up's root table and the sizes of the
// power-of-two complex sub-plan.  Everything else (records, methods, passes)
// is one engine.
//
// A variant's AnyLenTraits names its rules as `using Rules = ...`; without it
// the narrow rules (the AVX2 engine's) apply.
#pragma once
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "anylen/anylen_plan.h"
#include "anylen/anylen_planner.h"

namespace fps {
namespace FPS_VARIANT {
namespace anylen {

// Sizes of a power-of-two complex sub-plan of the given order above the
// codelet orders: plan, init and work bytes.
struct CfftSizes {
    std::int64_t spec, init, work;
};

// The sizes the library's large-order complex FFT states for complex order k
// (19 and above): a level of order K splits into leaves of order u = K - s
// (s = 4 for orders 19 to 22, 8 above), which are levels again while u is
// above 18; each level adds its twiddle stream of 4 * 2^K bytes and needs a
// work area of one column block (8 * 2^(s + 6) bytes); the whole adds its
// index tables and at least 64 KiB of work.
inline CfftSizes largeCfftLevels(int K) {
    const int s = K <= 22 ? 4 : 8, u = K - s;
    CfftSizes r{};
    if (u > 18) {
        r = largeCfftLevels(u);
    } else {
        r.spec = up64((std::int64_t(8) << u) + 8);
        r.work = up64(std::int64_t(8) << u);
    }
    r.spec += std::int64_t(4) << K;
    r.work = std::max(r.work, std::int64_t(8) << (s + 6));
    return r;
}
inline CfftSizes largeCfftSizes(int k) {
    CfftSizes r = largeCfftLevels(k);
    r.spec += (std::int64_t(1) << (k - 10)) + 4160;
    r.work = std::max<std::int64_t>(r.work, 65536);
    return r;
}

// What the engine's own sub-plan above order 18 takes (cfftPlanBuild): at a
// 64-byte boundary of its memory the record's 512 bytes, one twiddle table of
// 3 entries per leg point for each radix-4 level (each at a 64-byte
// boundary), the block offsets; a work area of 2^order complex values plus
// its alignment room; nothing in the init buffer.
inline CfftSizes cfftFactorPlanNeeds(int order) {
    const std::int64_t L = std::int64_t(1) << order;
    MixedRadixLevel lv[CFFT_MAX_LEVELS] = {};
    const int firstLog = (order % 2) ? 3 : 4, levels = (order - firstLog) / 2;
    for (int i = 0; i < levels; ++i) lv[i].radix = 4;
    lv[levels].radix = 1 << firstLog;
    fillLevelFields(lv, levels - 1, L);
    std::int64_t spec = 63 + 512;
    for (int i = 0; i < levels; ++i) spec += 63 + 24 * static_cast<std::int64_t>(lv[i].legLength);
    spec += 63 + 4 * static_cast<std::int64_t>(lv[levels - 1].blockCount);
    return {spec, 0, up64(8 * L) + 64};
}

// ---- the AVX2 engine's rules ---------------------------------------------------

struct NarrowRules {
    static constexpr int radixTableFrom = 14;  // odd radices of at least this many points get a radix table
    static constexpr bool directMatrix = false;
    static constexpr int cfftHighestOrder = 28;

    static int chooseFactors(AnyLenPlanRecord* p, int n) { return planFactors(p, n); }
    static void reorder(MixedRadixLevel* lv, int& deepest) { reorderFactors(lv, deepest); }
    static std::int64_t tableBytes(MixedRadixLevel* lv, int deepest, bool) { return factorTableBytes(lv, deepest); }
    static std::int64_t workBytes(const MixedRadixLevel* lv, int deepest, std::int64_t L) {
        return factorWorkBytes(lv, deepest, L);
    }
    static std::int64_t directTableBytes(std::int64_t m) { return up64(16 * m); }
    // The 2m-point root table of an odd length's chirp, counted as the size
    // rule has it.
    static std::int64_t convRootInitBytes(std::int64_t m, bool ownRoots) { return ownRoots ? up64(2 * m) : 0; }
    // Above order 18 the sizes the large-order FFT states for a sub-plan
    // (its plan + 256, its init + 2^order + 128, its work + 64) wherever they
    // cover what the engine's own plan takes: the init share does; the plan
    // and work do not (radix-4 twiddle tables of 8 * 2^order bytes against
    // the large FFT's about 4.5 * 2^order, a pass buffer of 8 * 2^order bytes
    // against its column blocks), so those are the engine's.
    static CfftSizes cfftSizes(int order) {
        const std::int64_t n = std::int64_t(1) << order, c = n + 64;
        if (order <= CFFT_RADIX_MAX_ORDER)
            return {up64(8 * n + 8) + c + 256, order > 10 ? c + 64 : 0, up64(8 * n) + 64};
        const CfftSizes large = largeCfftSizes(order), need = cfftFactorPlanNeeds(order);
        const CfftSizes stated{large.spec + 256, c + large.init + 64, large.work + 64};
        return {std::max(stated.spec, need.spec), std::max(stated.init, need.init),
                std::max(stated.work, need.work)};
    }
};

// ---- the 512-bit engines' rules ----------------------------------------------------

// Factor lists of the lengths the wide planner takes from its table (complex
// lengths, or halves of even real lengths), level 0 first, the first-pass
// factor last.
struct SpecialFactors {
    std::int32_t length;
    std::int8_t count;
    std::int8_t factors[4];
};
inline constexpr SpecialFactors kSpecialFactorLists[] = {
    {18, 2, {6, 3}},        {24, 2, {3, 8}},        {28, 2, {4, 7}},        {30, 2, {5, 6}},
    {36, 2, {6, 6}},        {40, 2, {5, 8}},        {42, 2, {7, 6}},        {48, 2, {6, 8}},
    {50, 2, {10, 5}},       {56, 2, {7, 8}},        {60, 2, {10, 6}},       {63, 2, {7, 9}},
    {66, 2, {6, 11}},       {70, 2, {10, 7}},       {75, 2, {15, 5}},       {80, 2, {5, 16}},
    {84, 2, {14, 6}},       {88, 2, {11, 8}},       {90, 2, {10, 9}},       {96, 2, {6, 16}},
    {98, 2, {7, 14}},       {100, 3, {4, 5, 5}},    {105, 2, {15, 7}},      {108, 2, {9, 12}},
    {110, 2, {10, 11}},     {112, 2, {7, 16}},      {120, 2, {15, 8}},      {126, 2, {14, 9}},
    {140, 2, {10, 14}},     {144, 2, {12, 12}},     {160, 2, {10, 16}},     {162, 3, {6, 3, 9}},
    {168, 2, {14, 12}},     {174, 2, {6, 29}},      {176, 2, {11, 16}},     {180, 2, {15, 12}},
    {192, 2, {12, 16}},     {208, 2, {13, 16}},     {210, 2, {15, 14}},     {216, 3, {3, 9, 8}},
    {224, 2, {14, 16}},     {240, 2, {15, 16}},     {250, 3, {5, 10, 5}},   {252, 3, {4, 9, 7}},
    {255, 2, {15, 17}},     {288, 3, {6, 3, 16}},   {320, 3, {4, 5, 16}},   {336, 3, {7, 3, 16}},
    {360, 3, {5, 9, 8}},    {384, 3, {6, 8, 8}},    {400, 3, {5, 5, 16}},   {432, 3, {6, 9, 8}},
    {440, 3, {11, 5, 8}},   {448, 3, {7, 8, 8}},    {456, 3, {3, 8, 19}},   {480, 3, {6, 10, 8}},
    {500, 4, {5, 5, 4, 5}}, {504, 3, {7, 9, 8}},    {640, 3, {8, 5, 16}},   {656, 2, {16, 41}},
    {720, 3, {15, 3, 16}},  {864, 3, {6, 9, 16}},   {960, 3, {15, 8, 8}},   {1000, 4, {5, 5, 5, 8}},
    {1248, 3, {12, 13, 8}}, {1280, 3, {16, 5, 16}}, {1458, 4, {2, 9, 9, 9}}, {1728, 3, {12, 9, 16}},
    {1920, 3, {8, 15, 16}}, {1960, 4, {5, 7, 7, 8}}, {2916, 4, {6, 6, 9, 9}}, {4116, 4, {7, 7, 12, 7}},
};

// Rules of the AVX-512 and APX engines.  Params supplies what differs between
// those two: the init share of the chirp's root table.
template <class Params>
struct WideRules {
    static constexpr int radixTableFrom = 15;
    static constexpr bool directMatrix = true;
    static constexpr int cfftHighestOrder = 27;

    static int chooseFactors(AnyLenPlanRecord* p, int n) {
        const bool oddReal = p->kind == KIND_ANYLEN_REAL && n % 2 == 1;
        const int m = (p->kind == KIND_ANYLEN_REAL && n % 2 == 0) ? n / 2 : n;
        if (!oddReal) {
            for (const SpecialFactors& s : kSpecialFactorLists) {
                if (s.length != m) continue;
                for (int i = 0; i < s.count; ++i) p->levels[i].radix = s.factors[i];
                p->deepestLevel = s.count - 2;
                return 1;
            }
        }
        const int deepest = planFactorList(p->levels, m, !oddReal);
        if (deepest < -1) return 0;
        p->deepestLevel = deepest;
        return 1;
    }

    // A 4 behind the first factor joins it (unless that is a 6); a first
    // factor of 6, 8 or 16 changes places with a last factor below 16 that is
    // not 3, 8 or 13.
    static void reorder(MixedRadixLevel* lv, int& deepest) {
        joinFourIntoFirstFactor(lv, deepest);
        const int f0 = lv[0].radix, last = lv[deepest + 1].radix;
        if ((f0 == 6 || f0 == 8 || f0 == 16) && last < 16 && last != 3 && last != 8 && last != 13) {
            lv[0].radix = last;
            lv[deepest + 1].radix = f0;
        }
    }

    static std::int64_t directTableBytes(std::int64_t m) { return up64(8 * m * (m + 2)); }

    static std::int64_t twiddleBytes(std::int64_t r, std::int64_t rest, bool oddReal) {
        if (r == 3 || r == 5 || (r <= 16 && !oddReal)) return 64 * r * ((rest + 7) / 8);
        return up64(8 * r * rest);
    }

    static std::int64_t tableBytes(MixedRadixLevel* lv, int deepest, bool oddReal) {
        std::int64_t sum = 0;
        int last = 0;
        for (int i = 0; i <= deepest; ++i) {
            const int r = lv[i].radix;
            if (r % 2 == 1 && r >= radixTableFrom && r != last) {
                sum += directTableBytes(r);
                last = r;
            }
            if (i == deepest) {
                const int f = lv[deepest + 1].radix;
                if (f % 2 == 1 && f >= radixTableFrom && f != last) sum += directTableBytes(f);
            }
            sum += twiddleBytes(r, lv[i].legLength, oddReal);
        }
        return sum + up64(4 * static_cast<std::int64_t>(lv[deepest].blockCount));
    }

    // The pass buffer of L complex values and the scratch of the largest odd
    // factor of 15 or more.
    static std::int64_t workBytes(const MixedRadixLevel* lv, int deepest, std::int64_t L) {
        std::int64_t p = 0;
        for (int i = 0; i <= deepest + 1; ++i) {
            const int r = lv[i].radix;
            if (r % 2 == 1 && r >= radixTableFrom && r > p) p = r;
        }
        return 8 * (L + p) + 128;
    }

    static std::int64_t convRootInitBytes(std::int64_t m, bool ownRoots) {
        return Params::convRootInitBytes(m, ownRoots);
    }
    // Above the codelet orders (7) the sub-plan sizes are the narrow ones.
    static CfftSizes cfftSizes(int order) { return NarrowRules::cfftSizes(order); }
};

// The AVX-512 engine counts the chirp's root table as 2m bytes whatever the
// plan.
struct Avx512RuleParams {
    static std::int64_t convRootInitBytes(std::int64_t m, bool) { return up64(2 * m); }
};

// The APX engine counts the chirp's 2m-point root table in full (16m bytes)
// where the set-up builds it, and nothing where the plan's own roots serve.
struct ApxRuleParams {
    static std::int64_t convRootInitBytes(std::int64_t m, bool ownRoots) { return ownRoots ? up64(16 * m) : 0; }
};

// The rules of a traits type: its Rules member, or the narrow rules.
template <class T, class = void>
struct RulesOf {
    using type = NarrowRules;
};
template <class T>
struct RulesOf<T, std::void_t<typename T::Rules>> {
    using type = typename T::Rules;
};

}  // namespace anylen
}  // namespace FPS_VARIANT
}  // namespace fps
