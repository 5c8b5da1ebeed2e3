/*
 * Exercises the channel-level estimator in two stages: the settings call turns a sample rate, a
 * channel count and a window and hop in seconds into whole-sample settings or throws, and the
 * estimator then reads interleaved samples with them. The result holds one time per frame and one
 * level per channel and frame, interleaved like the input. A level is the channel's magnitude over
 * the mean across the channels. The tests cover a hand-worked stereo signal, frame counts,
 * undefined levels and refused settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/channel_levels.h"

namespace {

using lurvanto::channel_level_frame_count;
using lurvanto::channel_level_settings;
using lurvanto::estimate_channel_levels;

TEST(ChannelLevels, WorkedStereoExample) {
    // fs 1000 with 10 ms / 5 ms: window 10, hop 5; 40 stereo elements -> 3 frames.
    const auto s = channel_level_settings(1000.0f, 2, 0.01f, 0.005f);
    EXPECT_EQ(s.window, 10);
    EXPECT_EQ(s.hop, 5);
    std::vector<float> x(40);
    // The sign alternates but the magnitude is constant, so each window sees 0.25 on the left and
    // 0.5 on the right. Their mean is 0.375, which gives 0.25 / 0.375 = 2/3 and 0.5 / 0.375 = 4/3.
    for (int k = 0; k < 20; ++k) {
        x[2 * k] = 0.25f * ((k % 2) ? 1.0f : -1.0f);
        x[2 * k + 1] = 2.0f * x[2 * k];  // right channel twice the left
    }
    const auto r = estimate_channel_levels(x.data(), 40, s);
    ASSERT_EQ(r.levels.size(), 6u);
    ASSERT_EQ(r.times.size(), 3u);
    // A time is the centre of its window: frame 0 spans samples 0 to 9, centred on sample 5 or
    // 0.005 s, and each hop adds 5 samples.
    const float expected_times[] = {0.005f, 0.010f, 0.015f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(r.times[i], expected_times[i]);
        EXPECT_EQ(r.levels[2 * i], 2.0f / 3.0f) << i;
        EXPECT_EQ(r.levels[2 * i + 1], 4.0f / 3.0f) << i;
    }
}

TEST(ChannelLevels, FrameCounts) {
    struct Case { std::int64_t count; int ch; float win, hop; std::int64_t frames; };
    // With L = count / ch, a signal that holds a whole window gives 1 + (L - window) / hop frames
    // in integer division: 1 + (20 - 10) / 5 = 3, and with an empty window 1 + 7 / 2 = 4.
    const Case cases[] = {
        {40, 2, 0.01f, 0.005f, 3},   // L 20
        {41, 2, 0.01f, 0.005f, 3},   // the trailing odd element is ignored
        {16, 2, 0.01f, 0.005f, 0},   // L 8 < window 10
        {20, 2, 0.01f, 0.005f, 1},   // L exactly one window
        {0, 1, 0.01f, 0.005f, 0},
        {7, 1, 0.0f, 0.002f, 4},     // empty window: frames at 0, 2, 4, 6
        {100, 1, 1e30f, 0.005f, 0},  // window beyond any signal
        {100, 1, 0.01f, 1e30f, 1},   // hop beyond any signal: frame 0 only
    };
    for (const auto& c : cases) {
        const auto s = channel_level_settings(1000.0f, c.ch, c.win, c.hop);
        EXPECT_EQ(channel_level_frame_count(c.count, s), c.frames) << c.count << " " << c.win;
        std::vector<float> x(static_cast<std::size_t>(c.count), 0.5f);
        const auto r = estimate_channel_levels(x.data(), c.count, s);
        EXPECT_EQ(r.times.size(), static_cast<std::size_t>(c.frames));
        EXPECT_EQ(r.levels.size(), static_cast<std::size_t>(c.frames * c.ch));
    }
}

TEST(ChannelLevels, MonoSilentAndSubSampleWindows) {
    std::vector<float> x(64);
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.3f * k) + 0.1f;
    const auto mono = estimate_channel_levels(x.data(), 64, channel_level_settings(1000.0f, 1, 0.016f, 0.004f));
    ASSERT_FALSE(mono.levels.empty());
    // A single channel is its own mean, so the ratio is exactly 1 whatever the signal.
    for (float v : mono.levels) EXPECT_EQ(v, 1.0f);

    const std::vector<float> silent(64, 0.0f);
    const auto quiet = estimate_channel_levels(silent.data(), 64, channel_level_settings(1000.0f, 2, 0.01f, 0.005f));
    ASSERT_FALSE(quiet.levels.empty());
    // Silence makes the ratio 0 / 0. NaN compares unequal to itself, hence isnan.
    for (float v : quiet.levels) EXPECT_TRUE(std::isnan(v));

    // Half a sample of window leaves nothing to average. Unlike a hop that short, it is accepted
    // and gives NaN levels.
    const auto tiny = estimate_channel_levels(x.data(), 64, channel_level_settings(1000.0f, 2, 0.0005f, 0.005f));
    ASSERT_FALSE(tiny.levels.empty());
    for (float v : tiny.levels) EXPECT_TRUE(std::isnan(v));
}

TEST(ChannelLevels, RefusesSettingsOutsideTheSupportedRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float fs; int ch; float win, hop; };
    // The negative fs case has negative durations too: the products are +10 and +5 samples, so
    // checking the products alone would let it through.
    const Case cases[] = {
        {1000.0f, 0, 0.01f, 0.005f},       // no channel
        {1000.0f, -3, 0.01f, 0.005f},
        {1000.0f, 2, 0.01f, 0.0005f},      // hop under one sample
        {1000.0f, 2, 0.01f, 0.0f},
        {1000.0f, 2, 0.01f, -0.005f},
        {0.0f, 2, 0.01f, 0.005f},          // fs 0: hop 0
        {1000.0f, 2, -0.01f, 0.005f},      // negative window
        {1000.0f, 2, -1e30f, 0.005f},
        {1000.0f, 2, nan, 0.005f},
        {1000.0f, 2, 0.01f, nan},
        {nan, 2, 0.01f, 0.005f},
        {-1000.0f, 2, -0.01f, -0.005f},    // negative fs
        {1000.0f, 65537, 0.0f, 0.005f},    // a level per channel and frame, whatever the signal
        {1000.0f, 2147483647, 0.01f, 0.005f},
    };
    for (const auto& c : cases)
        EXPECT_THROW(channel_level_settings(c.fs, c.ch, c.win, c.hop), std::invalid_argument)
            << c.fs << " " << c.ch << " " << c.win << " " << c.hop;
}

}  // namespace
