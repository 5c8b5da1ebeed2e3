/*
 * Checks the soft clipper on samples held in a ring, then the text made from the transform
 * counters. The clipper changes the ring in place, so the tests push samples, clip and read them
 * back by position. Known points, a fine ramp and refused knees are covered in turn.
 */
#include "engine/soft_clipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/ring_buffer.h"
#include "engine/transform_stats.h"

using namespace lurvanto;

namespace {

// Knee 0.5, ceiling 127/128: the curve of the clipper at known points.
TEST(SoftClip, KneeTable) {
    // A tolerance of 0 marks points that must be exact: those up to the knee and those at the
    // ceiling. The points between fit 0.5 + 0.4921875 * (1 - (1 - u)^3) with u = (in - 0.5) /
    // 1.4765625; input 1.0 has u = 0.3386 and gives 0.84980.
    const struct {
        float in;
        float out;
        float tol;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},          {0.3f, 0.3f, 0.0f},          {0.5f, 0.5f, 0.0f},
        {-0.5f, -0.5f, 0.0f},        {0.6f, 0.59338f, 2e-5f},     {1.0f, 0.84980f, 2e-5f},
        {1.5f, 0.97564f, 2e-5f},     {-1.0f, -0.84980f, 2e-5f},   {1.9765625f, 0.9921875f, 0.0f},
        {2.5f, 0.9921875f, 0.0f},    {-40.0f, -0.9921875f, 0.0f}, {1e30f, 0.9921875f, 0.0f},
    };
    SignalRingBuffer ring;
    const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
    // Start the samples near the end of the storage so that they wrap round.
    ring.reset(n + 3);
    ring.push_value(0.0f, 5);
    ring.pop(5);
    for (const auto& c : cases) ring.push(c.in);
    soft_clip(ring, 0.5f, SOFT_CLIP_CEILING);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].in);
        EXPECT_NEAR(ring.at(i), cases[i].out, cases[i].tol);
    }
}

TEST(SoftClip, MonotonicAndBounded) {
    SignalRingBuffer ring;
    const int n = 4001;
    ring.reset(n);
    for (int i = 0; i < n; ++i) ring.push(-4.0f + 8.0f * static_cast<float>(i) / (n - 1));
    soft_clip(ring, 0.25f, SOFT_CLIP_CEILING);
    for (int i = 1; i < n; ++i) {
        // Equality is allowed because the curve is flat beyond the ceiling.
        EXPECT_GE(ring.at(i), ring.at(i - 1));
        EXPECT_LE(std::fabs(ring.at(i)), SOFT_CLIP_CEILING);
    }
}

TEST(SoftClip, RefusesKneesOutsideTheCeiling) {
    SignalRingBuffer ring;
    ring.reset(4);
    ring.push(2.0f);
    // The knee must lie strictly between 0 and the ceiling. NaN fails every ordered comparison, so
    // the check has to reject it too.
    for (float knee : {0.9921875f, 1.0f, 5.0f, 0.0f, -0.5f, NAN}) {
        SCOPED_TRACE(knee);
        EXPECT_THROW(soft_clip(ring, knee, SOFT_CLIP_CEILING), std::invalid_argument);
        // The sample lies above the ceiling, so any clipping done before the refusal would show.
        EXPECT_EQ(ring.at(0), 2.0f);
    }
}

TEST(TransformStats, ExactText) {
    // New counters start at zero without being set.
    TransformCounters zero;
    EXPECT_EQ(transform_stats_json(zero),
              "{\"ola\":{\"nb_output_buffer_overflows\":0,\"nb_imperfect_reconstruction\":0},\"sync_nb\":0,"
              "\"sync_nb_failed\":0,\"ps_nb\":0,\"ps_nb_over_max\":0,\"ts_nb_missed_skipped\":0,"
              "\"ts_nb_buffer_full\":0}");
    TransformCounters c;
    c.sync_nb = 12;
    c.sync_nb_failed = 1;
    c.ps_nb = 40;
    // A negative count must be printed with its sign.
    c.nb_imperfect_reconstruction = -3;
    EXPECT_EQ(transform_stats_json(c),
              "{\"ola\":{\"nb_output_buffer_overflows\":0,\"nb_imperfect_reconstruction\":-3},\"sync_nb\":12,"
              "\"sync_nb_failed\":1,\"ps_nb\":40,\"ps_nb_over_max\":0,\"ts_nb_missed_skipped\":0,"
              "\"ts_nb_buffer_full\":0}");
}

}  // namespace
