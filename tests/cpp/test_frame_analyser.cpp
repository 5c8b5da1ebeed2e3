/*
 * Drives the frame analyser with a recording subclass and checks which windows of the input it
 * hands out, at which positions and with which flags. Each test configures an analyser, fills a
 * ring buffer with a ramp and feeds it; process_frame then copies what it is given, and the test
 * compares those records with frames computed by index. The calls must keep that order: configure,
 * feed, then flush or reset. The last test covers settings that configure must refuse or fill in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/frame_analyser.h"

using namespace lurvanto;

namespace {

// Keeps every frame and position it is handed.
struct RecordingAnalyser : FrameAnalyser {
    std::vector<std::vector<float>> frames;
    std::vector<std::int64_t> positions;
    std::vector<AnalysisFrameFlags> seen;
    void process_frame(AlignedFloatVector& f, AnalysisFrameFlags& fl, std::int64_t pos) override {
        frames.emplace_back(f.begin(), f.end());
        positions.push_back(pos);
        seen.push_back(fl);
    }
};

// Starts at 1 so that no input sample equals the zero padding. The values are distinct small
// integers, exact in float, so a frame shifted by one sample fails an equality check.
std::vector<float> ramp(int n) {
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[i] = float(i + 1);
    return x;
}

// A negative n takes the rest of x after `from`. The ring is reset to exactly n samples, so its
// count is the piece length.
void fill(SignalRingBuffer& r, const std::vector<float>& x, int from = 0, int n = -1) {
    if (n < 0) n = int(x.size()) - from;
    r.reset(n);
    r.push_block(x.data() + from, n);
}

// Frames of a signal fed at once: count, positions and contents, with and
// without the half-window lead-in.
TEST(FrameAnalyser, FramesCountsPositionsAndContents) {
    struct Case { int winlen, hop, length; bool at_t0; };
    const Case cases[] = {
        {582, 80, 3000, true}, {582, 80, 291, true}, {582, 80, 292, true}, {582, 80, 100, true},
        {160, 80, 1000, false}, {160, 80, 159, false}, {160, 160, 1000, true}, {7, 3, 50, true},
        {8, 1, 20, false}, {582, 80, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.winlen << "/" << c.hop << " T=" << c.length << " " << c.at_t0);
        RecordingAnalyser a;
        FrameAnalyserParams p{16000, c.winlen, c.hop, c.at_t0, 0, 0, 55, 1760};
        FrameAnalyser::configure(p, &a);
        const auto x = ramp(c.length);
        SignalRingBuffer in;
        fill(in, x);
        EXPECT_EQ(a.feed(in), c.length);
        EXPECT_EQ(in.count, c.length);  // not consumed
        // For a window of 582 the lead is 290 zeros, so 292 samples complete one frame (290 + 292
        // = 582) and 291 complete none.
        const int lead = c.at_t0 ? (c.winlen - 1) / 2 : 0;
        const int total = lead + c.length;
        const int expect = total >= c.winlen ? (total - c.winlen) / c.hop + 1 : 0;
        // Must stop the test on a mismatch, because the loop below indexes the records up to this
        // count.
        ASSERT_EQ(int(a.frames.size()), expect);
        for (int k = 0; k < expect; ++k) {
            EXPECT_EQ(a.positions[k], std::int64_t(k) * c.hop);
            EXPECT_EQ(a.seen[k].is_first, k == 0);
            // sample j of frame k is input sample k*hop + j - lead (zeros before 0)
            for (int j = 0; j < c.winlen; ++j) {
                const int src = k * c.hop + j - lead;
                ASSERT_EQ(a.frames[k][j], src < 0 ? 0.0f : x[src]) << k << " " << j;
            }
        }
    }
}

TEST(FrameAnalyser, FeedingInPiecesGivesTheSameFrames) {
    const auto x = ramp(2000);
    FrameAnalyserParams p{16000, 300, 70, true, 0, 0, 55, 1760};
    RecordingAnalyser whole;
    FrameAnalyser::configure(p, &whole);
    SignalRingBuffer in;
    fill(in, x);
    whole.feed(in);
    RecordingAnalyser pieces;
    FrameAnalyser::configure(p, &pieces);
    // Piece lengths run 1, 4, 13, 40, 121, 364, 291 and so on, both shorter and longer than the
    // hop and the window. The last piece is cut to the 15 samples left.
    for (int pos = 0, step = 1; pos < 2000; pos += step, step = step * 3 % 401 + 1) {
        const int n = std::min(step, 2000 - pos);
        SignalRingBuffer part;
        fill(part, x, pos, n);
        EXPECT_EQ(pieces.feed(part), n);
    }
    SignalRingBuffer empty;
    EXPECT_EQ(pieces.feed(empty), 0);
    EXPECT_EQ(pieces.frames, whole.frames);
    EXPECT_EQ(pieces.positions, whole.positions);
}

TEST(FrameAnalyser, LeadFlagsAndReset) {
    FrameAnalyserParams p{16000, 9, 2, true, 3, 0, 55, 1760};
    RecordingAnalyser a;
    FrameAnalyser::configure(p, &a);
    // Half the window, (9 - 1) / 2 = 4, plus the 3 given in the settings.
    EXPECT_EQ(a.lead_remaining, 4 + 3);
    SignalRingBuffer in;
    fill(in, ramp(30));
    a.feed(in);
    ASSERT_GE(a.seen.size(), 6u);
    // lead 7 passes at 2 per frame: frames 0..3 in the lead, then none left
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(a.seen[k].in_lead, k < 4) << k;
        EXPECT_EQ(a.seen[k].no_lead, k >= 4) << k;
    }
    const auto first = a.frames;
    a.frames.clear();
    a.positions.clear();
    a.reset();
    // The same ring can be fed again because feeding leaves its samples in place.
    a.feed(in);
    EXPECT_EQ(a.frames, first);
    EXPECT_EQ(a.positions.front(), 0);
}

TEST(FrameAnalyser, FlushAnalysesTheTailOnce) {
    FrameAnalyserParams p{16000, 10, 4, false, 0, 0, 55, 1760};
    RecordingAnalyser a;
    FrameAnalyser::configure(p, &a);
    SignalRingBuffer in;
    fill(in, ramp(25));
    a.feed(in);
    const size_t fed = a.frames.size();  // frames at 0, 4, 8, 12: 16 .. 24 remain (9 samples)
    ASSERT_EQ(fed, 4u);
    a.flush();
    // 9 remaining <= 10/2 + 4: one last frame, zero-padded
    ASSERT_EQ(a.frames.size(), fed + 1);
    EXPECT_TRUE(a.seen.back().is_last);
    EXPECT_TRUE(a.seen.back().flushing);
    EXPECT_EQ(a.positions.back(), 16);
    // The last frame starts at sample 16, so its entry 8 is sample 24, the final ramp value 25;
    // entry 9 is padding.
    EXPECT_EQ(a.frames.back()[8], 25.0f);
    EXPECT_EQ(a.frames.back()[9], 0.0f);
    a.flush();
    EXPECT_EQ(a.frames.size(), fed + 1);
}

// The rate must be finite and positive, the window longer than one sample and the hop between 1
// and the window length.
TEST(FrameAnalyser, RefusesSettingsThatCannotFrame) {
    struct Case { float fs; int winlen, hop; };
    const Case cases[] = {
        {0.0f, 100, 10}, {NAN, 100, 10}, {-1.0f, 100, 10}, {INFINITY, -1, -1}, {150.0f, -1, -1},
        {16000, 1, 1},   {16000, 0, 1},  {16000, 100, 0},  {16000, 100, 101},
    };
    for (const auto& c : cases) {
        RecordingAnalyser a;
        FrameAnalyserParams p{c.fs, c.winlen, c.hop, true, 0, 0, 55, 1760};
        EXPECT_THROW(FrameAnalyser::configure(p, &a), std::invalid_argument)
            << c.fs << " " << c.winlen << " " << c.hop;
    }
    RecordingAnalyser a;
    FrameAnalyserParams p{16000, -1, -1, true, 0, 0, 55, 1760};
    // Settings of -1 are replaced in p itself: 160 and 80 samples at 16000 Hz are 10 ms and 5 ms.
    FrameAnalyser::configure(p, &a);
    EXPECT_EQ(p.winlen, 160);
    EXPECT_EQ(p.hop, 80);
}

}  // namespace
