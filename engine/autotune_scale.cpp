/*
 * Turns a key text and a scale code into a short list of pitch classes, then finds the entry
 * nearest to a given pitch class. rebuild() shifts a row of the scale table by key_offset() and
 * stores the result, which nearest_offset() scans, so a new key or scale_code has no effect until
 * rebuild() runs again. parse_scale_name() supplies the code, a position in the same table counted
 * from 1.
 */
#include "engine/autotune_scale.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace lurvanto {

namespace {

// Only the first count degrees belong to the scale; the rest are zero filler that would read as
// extra roots.
struct ScaleDef {
    std::string_view name;
    int count;
    int degrees[12];
};

// Indexed by scale code - 1.
constexpr ScaleDef SCALES[] = {
    {"chromatic", 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"chord_major", 4, {0, 4, 7, 11}},
    {"chord_major7", 4, {0, 4, 7, 10}},
    {"chord_minor", 4, {0, 3, 7, 10}},
    {"pentatonic_major", 5, {0, 2, 4, 7, 9}},
    {"pentatonic_minor", 5, {0, 3, 5, 7, 10}},
};
constexpr int SCALE_COUNT = static_cast<int>(sizeof(SCALES) / sizeof(SCALES[0]));

}  // namespace

int parse_scale_name(std::string_view name) {
    for (int i = 0; i < SCALE_COUNT; ++i) {
        // Row order sets the code, so the table must keep the order of AutotuneScaleCode:
        // chord_major7 is at i = 2 and returns 3.
        if (name == SCALES[i].name) return i + 1;
    }
    std::string known;
    for (int i = 0; i < SCALE_COUNT; ++i) {
        if (i) known += ", ";
        known += SCALES[i].name;
    }
    throw std::invalid_argument("unknown autotune scale name '" + std::string(name) +
                                "' (expected one of " + known + ")");
}

int key_offset(std::string_view key) {
    char letter = key.empty() ? '\0' : key[0];
    const bool has_second = key.size() >= 2;
    char second = has_second ? key[1] : '\0';
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (has_second && second >= 'A' && second <= 'Z') second = static_cast<char>(second - 'A' + 'a');

    // natural, sharp, flat; -1 where the note does not exist
    static constexpr struct { char letter; int natural, sharp, flat; } NOTES[] = {
        {'C', 0, 1, -1}, {'D', 2, 3, 1}, {'E', 4, -1, 3}, {'F', 5, 6, -1},
        {'G', 7, 8, 6},  {'A', 9, 10, 8}, {'B', 11, -1, 10},
    };
    for (const auto& note : NOTES) {
        if (note.letter != letter) continue;
        if (!has_second) return note.natural;
        if (second == '#') return note.sharp;
        if (second == 'b') return note.flat;
        return -1;
    }
    return -1;
}

void AutotuneScale::rebuild() {
    // Checked before anything is written, which is what keeps the old scale intact on a throw.
    if (scale_code < 1 || scale_code > SCALE_COUNT) {
        throw std::invalid_argument("autotune scale code " + std::to_string(scale_code) +
                                    " names no scale");
    }
    const ScaleDef& def = SCALES[scale_code - 1];
    const float offset = static_cast<float>(key_offset(key));

    pitch_classes.resize(def.count + 2);
    float lowest = 12.0f;
    float highest = 0.0f;
    for (int i = 0; i < def.count; ++i) {
        // Key A (offset 9) with chord_major7 gives 9, 13, 16, 19, reduced to 9, 1, 4, 7; the wrap
        // entries are then 13 and -3.
        float x = offset + static_cast<float>(def.degrees[i]);
        while (x < 0.0f) x += 12.0f;
        while (x >= 12.0f) x -= 12.0f;
        pitch_classes.data[i] = x;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
    }
    pitch_classes.data[def.count] = lowest + 12.0f;
    pitch_classes.data[def.count + 1] = highest - 12.0f;
    pitch_classes.length = def.count + 2;
}

// With the entries of A chord_major7, p = 11.5 gives +1.5, up to the wrapped 13, and not -2.5 down
// to 9.
float AutotuneScale::nearest_offset(float p) const {
    const float* e = pitch_classes.data;
    float d = e[0] - p;
    for (int i = 1; i < pitch_classes.length; ++i) {
        if (std::fabs(d) > std::fabs(e[i] - p)) d = e[i] - p;
    }
    return d;
}

}  // namespace lurvanto
