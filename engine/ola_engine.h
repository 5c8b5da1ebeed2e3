// The overlap-add engine: frames of `winlen` samples every `hop` samples, a
// per-frame operation, overlap-add of the synthesis frames and of the window,
// division by the window sum, and an output ring.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "engine/ring_buffer.h"

namespace lurvanto {

// Configuration of an engine; configure() writes the applied defaults back.
struct OlaParams {
    float fs = -1.0f;
    int winlen = -1;         // below 0: trunc(fs * 0.01)
    int hop = -1;            // below 0: trunc(fs * 0.005)
    int extra_latency = 0;   // output samples skipped beyond the half-window lead-in
    int flush_padding = 0;   // zero samples flush() processes after the buffered input
    int min_block = -1;      // block size of process_all/process_block callers; <= 0: none
};

// Refuses (std::invalid_argument) frames of winlen samples every hop samples whose
// lead-in of half a frame and first second of signal (fs samples) would take more than
// `limit` frame samples: (fs + winlen / 2) / hop * winlen.  The message names
// `frame_source`, what set the frame length, and the smallest timestep accepted.
void check_frame_work(float fs, std::int64_t winlen, std::int64_t hop, double limit, const std::string& frame_source);

// A count for a refusal's message: its digits, or, where it is beyond the 64-bit range,
// infinite or NaN (where converting it to an integer is undefined), its value in
// scientific notation ("3.97294e+38").
std::string count_text(double x);

// The current frame's record, handed to the frame operation and decisions.
struct FrameInfo {
    bool is_first = true;
    bool is_last = false;
    bool in_latency = false;
    bool padded = false;
    bool flush_started = false;
    bool finished = false;
    std::int64_t input_position = 0;   // input sample the frame is centred on
    std::int64_t output_position = 0;  // output sample lined up with that centre
};

class OlaEngine {
public:
    OlaEngine() = default;
    OlaEngine(const OlaEngine&) = delete;
    OlaEngine& operator=(const OlaEngine&) = delete;

    virtual int latency();
    virtual void process_frame(AlignedFloatVector& analysis, AlignedFloatVector& synthesis, FrameInfo& info);
    virtual bool should_synthesize(FrameInfo& info);
    virtual bool should_advance(FrameInfo& info);
    virtual ~OlaEngine() = default;
    // Free room of the internal output ring, in whole hops.
    virtual int input_room();
    // Frames the samples of `in` (not consumed) into `out` (null: the internal
    // output ring); returns the count taken, fewer when `out` ran out of room.
    virtual int feed(SignalRingBuffer& in, SignalRingBuffer* out);
    // Pushes the buffered input (and flush_padding zeros) through; stops early
    // once max_samples (> 0) were produced; returns 0.
    virtual int flush(int max_samples, SignalRingBuffer* out);
    virtual void process_all(SignalRingBuffer& in, SignalRingBuffer& out, int block);
    virtual int feed_and_flush(SignalRingBuffer& in, SignalRingBuffer* out);
    virtual int process_block(SignalRingBuffer& in, SignalRingBuffer& out);
    virtual void reset();

    // Sizes every ring and vector, sets the unit-sum Hamming window and resets.
    // Refuses (std::invalid_argument) a sample rate that is not positive and
    // finite, a window below 2 samples, a hop below 1 or above the window, and
    // sizes whose rings would not fit an int.
    static OlaEngine* configure(OlaParams& params, OlaEngine* engine);

    // One synthesis step of n output samples; returns n, or 0 when the step
    // produced nothing.
    int synthesize(SignalRingBuffer& out, int n);
    // Samples the frames may still release when the output is limited (max_output > 0).
    std::int64_t samples_left_to_release() const;

    int winlen() const { return window.length; }

    float fs = -1.0f;
    int nb_output_buffer_overflows = 0;
    int nb_imperfect_reconstruction = 0;
    AlignedFloatVector window;
    FrameInfo frame_info;
    SignalRingBuffer input;
    // A view of the input ring's samples (see take_frame): frame operations only
    // read it.
    AlignedFloatVector analysis_frame;
    AlignedFloatVector synthesis_frame;
    // Samples [synthesis_begin, synthesis_end) of every synthesis frame and of the window
    // may be non-zero; the rest stand for zeros and are neither read nor added (-1: to
    // the frame's end), so an engine need not write them.  Engines whose frames are zero
    // outside a fixed span set it after configuring.
    int synthesis_begin = 0;
    int synthesis_end = -1;
    SignalRingBuffer accumulation;
    SignalRingBuffer window_sum;
    SignalRingBuffer output;
    int extra_latency = 0;
    int latency_remaining = 0;
    int flush_padding = 0;
    int flush_remaining = 0;
    std::int64_t total_input = 0;
    std::int64_t frame_input_pos = 0;
    std::int64_t input_consumed = 0;
    std::int64_t output_produced = 0;
    std::int64_t frame_output_pos = 0;
    std::int64_t max_output = -1;
    int initial_skip = -1;
    int min_available = INT_MAX;
    int hop = -1;

protected:
    void take_frame();
    void advance_input();
    std::int64_t centre_output_position() const;
};

}  // namespace lurvanto
