/*
 * Checks how stretch values become time: the factor and rate a value stands for, curves read at a
 * time, and the integral that gives the output time an input span turns into. Curves are filled
 * from lists, installed in a TimeCurve and read through a cursor the curve keeps, so the order of
 * reads is part of what is tested. Curves with too few values must be refused, and the segment
 * integral is compared in float and double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "engine/engine_math.h"
#include "engine/time_map.h"

using namespace lurvanto;

namespace {

// Replaces the contents of v. The length is set as its own step after resize, so a vector can be
// filled again with more values, as the refusal tests do.
void fill(AlignedFloatVector& v, std::initializer_list<float> xs) {
    v.resize(static_cast<int>(xs.size()));
    int i = 0;
    for (float x : xs) v.data[i++] = x;
    v.length = static_cast<int>(xs.size());
}

}  // namespace

// Values from 0 up give the factor 1 + v and negative ones 1 / (1 - v), so v and -v are
// reciprocal: 1 gives 2, -1 gives 0.5. The factor stays above 0 even at -3, where it is 1 / 4.
TEST(StretchFactor, SignConvention) {
    struct Case {
        float v, s;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.5f, 1.5f}, Case{-0.5f, 2.0f / 3.0f}, Case{1.0f, 2.0f},
                         Case{-1.0f, 0.5f}, Case{-3.0f, 0.25f}}) {
        EXPECT_FLOAT_EQ(stretch_factor(c.v), c.s) << c.v;
        EXPECT_FLOAT_EQ(stretch_rate(c.v), 1.0f / c.s) << c.v;
    }
}

TEST(CurveValueAt, Reads) {
    AlignedFloatVector t, v;
    fill(t, {0.0f, 1.0f, 2.0f, 4.0f});
    fill(v, {10.0f, 20.0f, 0.0f, 8.0f});
    struct Case {
        double t;
        float want;
    };
    // reads in increasing time with the cursor moving
    const Case cases[] = {{-1.0, 10.0f}, {0.0, 10.0f}, {0.25, 12.5f}, {1.0, 20.0f}, {1.5, 10.0f},
                          {2.0, 0.0f},   {3.0, 4.0f},  {4.0, 8.0f},   {9.0, 8.0f}};
    // One curve serves the whole list, so the cases must stay in increasing time. Reads between
    // knots are linear: 3.0 lies halfway from (2, 0) to (4, 8) and gives 4.
    TimeCurve c;
    c.install(t, v, "test");
    for (const auto& k : cases) EXPECT_FLOAT_EQ(curve_value_at(c, k.t, true), k.want) << k.t;

    // an earlier time than the cursor's segment extrapolates from that segment
    TimeCurve e;
    e.install(t, v, "test");
    EXPECT_FLOAT_EQ(curve_value_at(e, 3.0, true), 4.0f);
    EXPECT_EQ(e.cursor, 2);
    // The cursor does not go back: segment 2 rises by 4 per second from 0 at time 2, so time 1
    // reads 0 - 4 = -4 and not the knot's 20.
    EXPECT_FLOAT_EQ(curve_value_at(e, 1.0, true), -4.0f);
    EXPECT_EQ(e.cursor, 2);

    // without update the cursor stays where it was
    TimeCurve f;
    f.install(t, v, "test");
    EXPECT_FLOAT_EQ(curve_value_at(f, 3.0, false), 4.0f);
    EXPECT_EQ(f.cursor, 0);
}

TEST(CurveValueAt, SingleKnotAndRepeatedKnot) {
    AlignedFloatVector t1, v1;
    fill(t1, {0.5f});
    fill(v1, {3.0f});
    TimeCurve one;
    one.install(t1, v1, "one");
    for (double t : {-5.0, 0.5, 0.75, 100.0}) EXPECT_EQ(curve_value_at(one, t, true), 3.0f) << t;

    // a step written with a repeated knot time reads finite values on both sides
    AlignedFloatVector t, v;
    fill(t, {0.0f, 1.0f, 1.0f, 2.0f});
    fill(v, {0.0f, 0.0f, 1.0f, 1.0f});
    TimeCurve step;
    step.install(t, v, "step");
    // The segment from 1 to 1 has no length, and dividing by it would give NaN. A read at exactly
    // 1.0 still gives the value before the step.
    for (auto [time, want] : {std::pair{0.5, 0.0f}, {1.0, 0.0f}, {1.5, 1.0f}, {2.5, 1.0f}}) {
        EXPECT_FLOAT_EQ(curve_value_at(step, time, true), want) << time;
    }
}

TEST(TimeCurve, InstallRefusesTooFewValues) {
    AlignedFloatVector t, v, none;
    fill(t, {0.0f, 1.0f, 2.0f});
    fill(v, {1.0f, 2.0f});
    TimeCurve c;
    // A failed install leaves the curve not installed, and the same object then accepts a matching
    // pair.
    EXPECT_THROW(c.install(t, v, "psfs"), std::invalid_argument);
    EXPECT_FALSE(c.installed());
    EXPECT_THROW(c.install(none, v, "psfs"), std::invalid_argument);
    fill(v, {1.0f, 2.0f, 3.0f});
    c.install(t, v, "psfs");
    EXPECT_TRUE(c.installed());
    EXPECT_THROW(check_curve_lengths("tsfs", 4, 3), std::invalid_argument);
    EXPECT_NO_THROW(check_curve_lengths("tsfs", 3, 3));
}

TEST(TimeMap, StepLookupAndConsumption) {
    TimeMap m;
    for (float k : {0.0f, 1.0f, 2.0f}) {
        m.input_times.push_back(k * 10.0f);
        m.output_times.push_back(k);
        m.rates.push_back(k + 1.0f);
    }
    EXPECT_EQ(m.rate_at(0.5, false), 1.0f);
    // An entry applies from its own output time on, so 1.0 already reads the second rate.
    EXPECT_EQ(m.rate_at(1.0, false), 2.0f);
    EXPECT_EQ(m.size(), 3);
    // With consumption on, entries that have ended are dropped from the three lists together and
    // the one in force stays: at 1.5 the entry at 0 goes, the entry at 1 remains.
    EXPECT_EQ(m.rate_at(1.5, true), 2.0f);
    EXPECT_EQ(std::vector<float>(m.output_times.begin(), m.output_times.end()), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(std::vector<float>(m.input_times.begin(), m.input_times.end()), (std::vector<float>{10.0f, 20.0f}));
    EXPECT_EQ(std::vector<float>(m.rates.begin(), m.rates.end()), (std::vector<float>{2.0f, 3.0f}));
    // Past the last time the last rate holds, and this read drops nothing.
    EXPECT_EQ(m.rate_at(5.0, true), 3.0f);
    EXPECT_EQ(m.size(), 2);

    TimeMap one;
    one.input_times.push_back(0.0f);
    one.output_times.push_back(0.0f);
    one.rates.push_back(0.5f);
    for (double t : {-1.0, 0.0, 3.0}) EXPECT_EQ(one.rate_at(t, true), 0.5f) << t;
    EXPECT_EQ(one.size(), 1);
}

TEST(TimeWarpIntegral, Cases) {
    struct Case {
        const char* what;
        std::initializer_list<float> times, values;
        double T, want;
    };
    const double ln2 = std::log(2.0);
    // The rate, not the factor, runs linearly between knots. On the ramp from 0 to 1 it falls from
    // 1 to 0.5, and the integral of 1 / (1 - t / 2) over one second is 2 ln 2; after the last knot
    // the factor 2 holds, adding 2 * 2 = 4 by T = 3.
    const Case cases[] = {
        {"empty curve", {}, {}, 3.0, 3.0},
        {"non-positive T", {0.0f, 1.0f}, {1.0f, 1.0f}, -0.5, -0.5},
        {"all zero", {0.0f, 1.0f, 2.0f}, {0.0f, 0.0f, 0.0f}, 5.0, 5.0},
        {"constant +1 doubles", {0.0f, 1.0f, 3.0f}, {1.0f, 1.0f, 1.0f}, 2.5, 5.0},
        {"constant -1 halves", {0.0f, 1.0f, 3.0f}, {-1.0f, -1.0f, -1.0f}, 2.5, 1.25},
        {"ramp 0 to 1 over one second", {0.0f, 1.0f}, {0.0f, 1.0f}, 1.0, 2.0 * ln2},
        {"ramp then trail", {0.0f, 1.0f}, {0.0f, 1.0f}, 3.0, 2.0 * ln2 + 4.0},
        {"lead before a positive first knot", {2.0f, 3.0f}, {1.0f, 0.0f}, 1.5, 3.0},
        {"lead then segments", {1.0f, 2.0f}, {1.0f, 1.0f}, 4.0, 8.0},
        {"half a ramp: rate 1 to 0.75", {0.0f, 2.0f}, {0.0f, 1.0f}, 1.0, 4.0 * std::log(4.0 / 3.0)},
        {"step with a repeated knot", {0.0f, 1.0f, 1.0f, 2.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, 2.0, 3.0},
        {"step, T past the end", {0.0f, 1.0f, 1.0f, 2.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, 3.0, 5.0},
        {"step, T inside the first part", {0.0f, 1.0f, 1.0f, 2.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, 0.5, 0.5},
    };
    for (const auto& c : cases) {
        AlignedFloatVector t, v;
        fill(t, c.times);
        fill(v, c.values);
        EXPECT_NEAR(time_warp_integral(t, v, c.T), c.want, 1e-6 * std::max(1.0, std::fabs(c.want))) << c.what;
    }
}

// The values are read at every knot time: a curve with fewer values is refused
// before anything is read (no knot time at all needs no value).
TEST(TimeWarpIntegral, RefusesTooFewValues) {
    AlignedFloatVector t, v;
    fill(t, {0.0f, 1.0f, 2.0f});
    fill(v, {1.0f, 1.0f});
    EXPECT_THROW(time_warp_integral(t, v, 3.0), std::invalid_argument);
    AlignedFloatVector none;
    EXPECT_THROW(time_warp_integral(t, none, 3.0), std::invalid_argument);
    EXPECT_EQ(time_warp_integral(none, v, 3.0), 3.0);
    fill(v, {1.0f, 1.0f, 1.0f, 5.0f});  // extra values are not read by the segments
    EXPECT_DOUBLE_EQ(time_warp_integral(t, v, 2.0), 4.0);
}

// The single-precision warped knot times of the transform use the same segment
// integral; whole segments agree with the double-precision integral.
TEST(WarpSegment, FloatAndDoubleAgree) {
    const float ra = stretch_rate(0.0f), rb = stretch_rate(1.0f);
    EXPECT_NEAR(warp_segment<float>(1.0f, 1.0f, ra, rb), 2.0 * std::log(2.0), 1e-6);
    EXPECT_DOUBLE_EQ(warp_segment<double>(1.0, 1.0, ra, rb), 2.0 * std::log(2.0));
    // nearly equal rates take the linear form
    EXPECT_DOUBLE_EQ(warp_segment<double>(2.0, 2.0, 0.5, 0.5 + 5e-7), 4.0);
    // Equal rates would make the logarithmic form 0 / 0, hence the linear one: 2 / 0.5 = 4. For
    // the nearly equal pair above, the logarithm would give about 4 - 2e-6, outside the tolerance.
    EXPECT_FLOAT_EQ(warp_segment<float>(2.0f, 2.0f, 0.5f, 0.5f), 4.0f);
}

TEST(InterpClamped, Reads) {
    const float v[] = {1.0f, 3.0f, 7.0f};
    struct Case {
        float pos, want;
    };
    // Positions outside the table take the nearest end value, and NaN takes the first. 1.25 gives
    // 3 + 0.25 * 4 = 4.
    for (const Case c : {Case{-2.0f, 1.0f}, Case{0.0f, 1.0f}, Case{0.5f, 2.0f}, Case{1.25f, 4.0f},
                         Case{2.0f, 7.0f}, Case{9.0f, 7.0f}, Case{NAN, 1.0f}}) {
        EXPECT_FLOAT_EQ(interp_clamped(v, 3, c.pos), c.want) << c.pos;
    }
    const float one[] = {5.0f};
    EXPECT_EQ(interp_clamped(one, 1, 0.5f), 5.0f);
}
