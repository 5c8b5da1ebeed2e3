#include "engine/channel_levels.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace lurvanto {

namespace {

// 2^31: longer than any signal (rings hold fewer than 2^31 samples).
constexpr float SAMPLE_COUNT_LIMIT = 2147483648.0f;

// Largest channel count accepted.
constexpr int MAX_CHANNELS = 65536;

std::int64_t samples_held(float samples) {
    return samples >= SAMPLE_COUNT_LIMIT ? static_cast<std::int64_t>(SAMPLE_COUNT_LIMIT)
                                         : static_cast<std::int64_t>(samples);
}

}  // namespace

ChannelLevelSettings channel_level_settings(float fs, int channels, float window_seconds,
                                            float hop_seconds) {
    if (!std::isfinite(fs) || !(fs > 0.0f))
        throw std::invalid_argument("fs must be a positive finite sample rate, got " + std::to_string(fs) + ".");
    // Every frame holds one level per channel whatever the signal's length (a frame
    // of an empty window exists over no samples at all), so the count is bounded.
    if (channels < 1 || channels > MAX_CHANNELS)
        throw std::invalid_argument("channels must be between 1 and " + std::to_string(MAX_CHANNELS) + ", got " +
                                    std::to_string(channels) + ".");
    const float window = fs * window_seconds;
    const float hop = fs * hop_seconds;
    if (!(window >= 0.0f))
        throw std::invalid_argument("The window must not be negative (fs x window duration).");
    if (!(hop >= 1.0f))
        throw std::invalid_argument("The hop must be at least one sample (fs x hop duration).");
    ChannelLevelSettings settings;
    settings.fs = fs;
    settings.channels = channels;
    settings.window = samples_held(window);
    settings.hop = samples_held(hop);
    return settings;
}

std::int64_t channel_level_frame_count(std::int64_t count, const ChannelLevelSettings& s) {
    const std::int64_t length = count / s.channels;
    if (length < s.window) return 0;
    return (length - s.window) / s.hop + 1;
}

ChannelLevels estimate_channel_levels(const float* samples, std::int64_t count,
                                      const ChannelLevelSettings& s) {
    const std::int64_t frames = channel_level_frame_count(count, s);
    const std::int64_t ch = s.channels;
    ChannelLevels out;
    out.levels.resize(static_cast<std::size_t>(frames * ch));
    out.times.resize(static_cast<std::size_t>(frames));
    std::vector<float> sums(static_cast<std::size_t>(ch));
    const float window = static_cast<float>(s.window);
    const float half_window = window * 0.5f;

    for (std::int64_t i = 0; i < frames; ++i) {
        // Each channel's sum of squares runs over k in increasing order; the
        // channels are interleaved, so walk k outside and c inside.
        std::fill(sums.begin(), sums.end(), 0.0f);
        const float* frame = samples + i * s.hop * ch;
        for (std::int64_t k = 0; k < s.window; ++k) {
            const float* group = frame + k * ch;
            for (std::int64_t c = 0; c < ch; ++c) sums[c] += group[c] * group[c];
        }
        float level_sum = 0.0f;
        for (std::int64_t c = 0; c < ch; ++c) {
            sums[c] = std::sqrt(sums[c] / window);
            level_sum += sums[c];
        }
        const float mean = level_sum / static_cast<float>(ch);
        float* levels = out.levels.data() + i * ch;
        for (std::int64_t c = 0; c < ch; ++c) levels[c] = sums[c] / mean;
        out.times[i] = (half_window + static_cast<float>(i * s.hop)) / s.fs;
    }
    return out;
}

}  // namespace lurvanto
