// The framing loop shared by the overlap-add engine and the frame analysers:
// samples of a caller's ring are appended to a window-length input ring, and
// every time that ring is full the caller's frame step runs.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/ring_buffer.h"

namespace lurvanto {

// Appends the samples of `in` (read from its read index on, not consumed) to
// `input` in pieces that never overfill `winlen` samples; whenever `input`
// holds `winlen` samples, `on_full()` runs and must drop at least one sample
// from `input` or return false.  Returns the count of samples taken from `in`:
// all of them, or those taken before on_full() returned false.
template <typename OnFull>
int feed_frames(SignalRingBuffer& input, const SignalRingBuffer& in, int winlen, OnFull&& on_full) {
    int taken = 0;
    while (taken < in.count) {
        const int k = std::min(in.count - taken, winlen - input.count);
        input.push_from(in, taken, k);
        taken += k;
        if (input.count == winlen && !on_full()) return taken;
    }
    return taken;
}

// Appends zeros to `input` until it holds `winlen` samples; true when any
// were appended.
inline bool pad_to_window(SignalRingBuffer& input, int winlen) {
    if (input.count >= winlen) return false;
    input.push_value(0.0f, winlen - input.count);
    return true;
}

// Checks a frame configuration that arrives from callers: a positive finite
// sample rate, a window of at least 2 samples and a hop of 1 to winlen
// samples.  Throws std::invalid_argument naming the offending value.
void check_frame_settings(float fs, long long winlen, long long hop);

// trunc(fs * factor) in double precision, saturated to the int range.
int default_frame_length(float fs, double factor);

// A frame configuration in samples.
struct FrameSettings {
    int winlen;
    int hop;
};

// The window length and hop a caller asked for, a negative value standing for
// the default (a 10 ms window, a 5 ms hop at fs), checked with
// check_frame_settings.
FrameSettings resolve_frame_settings(float fs, int winlen, int hop);

// Writes resolved settings back to the caller's params, sizes the input ring
// to one window and sets the unit-sum Hamming window of that length.
template <typename Params>
void apply_frame_settings(const FrameSettings& settings, Params& params, SignalRingBuffer& input,
                          AlignedFloatVector& window) {
    params.hop = settings.hop;
    params.winlen = settings.winlen;
    input.reset(settings.winlen);
    window.resize(settings.winlen);
    window.set_hamming_window(settings.winlen);
}

// Resets `track` to the f0 track of n frames, frame by frame: times[k], f0s[k],
// voicings[k] (the three hold n values each).  Throws std::length_error when
// the 3 n values would not fit a ring.
void store_f0_track(SignalRingBuffer& track, const std::vector<float>& times, const std::vector<float>& f0s,
                    const std::vector<float>& voicings);

}  // namespace lurvanto
