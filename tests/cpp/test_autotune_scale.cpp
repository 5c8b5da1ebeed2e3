/*
 * Checks how a key and a scale become a list of pitch classes, and how a pitch is snapped to the
 * nearest entry. The table-driven cases set `key` and a code from `parse_scale_name`, call
 * `rebuild()`, then read `pitch_classes` or call `nearest_offset`. Key parsing and scale-name
 * parsing are also tested alone, as is a rebuild that throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/autotune_scale.h"

using namespace lurvanto;

namespace {

// Copies the list into a vector so that `==` compares length, values and order together.
std::vector<float> entries(const AutotuneScale& s) {
    return std::vector<float>(s.pitch_classes.data, s.pitch_classes.data + s.pitch_classes.length);
}

}  // namespace

// A newly constructed object already holds its list, with no `rebuild()` call. The last two
// entries are the wraps: the lowest note plus 12 (0 + 12 = 12) and the highest minus 12 (10 - 12 =
// -2).
TEST(AutotuneScale, DefaultIsCMajor7WithBothWraps) {
    AutotuneScale s;
    EXPECT_EQ(s.key, "C");
    EXPECT_EQ(s.scale_code, SCALE_CHORD_MAJOR7);
    EXPECT_EQ(entries(s), (std::vector<float>{0, 4, 7, 10, 12, -2}));
}

TEST(AutotuneScale, KeysAndScalesInStoredOrder) {
    struct Case {
        const char* key;
        const char* scale;
        std::vector<float> want;
    };
    // Notes run upward from the root modulo 12, so they need not be sorted; the upper wrap
    // precedes the lower. For "db" the notes are 1, 5, 8, 0, giving wraps 0 + 12 = 12 and 8 - 12 =
    // -4.
    const Case cases[] = {
        {"F#", "chromatic", {6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 12, -1}},
        {"Bb", "pentatonic_major", {10, 0, 2, 5, 7, 12, -2}},
        {"db", "chord_major", {1, 5, 8, 0, 12, -4}},
        {"DB", "chord_major", {1, 5, 8, 0, 12, -4}},
        {"c#", "chord_minor", {1, 4, 8, 11, 13, -1}},
        {"A", "chord_minor", {9, 0, 4, 7, 12, -3}},
        {"G", "pentatonic_minor", {7, 10, 0, 2, 5, 12, -2}},
        {"C#m", "chord_major7", {1, 5, 8, 11, 13, -1}},
        // keys outside the table of notes act as B (offset -1)
        {"E#", "chord_major7", {11, 3, 6, 9, 15, -1}},
        {"Cb", "chord_major7", {11, 3, 6, 9, 15, -1}},
        {"Fb", "chord_major7", {11, 3, 6, 9, 15, -1}},
        {"B#", "chord_major7", {11, 3, 6, 9, 15, -1}},
        {"H", "chord_major7", {11, 3, 6, 9, 15, -1}},
        {"", "chord_major7", {11, 3, 6, 9, 15, -1}},
        {"C major", "chord_major7", {11, 3, 6, 9, 15, -1}},
    };
    for (const auto& c : cases) {
        AutotuneScale s;
        s.key = c.key;
        s.scale_code = parse_scale_name(c.scale);
        s.rebuild();
        EXPECT_EQ(entries(s), c.want) << "key '" << c.key << "' scale " << c.scale;
        // A rebuild must leave no spare capacity, whatever the scale's size.
        EXPECT_EQ(s.pitch_classes.capacity, s.pitch_classes.length);
    }
}

TEST(AutotuneScale, KeyOffsets) {
    struct Case {
        const char* key;
        int want;
    };
    // Letter case is ignored and text after a matched note is too, so "Bb7" gives 10. An unmatched
    // second character gives -1 rather than falling back to the letter, as "Ax" shows.
    const Case cases[] = {
        {"C", 0},  {"C#", 1}, {"Cb", -1}, {"D", 2},  {"D#", 3},  {"Db", 1},  {"E", 4},
        {"E#", -1}, {"Eb", 3}, {"F", 5},  {"F#", 6}, {"Fb", -1}, {"G", 7},  {"G#", 8},
        {"Gb", 6},  {"A", 9},  {"A#", 10}, {"Ab", 8}, {"B", 11}, {"B#", -1}, {"Bb", 10},
        {"g", 7},   {"gB", 6}, {"a#", 10}, {"Ax", -1}, {"#", -1}, {"", -1},   {"Bb7", 10},
    };
    for (const auto& c : cases) EXPECT_EQ(key_offset(c.key), c.want) << "key '" << c.key << "'";
}

TEST(AutotuneScale, ScaleNamesAreExactAndUnknownOnesRefused) {
    EXPECT_EQ(parse_scale_name("chromatic"), 1);
    EXPECT_EQ(parse_scale_name("chord_major"), 2);
    EXPECT_EQ(parse_scale_name("chord_major7"), 3);
    EXPECT_EQ(parse_scale_name("chord_minor"), 4);
    EXPECT_EQ(parse_scale_name("pentatonic_major"), 5);
    EXPECT_EQ(parse_scale_name("pentatonic_minor"), 6);
    // Matching is case-sensitive and whole-string: a capital or a trailing space is enough to
    // throw.
    for (const char* bad : {"Chromatic", "", "chord_major ", "major", "chord_minor7"}) {
        EXPECT_THROW(parse_scale_name(bad), std::invalid_argument) << "'" << bad << "'";
    }
}

TEST(AutotuneScale, BadCodeIsRefusedAndKeepsPreviousScale) {
    // One object serves all the bad codes, so the list must survive repeated failures.
    AutotuneScale s;
    for (int code : {0, 7, -1}) {
        s.scale_code = code;
        EXPECT_THROW(s.rebuild(), std::invalid_argument) << code;
        EXPECT_EQ(entries(s), (std::vector<float>{0, 4, 7, 10, 12, -2}));
    }
}

// Snapping goes to the nearest note, across the octave wrap in both directions.
TEST(AutotuneScale, NearestOffset) {
    struct Case {
        const char* key;
        const char* scale;
        float p;
        float want;  // signed distance to the chosen note
    };
    // On equal distances the entry stored first wins, so list order affects results: for G at 11,
    // 10 precedes the wrap 12, giving -1.
    const Case cases[] = {
        {"E", "chord_major", 0.5f, -1.5f},   // B below (11 - 12), not D# above
        {"E", "chord_major", 2.5f, 0.5f},    // D# (3)
        {"C", "chord_major7", 9.0f, 1.0f},   // A -> Bb
        {"C", "chord_major7", 11.5f, 0.5f},  // up to the next C
        {"C", "chord_major7", 0.25f, -0.25f},
        {"C", "chord_major7", 11.0f, -1.0f},  // tie between 10 and 12: earlier entry
        {"A", "chord_minor", 1.0f, -1.0f},
        {"G", "pentatonic_minor", 11.0f, -1.0f},
    };
    for (const auto& c : cases) {
        AutotuneScale s;
        s.key = c.key;
        s.scale_code = parse_scale_name(c.scale);
        s.rebuild();
        EXPECT_FLOAT_EQ(s.nearest_offset(c.p), c.want) << c.key << " " << c.scale << " p=" << c.p;
    }
}
