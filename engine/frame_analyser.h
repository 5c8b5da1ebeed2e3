// Analysis-only framing: frames of one window length every hop samples handed
// to a per-frame operation, with the optional half-window lead-in.
#pragma once

#include <cstdint>

#include "engine/ring_buffer.h"

namespace lurvanto {

// Configuration of an analyser; configure() writes the applied defaults back.
struct FrameAnalyserParams {
    float fs = -1.0f;
    int winlen = -1;               // below 0: trunc(fs * 0.01) (F0Analyser: ceil(2 fs / f0_min))
    int hop = -1;                  // below 0: trunc(fs * 0.005)
    bool first_frame_at_t0 = true; // (winlen - 1)/2 zeros before the input
    int extra_lead = 0;            // added to the lead count
    int flush_extra = 0;           // samples flush() accounts for beyond the buffered ones
    float f0_min = 55.0f;
    float f0_max = 1760.0f;
};

struct AnalysisFrameFlags {
    bool is_first = true;
    bool is_last = false;
    bool no_lead = false;
    bool in_lead = false;
    bool flushing = false;
};

class FrameAnalyser {
public:
    FrameAnalyser() = default;
    FrameAnalyser(const FrameAnalyser&) = delete;
    FrameAnalyser& operator=(const FrameAnalyser&) = delete;

    virtual int latency();
    virtual void process_frame(AlignedFloatVector& frame, AnalysisFrameFlags& flags, std::int64_t position);
    virtual ~FrameAnalyser() = default;
    // Frames the samples of `in` (not consumed); returns in.count.
    virtual int feed(SignalRingBuffer& in);
    // Processes the rest of the buffered input with zeros appended, once.
    virtual void flush();
    virtual void reset();

    // Refuses (std::invalid_argument) a sample rate that is not positive and
    // finite, a window below 2 samples and a hop below 1 or above the window.
    static FrameAnalyser* configure(FrameAnalyserParams& params, FrameAnalyser* analyser);

    int winlen() const { return window.length; }

    float fs = -1.0f;
    AlignedFloatVector window;
    AnalysisFrameFlags flags;
    SignalRingBuffer input;
    AlignedFloatVector frame;
    bool first_frame_at_t0 = true;
    int extra_lead = 0;
    int lead_remaining = 0;
    int flush_extra = 0;
    std::int64_t position = 0;
    int hop = -1;

private:
    void start_stream();
};

}  // namespace lurvanto
