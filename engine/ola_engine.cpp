/*
 * Runs a signal through overlapping frames and rebuilds it by overlap-add. Samples collect in the
 * input ring until it holds one window; take_frame views them, synthesize adds the processed frame
 * and the window into two parallel rings and sends out their quotient, and advance_input drops a
 * hop. configure must come first, since it sizes the rings and ends in reset, whose half window of
 * zeros centres the first frame on input sample 0. feed handles arriving samples and flush the
 * tail, after which both return 0 until a reset.
 */
#include "engine/ola_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/framing.h"
#include "engine/numeric.h"

namespace lurvanto {

namespace {
// Below this sum a sample counts as not covered by the window: synthesize divides it by 1, since a
// near-zero divisor would magnify rounding residue.
constexpr float MIN_WINDOW_SUM = 0x1p-22f;

// Every hop costs a pass over the window, and before the first output sample the
// engine steps through half a window of lead-in: a call costs about
// (half a window + signal) / hop * window sample operations, which grows with the square
// of the window.  The lead-in and one second of signal may take at most this many
// (some 20 s at most), so that no accepted call runs for minutes on a second of signal.
constexpr double MAX_FRAME_WORK = 0x1p32;
}  // namespace

std::string count_text(double x) {
    if (std::fabs(x) < 0x1p63) return std::to_string(static_cast<long long>(x));
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

void check_frame_work(float fs, std::int64_t winlen, std::int64_t hop, double limit, const std::string& frame_source) {
    const double w = static_cast<double>(winlen);
    const double work = (static_cast<double>(fs) + 0.5 * w) / static_cast<double>(hop) * w;
    if (!(work > limit)) return;
    // The work formula solved for the hop and rounded up: with fs 16000, a window of 100000 and a
    // limit of 2^32, 6.6e9 / 2^32 = 1.54, so a hop of 1 is refused and 2 suggested.
    const double min_hop = std::ceil((static_cast<double>(fs) + 0.5 * w) * w / limit);
    throw std::invalid_argument(
        "frames of " + std::to_string(winlen) + " samples (from " + frame_source + ") every " + std::to_string(hop) +
        " samples (timestep): the lead-in of half a frame and the first second of signal would take " +
        count_text(work) + " frame samples, above the limit of " + count_text(limit) +
        "; raise timestep to at least " + count_text(min_hop) + " or shorten the frames");
}

int OlaEngine::latency() { return winlen(); }

// The default operation only applies the window; synthesize later divides by the summed window,
// which gives the input back up to rounding wherever that sum is large enough.
void OlaEngine::process_frame(AlignedFloatVector& analysis, AlignedFloatVector& synthesis, FrameInfo&) {
    synthesis.length = analysis.length;
    for (int i = 0; i < analysis.length; ++i) synthesis[i] = analysis[i] * window[i];
}

// With both hooks true, each frame gets one synthesis step and one hop of input. An override that
// holds should_advance false has the same frame synthesized again.
bool OlaEngine::should_synthesize(FrameInfo&) { return true; }
bool OlaEngine::should_advance(FrameInfo&) { return true; }

int OlaEngine::input_room() {
    const int room = output.capacity - output.count;
    return room - room % hop;
}

OlaEngine* OlaEngine::configure(OlaParams& params, OlaEngine* engine) {
    const FrameSettings settings = resolve_frame_settings(params.fs, params.winlen, params.hop);
    const int hop = settings.hop;
    const int winlen = settings.winlen;
    check_frame_work(params.fs, winlen, hop, MAX_FRAME_WORK, "winlen");
    // Summed in 64 bits so that the INT_MAX test sees the true size. A hop of 80 and a window of
    // 160 give d = 240; a min_block of 500 needs ceil(6.25) = 7 hops, which raises d to 560 and
    // the output ring to 1120.
    std::int64_t d = std::int64_t(hop) + winlen;
    if (params.min_block > 0) {
        const int k = saturating_trunc(std::ceil(float(params.min_block) / float(hop)));
        d = std::max<std::int64_t>(d, std::int64_t(hop) * k);
    }
    if (2 * d > INT_MAX)
        throw std::invalid_argument("window, hop and block sizes too large for the engine's buffers");

    // Engine fields change only after the checks above, so a refused size leaves the previous
    // configuration standing.
    engine->fs = params.fs;
    engine->hop = hop;
    apply_frame_settings(settings, params, engine->input, engine->window);
    // Mirrored, so that every frame is read in place (take_frame).
    engine->input.reset(winlen, true);
    engine->analysis_frame.resize_with_length(winlen);
    engine->synthesis_frame.resize_with_length(winlen);
    engine->accumulation.reset(winlen);
    engine->window_sum.reset(winlen);
    engine->output.reset(static_cast<int>(2 * d));
    engine->extra_latency = params.extra_latency;
    engine->flush_padding = params.flush_padding;
    // Qualified, so a derived class's override does not run here. The window must already be set,
    // because winlen() is its length.
    engine->OlaEngine::reset();
    return engine;
}

void OlaEngine::reset() {
    input.clear();
    accumulation.clear();
    window_sum.clear();
    output.clear();
    frame_info = FrameInfo{};
    nb_output_buffer_overflows = 0;
    nb_imperfect_reconstruction = 0;
    // For a window of 160, l0 is 79: the first frame holds 79 zeros and 81 input samples, and
    // dropping 79 output samples as latency lines output sample 0 up with input sample 0.
    const int l0 = (winlen() - 1) / 2;
    input.push_value(0.0f, l0);
    latency_remaining = saturating_int(std::int64_t(l0) + extra_latency);
    frame_info.in_latency = true;
    accumulation.push_value(0.0f, winlen());
    window_sum.push_value(0.0f, winlen());
    flush_remaining = 0;
    total_input = frame_input_pos = input_consumed = frame_output_pos = output_produced = 0;
    max_output = -1;
    initial_skip = latency();
    min_available = INT_MAX;
}

std::int64_t OlaEngine::centre_output_position() const {
    // Moves on by n per synthesis step, whether samples are dropped or released: for a window of
    // 160 and a hop of 80, 0 + 79 - 79 = 0, then 1 + 79 - 0 = 80.
    return output_produced + (winlen() - 1) / 2 - latency_remaining;
}

// The analysis frame views the input ring's samples in place (the ring is mirrored,
// so the window's samples are contiguous); it stays valid until the ring changes.
void OlaEngine::take_frame() {
    analysis_frame.view(const_cast<float*>(input.contiguous(0)), input.count);
    frame_input_pos = input_consumed;
    frame_info.input_position = input_consumed;
    frame_output_pos = centre_output_position();
    frame_info.output_position = frame_output_pos;
}

void OlaEngine::advance_input() {
    input.pop(hop);
    input_consumed += hop;
    frame_info.is_first = false;
}

// What the frames may still release from the accumulation when the output is
// limited: the latency samples still to drop, then the output still wanted.  (Counting
// only the output cut the frames short while the latency was being dropped: an output
// shorter than a hop then never got past the latency, and came out empty.)
std::int64_t OlaEngine::samples_left_to_release() const {
    // With max_output 50, latency 79 and a hop of 80, 129 are left at first; a full hop drops 79
    // and yields 1, which leaves 49 for the next step.
    return max_output - output_produced + latency_remaining;
}

int OlaEngine::synthesize(SignalRingBuffer& out, int n) {
    if (n <= 0) return 0;  // nothing left to produce
    frame_info.input_position = frame_input_pos;
    frame_output_pos = centre_output_position();
    frame_info.output_position = frame_output_pos;
    process_frame(analysis_frame, synthesis_frame, frame_info);
    if (synthesis_frame.length == 0) return 0;

    if (synthesis_begin == 0 && synthesis_end < 0) {
        accumulation.overlap_add(synthesis_frame);
        window_sum.overlap_add(window);
    } else {
        const int end = std::min(synthesis_end < 0 ? synthesis_frame.length : synthesis_end, synthesis_frame.length);
        const int begin = std::min(synthesis_begin, end);
        accumulation.overlap_add(synthesis_frame.data + begin, begin, end - begin);
        window_sum.overlap_add(window.data + begin, begin, std::min(end, window.length) - begin);
    }

    int m = n;
    if (latency_remaining > 0) {
        // A step can straddle the end of the latency: with 79 left and n = 80, 79 samples are
        // discarded and m = 1 goes out.
        const int c = std::min(latency_remaining, n);
        accumulation.pop(c);
        window_sum.pop(c);
        latency_remaining -= c;
        m = n - c;
    } else {
        frame_info.in_latency = false;
    }

    window_sum.for_each_run(0, m, [&](float* w, int, int len) {
        for (int i = 0; i < len; ++i) {
            if (w[i] < MIN_WINDOW_SUM) {
                w[i] = 1.0f;
                ++nb_imperfect_reconstruction;
            }
        }
    });
    accumulation.divide_by(window_sum, m);

    if (out.count + m > out.capacity) {
        ++nb_output_buffer_overflows;
    } else {
        out.push_from(accumulation, 0, m);
    }
    output_produced += m;

    accumulation.pop(m);
    window_sum.pop(m);
    // c + m = n samples have left each ring, so n zeros make it a full window again. The pops must
    // come first, as pushing into a full ring throws.
    accumulation.push_value(0.0f, n);
    window_sum.push_value(0.0f, n);
    return n;
}

int OlaEngine::feed(SignalRingBuffer& in, SignalRingBuffer* out) {
    if (frame_info.finished) return 0;
    SignalRingBuffer& dst = out ? *out : output;
    total_input += in.count;
    return feed_frames(input, in, winlen(), [&] {
        while (input.count == winlen()) {
            take_frame();
            // Room for a whole hop is required before synthesis, so lack of space stops the
            // framing with the frame still in the input ring.
            if (dst.count + hop > dst.capacity) return false;
            if (should_synthesize(frame_info)) {
                int n = hop;
                if (max_output > 0) n = saturating_int(std::min<std::int64_t>(hop, samples_left_to_release()));
                synthesize(dst, n);
            }
            if (should_advance(frame_info)) {
                advance_input();
                break;
            }
        }
        return true;
    });
}

int OlaEngine::flush(int max_samples, SignalRingBuffer* out) {
    if (frame_info.finished) return 0;
    SignalRingBuffer& dst = out ? *out : output;
    if (!frame_info.flush_started) {
        // Set on the first call only, so a flush stopped by max_samples can resume. A window of
        // 160, a hop of 80 and 100 samples fed leave 99 here (no padding), released in steps of 80
        // and 19; with the 1 from feed, 100 come out.
        flush_remaining = saturating_int(std::int64_t(input.count) + flush_padding);
        frame_info.flush_started = true;
    }
    std::int64_t produced = 0;
    const bool limited = max_output > 0;
    for (;;) {
        if (limited && output_produced >= max_output) break;
        const int r = flush_remaining;
        if (r <= 0 && !limited) break;
        // Tested before a step, so the last one may overshoot by up to a hop; produced also counts
        // samples dropped as latency. finished stays false for the next call.
        if (max_samples > 0 && produced >= max_samples) return 0;
        if (pad_to_window(input, winlen())) frame_info.padded = true;
        take_frame();
        int n = hop;
        if (limited && samples_left_to_release() < hop) {
            n = saturating_int(samples_left_to_release());
            frame_info.is_last = true;
        }
        if (!limited && flush_remaining > 0 && flush_remaining < hop) {
            n = flush_remaining;
            frame_info.is_last = true;
        }
        if (should_synthesize(frame_info)) produced += synthesize(dst, n);
        if (should_advance(frame_info)) {
            // With the input used up, a limited run goes on only while should_advance holds the
            // frame back; the first advance ends it.
            if (r <= 0) break;
            advance_input();
            flush_remaining -= std::min(flush_remaining, hop);
        } else if (!(r > 0 || limited)) {
            break;
        }
    }
    frame_info.finished = true;
    input.clear();
    return 0;
}

int OlaEngine::feed_and_flush(SignalRingBuffer& in, SignalRingBuffer* out) {
    feed(in, out);
    return flush(-1, out);
}

void OlaEngine::process_all(SignalRingBuffer& in, SignalRingBuffer& out, int block) {
    if (block <= 0) throw std::invalid_argument("process_all needs a block size of at least 1");
    SignalRingBuffer chunk;
    chunk.reset(block);
    auto drain = [&](int m) {
        out.push_from(output, 0, m);
        output.pop(m);
    };
    for (int pos = 0; pos < in.count;) {
        const int k = std::min(in.count - pos, block);
        chunk.clear();
        chunk.push_from(in, pos, k);
        pos += k;
        feed(chunk, &output);
        drain(output.count);
    }
    for (;;) {
        // Once finished, flush returns at once, and the remaining passes only empty the output
        // ring, at most block samples at a time.
        flush(block, &output);
        int m = output.count;
        if (m == 0) break;
        m = std::min(m, block);
        drain(m);
    }
}

// Sends initial_skip zeros before drawing on the output ring: with a skip of 160 and blocks of
// 100, the second call sends 60 zeros, then 40 samples if that many are ready.
int OlaEngine::process_block(SignalRingBuffer& in, SignalRingBuffer& out) {
    const int n = in.count;
    feed(in, &output);
    const int avail = output.count;
    auto move = [&](int m) {
        out.push_from(output, 0, m);
        output.pop(m);
    };
    if (initial_skip > 0) {
        const int z = std::min(n, initial_skip);
        out.push_value(0.0f, z);
        initial_skip -= z;
        const int rest = n - z;
        if (rest > 0 && avail >= rest) move(std::min(output.count, rest));
    } else if (avail >= n) {
        if (avail > 0) move(n <= 0 ? avail : std::min(avail, n));
    } else {
        move(avail);
        out.push_value(0.0f, n - avail);
    }
    min_available = std::min(min_available, output.count);
    return min_available;
}

}  // namespace lurvanto
