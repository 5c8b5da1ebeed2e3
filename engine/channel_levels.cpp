#include "engine/channel_levels.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// Each channel's sum of squares of the frame's samples times 2^-e, over k in increasing
// order; the channels are interleaved, so k runs outside and c inside.
void sums_of_squares(const float* frame, std::int64_t window, std::int64_t ch, int e, std::vector<float>& sums) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (std::int64_t k = 0; k < window; ++k) {
        const float* group = frame + k * ch;
        for (std::int64_t c = 0; c < ch; ++c) {
            const float v = e == 0 ? group[c] : std::ldexp(group[c], -e);
            sums[c] += v * v;
        }
    }
}

// Exponent e with the largest finite magnitude among n values in [2^(e-1), 2^e); 0 when none is above 0.
int finite_peak_exponent(const float* values, std::int64_t n) {
    float peak = 0.0f;
    for (std::int64_t j = 0; j < n; ++j) {
        const float a = std::fabs(values[j]);
        if (a > peak && a <= std::numeric_limits<float>::max()) peak = a;
    }
    return peak > 0.0f ? std::ilogb(peak) + 1 : 0;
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
        const float* frame = samples + i * s.hop * ch;
        sums_of_squares(frame, s.window, ch, 0, sums);
        // A frame loud enough to overflow a sum of squares is summed again scaled by a
        // power of two into [0.5, 1): exact, and its relative levels do not depend on it.
        if (!std::all_of(sums.begin(), sums.end(), [](float v) { return std::isfinite(v); }))
            sums_of_squares(frame, s.window, ch, finite_peak_exponent(frame, s.window * ch), sums);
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
