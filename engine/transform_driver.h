// The transform driver: one whole pitch and time transform of a signal held in a ring.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/option_map.h"
#include "engine/ring_buffer.h"

namespace lurvanto {

// The control curves of one call: "tsfs", "psfs" and "set_f0s", each as a pair of
// vectors under the name + "_ts" (knot times in seconds) and name + "_vs" (values).
using CurveMap = std::map<std::string, AlignedFloatVector>;

// Longest output a transform produces (samples); longer stretches are refused.
inline constexpr std::int64_t MAX_TRANSFORM_OUTPUT = std::int64_t{1} << 28;

// Reads the options (the map is taken over), configures a transform engine, runs it over
// the whole input (which is left as it was), flushes it, soft-clips the output when a
// knee is given, and writes the statistics text and, when output_f0 is set, the f0 track
// as (time, f0, voicing) triples.  The output ring is sized to the predicted output
// length.  Bad option values and curves throw (std::invalid_argument, std::out_of_range,
// std::length_error) before any output is written.
void run_transform(SignalRingBuffer& input, float fs, SignalRingBuffer& output, std::string* stats,
                   SignalRingBuffer* f0_track, const CurveMap& curves, OptionMap options);

}  // namespace lurvanto
