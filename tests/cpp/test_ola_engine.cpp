/*
 * Checks that a windowed frame engine gives its input back sample for sample as long as its frame
 * operation changes nothing. Seeded noise goes into an input ring, configure sets up the engine,
 * feed turns input into frames and moves finished samples to an output ring, and flush drives out
 * the tail. After that the engine is finished and needs reset before it accepts input again. The
 * rest covers the edges of that cycle: small or full rings, limited flushes, block-wise driving,
 * extra latency, and settings that must be refused with an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ola_engine.h"
#include "ring_helpers.h"

using namespace lurvanto;

namespace {

// The fixed seed makes a failure repeatable. The checks compare output with this same input, so
// they don't depend on the exact values the distribution yields.
std::vector<float> noise(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (auto& v : x) v = d(rng);
    return x;
}

// The module's way of running the engine: feed everything into an output
// ring of the input's length, then flush without a limit.
std::vector<float> run(OlaEngine& e, OlaParams p, const std::vector<float>& x,
                       OlaParams* applied = nullptr) {
    OlaEngine::configure(p, &e);
    // configure has replaced the -1 entries in the local copy by now, so this hands the caller the
    // values actually used.
    if (applied) *applied = p;
    SignalRingBuffer in, out;
    fill_ring(in, x);
    out.reset(int(x.size()));
    e.feed(in, &out);
    // Leaves the engine finished; a caller that wants to use it again must reset or configure it
    // first.
    e.flush(-1, &out);
    return ring_values(out);
}

void expect_identity(const std::vector<float>& x, const std::vector<float>& y) {
    // Sizes are compared first so that the loop can't read past the end of y. A failed ASSERT only
    // leaves this helper, and the calling test carries on.
    ASSERT_EQ(y.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 4e-6f) << "sample " << i;
}

// Records the frame positions the engine hands to its frame operation.
struct RecordingEngine : OlaEngine {
    std::vector<std::int64_t> in_pos, out_pos;
    int empty_frame = -1;  // index of a frame whose synthesis is left empty
    void process_frame(AlignedFloatVector& a, AlignedFloatVector& s, FrameInfo& info) override {
        in_pos.push_back(info.input_position);
        out_pos.push_back(info.output_position);
        OlaEngine::process_frame(a, s, info);
        // The position was pushed above, so size minus one is the index of the current frame. The
        // length is cleared after the base operation, which would otherwise fill it in again.
        if (int(in_pos.size()) - 1 == empty_frame) s.length = 0;
    }
};

TEST(OlaEngine, ReproducesItsInputSampleForSample) {
    struct Case { float fs; int winlen, hop; };
    // -1 asks for defaults. The explicit pairs cover the smallest window (2/1), frames without
    // overlap (400/400, 441/441) and hops that don't divide the window (301/7, 64/33), where a
    // different number of frames covers different samples.
    const Case cases[] = {
        {8000, -1, -1},  {16000, -1, -1}, {44100, -1, -1}, {48000, -1, -1},
        {8000, 256, 64}, {16000, 400, 400}, {44100, 1024, 256}, {48000, 301, 7},
        {16000, 2, 1},   {44100, 441, 441}, {48000, 64, 33},
    };
    for (const auto& c : cases) {
        // Includes no input at all and lengths shorter than several of the windows, where flush
        // has to produce the whole output.
        for (int len : {0, 1, 5, 150, 1000, 20000}) {
            SCOPED_TRACE(testing::Message() << c.fs << " " << c.winlen << "/" << c.hop << " T=" << len);
            OlaEngine e;
            const auto x = noise(len, unsigned(len + c.winlen));
            expect_identity(x, run(e, {c.fs, c.winlen, c.hop, 0, 0, -1}, x));
            EXPECT_EQ(e.nb_output_buffer_overflows, 0);
            EXPECT_EQ(e.nb_imperfect_reconstruction, 0);
            EXPECT_EQ(e.output_produced, len);
            EXPECT_TRUE(e.frame_info.finished);
        }
    }
}

TEST(OlaEngine, DefaultsAreWrittenBackAndFramesLineUp) {
    struct Case { float fs; int winlen, hop; };
    // The window is 10 ms and the hop 5 ms, with fractions dropped: 44100 Hz gives 441 and 220,
    // not 220.5.
    for (auto c : {Case{44100, 441, 220}, Case{16000, 160, 80}, Case{8000, 80, 40}, Case{48000, 480, 240}}) {
        OlaParams p{c.fs, -1, -1, 0, 0, -1};
        RecordingEngine e;
        const auto x = noise(3000, 3);
        // p is passed by value and also receives the applied settings, so it still holds -1 going
        // in and the real values afterwards.
        const auto y = run(e, p, x, &p);
        EXPECT_EQ(p.winlen, c.winlen);
        EXPECT_EQ(p.hop, c.hop);
        EXPECT_EQ(e.winlen(), c.winlen);
        EXPECT_EQ(e.latency(), c.winlen);
        ASSERT_GE(e.in_pos.size(), 2u);
        for (size_t k = 0; k < e.in_pos.size(); ++k) {
            EXPECT_EQ(e.in_pos[k], std::int64_t(k) * c.hop);
            EXPECT_EQ(e.out_pos[k], e.in_pos[k]);  // base engine: output lines up with input
        }
        expect_identity(x, y);
    }
}

TEST(OlaEngine, EmptyAndShortInputs) {
    OlaEngine e;
    OlaParams p{16000, 160, 80, 0, 0, -1};
    OlaEngine::configure(p, &e);
    SignalRingBuffer in, out;
    in.reset(0);
    out.reset(10);
    EXPECT_EQ(e.feed(in, &out), 0);
    // Flushing an engine that was never given a sample must not emit its padding as output.
    EXPECT_EQ(e.flush(-1, &out), 0);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(e.output_produced, 0);

    // fewer than winlen - L0 samples: no frame in feed, everything from flush
    RecordingEngine r;
    OlaEngine::configure(p, &r);
    const auto x = noise(80, 9);
    fill_ring(in, x);
    out.reset(80);
    // One sample short of a frame: the first needs 160 - 79 = 81. feed still takes all 80 and
    // keeps them for flush.
    EXPECT_EQ(r.feed(in, &out), 80);
    EXPECT_TRUE(r.in_pos.empty());
    EXPECT_EQ(out.count, 0);
    r.flush(-1, &out);
    expect_identity(x, ring_values(out));
}

TEST(OlaEngine, AfterFlushNothingHappensUntilReset) {
    OlaEngine e;
    const auto x = noise(1000, 4);
    run(e, {16000, -1, -1, 0, 0, -1}, x);
    SignalRingBuffer in, out;
    fill_ring(in, x);
    // Twice the room needed, so the zero counts below can't come from a full ring.
    out.reset(2000);
    EXPECT_EQ(e.feed(in, &out), 0);
    EXPECT_EQ(e.flush(-1, &out), 0);
    EXPECT_EQ(out.count, 0);
    // reset starts a new signal but keeps the settings; configure isn't called again.
    e.reset();
    e.feed(in, &out);
    e.flush(-1, &out);
    expect_identity(x, ring_values(out));
}

TEST(OlaEngine, FlushWithALimitStopsEarlyAndContinues) {
    OlaEngine e;
    OlaParams p{16000, 160, 80, 0, 0, -1};
    OlaEngine::configure(p, &e);
    const auto x = noise(1000, 5);
    SignalRingBuffer in, out;
    fill_ring(in, x);
    out.reset(1000);
    e.feed(in, &out);
    int calls = 0;
    while (!e.frame_info.finished) {
        const std::int64_t before = e.output_produced;
        // Output advances in whole hops, so the limit is a minimum rather than a cap: one step of
        // 80 already passes 30, and a call may yield up to 109 samples. Only the call that
        // finishes may yield fewer.
        e.flush(30, &out);
        ++calls;
        ASSERT_LT(calls, 100);
        if (!e.frame_info.finished) {
            EXPECT_GE(e.output_produced - before, 30);
            EXPECT_LT(e.output_produced - before, 30 + p.hop);
        }
    }
    EXPECT_GT(calls, 1);
    expect_identity(x, ring_values(out));
}

TEST(OlaEngine, OutputRingWithoutRoom) {
    OlaParams p{16000, 160, 80, 0, 0, -1};
    const auto x = noise(1000, 6);
    SignalRingBuffer in, out;
    fill_ring(in, x);

    // room for fewer than hop samples: feed stops before the first synthesis
    OlaEngine a;
    OlaEngine::configure(p, &a);
    out.reset(50);
    // 81 samples complete the first frame behind 79 samples of lead-in. feed reports those as
    // taken and goes no further, because a step needs room for a full hop of 80.
    EXPECT_EQ(a.feed(in, &out), 160 - 79);
    EXPECT_EQ(a.output_produced, 0);
    EXPECT_EQ(out.count, 0);

    // half the room: later steps are lost and counted, the time line goes on
    OlaEngine b;
    OlaEngine::configure(p, &b);
    out.reset(500);
    b.feed(in, &out);
    b.flush(-1, &out);
    EXPECT_GT(b.nb_output_buffer_overflows, 0);
    EXPECT_LE(out.count, 500);
    const auto y = ring_values(out);
    // What the ring holds must be the start of the signal, so steps without room are dropped and
    // never overwrite earlier samples.
    for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], x[i], 4e-6f);
}

TEST(OlaEngine, AnEmptySynthesisFrameProducesNothing) {
    RecordingEngine e;
    e.empty_frame = 3;
    const auto x = noise(2000, 7);
    const auto y = run(e, {16000, 160, 80, 0, 0, -1}, x);
    // The empty frame costs exactly one hop: 2000 samples in, 1920 out.
    ASSERT_EQ(y.size(), x.size() - 80);
    // the steps before the empty one are untouched
    for (int i = 0; i < 3 * 80 - 79; ++i) ASSERT_NEAR(y[i], x[i], 4e-6f) << i;
}

TEST(OlaEngine, BlockDrivers) {
    const auto x = noise(5000, 8);
    SignalRingBuffer in;
    fill_ring(in, x);
    // 37 doesn't divide 5000, so the last block has only 5 samples; 5000 passes the whole signal
    // at once.
    for (int block : {1, 37, 256, 5000}) {
        SCOPED_TRACE(block);
        OlaEngine e;
        OlaParams p{16000, 160, 80, 0, 0, block};
        OlaEngine::configure(p, &e);
        SignalRingBuffer out;
        out.reset(5000);
        e.process_all(in, out, block);
        expect_identity(x, ring_values(out));

        // fixed-latency blocks: as many samples out as in, delayed by the window
        OlaEngine f;
        OlaEngine::configure(p, &f);
        SignalRingBuffer chunk, delayed;
        chunk.reset(block);
        delayed.reset(5000);
        for (int pos = 0; pos < 5000; pos += block) {
            const int k = std::min(block, 5000 - pos);
            chunk.clear();
            chunk.push_from(in, pos, k);
            f.process_block(chunk, delayed);
            // Holds from the first call on, before any window is complete; the leading zeros
            // checked below fill that gap.
            ASSERT_EQ(delayed.count, pos + k);
        }
        const auto d = ring_values(delayed);
        // Nothing is flushed here, so the last 160 input samples stay in the engine and the output
        // ends with x[4839].
        for (int j = 0; j < 5000; ++j) ASSERT_NEAR(d[j], j < 160 ? 0.0f : x[j - 160], 4e-6f) << j;
    }
    OlaEngine e;
    OlaParams p{16000, 160, 80, 0, 0, -1};
    OlaEngine::configure(p, &e);
    SignalRingBuffer out;
    out.reset(10);
    EXPECT_THROW(e.process_all(in, out, 0), std::invalid_argument);
}

TEST(OlaEngine, InputRoomIsWholeHopsOfTheInternalRing) {
    OlaEngine e;
    OlaParams p{16000, 160, 70, 0, 0, -1};
    OlaEngine::configure(p, &e);
    EXPECT_EQ(e.output.capacity, 2 * (160 + 70));
    // 460 samples hold six hops of 70 and 40 left over, so the room is 420.
    EXPECT_EQ(e.input_room(), 460 - 460 % 70);
    OlaParams q{16000, 160, 70, 0, 0, 1000};
    OlaEngine::configure(q, &e);
    // 1000 samples need 15 hops of 70 (1050), and the ring holds twice that.
    EXPECT_EQ(e.output.capacity, 2 * 70 * 15);
}

TEST(OlaEngine, RefusesSettingsThatCannotFrame) {
    struct Case { float fs; int winlen, hop, min_block; };
    // Some rows fail only through their defaults: 150 Hz gives a window of one sample, and 199 Hz
    // a hop of 0 even with a window of 100, since the default hop follows the sample rate and not
    // the window.
    const Case cases[] = {
        {0.0f, 160, 80, -1},     {-16000.0f, 160, 80, -1}, {NAN, 160, 80, -1},  {INFINITY, 160, 80, -1},
        {150.0f, -1, -1, -1},    {199.0f, 100, -1, -1},    {16000, 0, 80, -1},  {16000, 1, 1, -1},
        {16000, 160, 0, -1},     {16000, 160, 161, -1},    {1e30f, -1, -1, -1}, {16000, 0x7FFFFFFF, 1, -1},
        {16000, 160, 80, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        OlaEngine e;
        OlaParams p{c.fs, c.winlen, c.hop, 0, 0, c.min_block};
        EXPECT_THROW(OlaEngine::configure(p, &e), std::invalid_argument)
            << c.fs << " " << c.winlen << " " << c.hop << " " << c.min_block;
    }
    // the smallest sample rate with usable defaults
    OlaEngine e;
    OlaParams p{200.0f, -1, -1, 0, 0, -1};
    OlaEngine::configure(p, &e);
    EXPECT_EQ(p.winlen, 2);
    EXPECT_EQ(p.hop, 1);
}

// The work of the lead-in and one second of signal, (fs + winlen / 2) / hop * winlen
// frame samples, is bounded; the refusal names the smallest timestep accepted, and that
// timestep is accepted while the one below it is not.
TEST(OlaEngine, WorkGrowingWithTheSquareOfTheWindowIsBounded) {
    struct Case { float fs; int winlen; };
    // For the first row, (16000 + 1000000) * 2000000 / 2^32 is about 473.1, so a hop of 474 is the
    // smallest accepted.
    const Case cases[] = {{16000.0f, 2000000}, {16000.0f, 1 << 21}, {48000.0f, 1 << 17}, {8000.0f, 300000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.winlen);
        int min_hop = 0;
        try {
            check_frame_work(c.fs, c.winlen, 1, 0x1p32, "winlen");
            FAIL() << "a hop of 1 was accepted";
        } catch (const std::invalid_argument& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("winlen"), std::string::npos) << text;
            const std::string key = "raise timestep to at least ";
            const auto at = text.find(key);
            ASSERT_NE(at, std::string::npos) << text;
            // stoi stops at the first character that isn't a digit, so text after the number does
            // no harm.
            min_hop = std::stoi(text.substr(at + key.size()));
        }
        EXPECT_NO_THROW(check_frame_work(c.fs, c.winlen, min_hop, 0x1p32, "winlen"));
        EXPECT_THROW(check_frame_work(c.fs, c.winlen, min_hop - 1, 0x1p32, "winlen"), std::invalid_argument);
        OlaEngine e;
        OlaParams refused{c.fs, c.winlen, min_hop - 1, 0, 0, -1};
        EXPECT_THROW(OlaEngine::configure(refused, &e), std::invalid_argument);
    }
    // Ordinary settings stay far below the bound, a hop of one sample included.
    EXPECT_NO_THROW(check_frame_work(48000.0f, 4096, 1, 0x1p32, "winlen"));
}

// Counts in refusals are written as numbers whatever their size: beyond the 64-bit range
// (a sample rate near the float limit) in scientific notation, never through an integer
// conversion that would be undefined.
TEST(OlaEngine, RefusalsNameCountsBeyondTheIntegerRange) {
    const struct { double x; const char* text; } counts[] = {
        {0.0, "0"}, {12345.9, "12345"}, {0x1p62, "4611686018427387904"}, {0x1p63, "9.22337e+18"},
        {3.97294e38, "3.97294e+38"}, {INFINITY, "inf"}, {-INFINITY, "-inf"},
    };
    for (const auto& c : counts) EXPECT_EQ(count_text(c.x), c.text) << c.x;
    // Only the beginning is compared, since standard libraries may print something after "nan".
    EXPECT_EQ(count_text(NAN).find("nan"), 0u);

    try {
        check_frame_work(3.4e38f, 1477, 1264, 0x1p32, "winlen");
        FAIL() << "frames at fs 3.4e38 were accepted";
    } catch (const std::invalid_argument& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("would take 3.97294e+38 frame samples, above the limit of 4294967296"), std::string::npos)
            << text;
        EXPECT_NE(text.find("raise timestep to at least 1.16923e+32 "), std::string::npos) << text;
    }
}

TEST(OlaEngine, ExtraLatencyAndFlushPadding) {
    const auto x = noise(1000, 10);
    OlaEngine e;
    const auto y = run(e, {16000, 160, 80, 25, 0, -1}, x);
    // output sample j carries input sample j + 25
    ASSERT_EQ(y.size(), x.size() - 25);
    for (size_t j = 0; j < y.size(); ++j) ASSERT_NEAR(y[j], x[j + 25], 4e-6f);

    OlaEngine f;
    OlaParams p{16000, 160, 80, 0, 40, -1};
    OlaEngine::configure(p, &f);
    SignalRingBuffer in, out;
    fill_ring(in, x);
    out.reset(2000);
    f.feed(in, &out);
    f.flush(-1, &out);
    // The 40 extra samples come after the signal as silence and don't shift it.
    ASSERT_EQ(out.count, 1040);
    for (int j = 0; j < 1000; ++j) ASSERT_NEAR(out.at(j), x[j], 4e-6f);
    for (int j = 1000; j < 1040; ++j) ASSERT_NEAR(out.at(j), 0.0f, 1e-6f);
}

}  // namespace
