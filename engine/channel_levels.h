// Relative per-channel RMS levels of an interleaved multichannel signal,
// frame by frame.
#pragma once

#include <cstdint>
#include <vector>

namespace lurvanto {

// Frame geometry in samples, derived once from the caller's values.
struct ChannelLevelSettings {
    float fs = 0.0f;
    int channels = 0;
    std::int64_t window = 0;  // samples per frame and channel (may be 0)
    std::int64_t hop = 0;     // at least 1
};

// Derives the window and hop as fs x duration, multiplied in single precision
// and truncated. Throws std::invalid_argument for a sample rate that is not
// positive and finite, fewer than 1 or more than 65536 channels, a negative or
// NaN window, or a hop under one sample (or NaN). A window or hop
// beyond 2^31 samples is held at 2^31, longer than any signal accepted.
ChannelLevelSettings channel_level_settings(float fs, int channels, float window_seconds,
                                            float hop_seconds);

struct ChannelLevels {
    std::vector<float> levels;  // frame-major: levels[i * channels + c]
    std::vector<float> times;   // centre of each frame in seconds
};

// Number of complete frames over count interleaved samples.
std::int64_t channel_level_frame_count(std::int64_t count, const ChannelLevelSettings& settings);

// samples holds count interleaved values (sample k of channel c at k*channels + c);
// a trailing incomplete group is ignored. Each level is the channel's RMS over
// the frame divided by the mean RMS of all channels in that frame, computed in
// single precision (a silent frame or an empty window gives NaN).
ChannelLevels estimate_channel_levels(const float* samples, std::int64_t count,
                                      const ChannelLevelSettings& settings);

}  // namespace lurvanto
