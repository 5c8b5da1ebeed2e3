/*
 * Cuts a sample stream into overlapping windows and hands each to process_frame(), which is empty
 * here and left to subclasses. configure() comes first, since it sizes the ring and the window;
 * feed() then runs a frame per full ring and drops hop samples, so winlen - hop carry over.
 * flush() spends the tail, and reset() restarts with the same settings, clearing the end flags
 * that flush() leaves set.
 */
#include "engine/frame_analyser.h"

#include <algorithm>

#include "engine/framing.h"
#include "engine/numeric.h"

namespace lurvanto {

int FrameAnalyser::latency() { return 0; }

void FrameAnalyser::process_frame(AlignedFloatVector&, AnalysisFrameFlags&, std::int64_t) {}

FrameAnalyser* FrameAnalyser::configure(FrameAnalyserParams& params, FrameAnalyser* analyser) {
    // Throws before the analyser is touched, so a refused configuration leaves it unchanged.
    const FrameSettings settings = resolve_frame_settings(params.fs, params.winlen, params.hop);

    analyser->fs = params.fs;
    analyser->hop = settings.hop;
    apply_frame_settings(settings, params, analyser->input, analyser->window);
    analyser->frame.resize(settings.winlen);
    analyser->first_frame_at_t0 = params.first_frame_at_t0;
    analyser->extra_lead = params.extra_lead;
    analyser->flush_extra = params.flush_extra;
    analyser->start_stream();
    return analyser;
}

// Lead-in zeros and flags of a fresh stream.
void FrameAnalyser::start_stream() {
    lead_remaining = 0;
    if (first_frame_at_t0) {
        // With winlen 480 this gives 239 zeros, putting the first input sample at index 239 of the
        // first frame.
        lead_remaining = (winlen() - 1) / 2;
        input.push_value(0.0f, lead_remaining);
    }
    // extra_lead lengthens only the count; no zeros are pushed for it.
    lead_remaining = saturating_int(std::int64_t(lead_remaining) + extra_lead);
    flags.flushing = false;
    flags.in_lead = lead_remaining > 0;
    flags.no_lead = lead_remaining == 0;
    flags.is_first = true;
    flags.is_last = false;
    position = 0;
}

void FrameAnalyser::reset() {
    input.clear();
    frame.length = 0;
    start_stream();
}

int FrameAnalyser::feed(SignalRingBuffer& in) {
    return feed_frames(input, in, winlen(), [&] {
        flags.in_lead = lead_remaining > 0;
        flags.no_lead = lead_remaining == 0;
        frame.assign_from_ring(input);
        process_frame(frame, flags, position);
        flags.is_first = false;
        if (lead_remaining > 0) lead_remaining -= std::min(hop, lead_remaining);
        input.pop(hop);
        position += hop;
        return true;
    });
}

void FrameAnalyser::flush() {
    if (input.count == 0) return;
    std::int64_t remaining = std::int64_t(input.count) + flush_extra;
    const int last_span = winlen() / 2 + hop;
    do {
        pad_to_window(input, winlen());
        int step = hop;
        // The last frame takes all that remains, which ends the loop. With winlen 480, hop 120 and
        // 400 samples left, last_span is 360: one frame takes 120, the next takes 280 and is last.
        if (remaining <= last_span) {
            step = static_cast<int>(std::max<std::int64_t>(remaining, 0));
            flags.is_last = true;
        }
        flags.in_lead = lead_remaining > 0;
        flags.no_lead = false;
        flags.flushing = true;
        frame.assign_from_ring(input);
        process_frame(frame, flags, position);
        flags.is_first = false;
        if (lead_remaining > 0) lead_remaining -= std::min(step, lead_remaining);
        input.pop(hop);
        position += hop;
        remaining -= step;
    } while (remaining > 0);
    // The tail is spent: a second flush has nothing left to analyse.
    input.clear();
}

}  // namespace lurvanto
