// The musical scale that automatic pitch correction snaps voiced frames towards.
#pragma once

#include <string>
#include <string_view>

#include "engine/ring_buffer.h"

namespace lurvanto {

enum AutotuneScaleCode : int {
    SCALE_NONE = 0,
    SCALE_CHROMATIC = 1,
    SCALE_CHORD_MAJOR = 2,
    SCALE_CHORD_MAJOR7 = 3,
    SCALE_CHORD_MINOR = 4,
    SCALE_PENTATONIC_MAJOR = 5,
    SCALE_PENTATONIC_MINOR = 6,
};

// Scale code of a scale name: an exact, case-sensitive match of the whole text with
// "chromatic", "chord_major", "chord_major7", "chord_minor", "pentatonic_major" or
// "pentatonic_minor".  Any other text throws std::invalid_argument.
int parse_scale_name(std::string_view name);

// Semitone offset of a key text from C (C = 0 ... B = 11): a note letter with an
// optional '#' or 'b'; the letter is case-folded to upper case and the sign to lower
// case, characters after the second are ignored.  Anything outside the table of
// notes (E#, Cb, Fb, B#, H, the empty key, a second character other than # or b)
// gives -1, which acts as B.
int key_offset(std::string_view key);

// Pitch classes of the scale, in semitones above C, in this stored order: each degree
// (key offset + degree, reduced into [0, 12)), then an upward octave-wrap entry (the
// smallest plus 12) and a downward one (the largest minus 12), so a pitch class near
// either end of the octave finds its nearest note across the wrap.
class AutotuneScale {
public:
    AlignedFloatVector pitch_classes;
    std::string key = "C";
    int scale_code = SCALE_CHORD_MAJOR7;

    AutotuneScale() { rebuild(); }

    // Recomputes pitch_classes from key and scale_code.  A scale code outside 1 ... 6
    // throws std::invalid_argument and leaves the previous scale in place.
    void rebuild();

    // Signed distance in semitones from pitch class p (in [0, 12)) to the nearest
    // entry, scanning the entries in stored order; on equal distance the earlier
    // entry is kept.
    float nearest_offset(float p) const;
};

}  // namespace lurvanto
