/*
 * Turns a requested sample rate, window and hop into checked sample counts, and packs f0 tracks
 * into a ring. Defaults are filled in before the check, so one that comes out too short is refused
 * like a caller's own value.
 */
#include "engine/framing.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/numeric.h"

namespace lurvanto {

void check_frame_settings(float fs, long long winlen, long long hop) {
    if (!std::isfinite(fs) || !(fs > 0.0f))
        throw std::invalid_argument("sample rate must be a positive finite number, got " +
                                    std::to_string(fs));
    if (winlen < 2)
        throw std::invalid_argument("window length must be at least 2 samples, got " +
                                    std::to_string(winlen));
    if (hop < 1)
        throw std::invalid_argument("hop must be at least 1 sample, got " + std::to_string(hop));
    // A hop equal to the window passes and gives frames without overlap.
    if (hop > winlen)
        throw std::invalid_argument("hop (" + std::to_string(hop) +
                                    ") must not exceed the window length (" +
                                    std::to_string(winlen) + ")");
}

int default_frame_length(float fs, double factor) {
    // At 44100 Hz a factor of 0.005 gives 220.5, cut to 220.
    return saturating_trunc(static_cast<double>(fs) * factor);
}

FrameSettings resolve_frame_settings(float fs, int winlen, int hop) {
    // Only negative values select a default; 0 is kept and then refused by the check.
    const FrameSettings settings{winlen < 0 ? default_frame_length(fs, 0.01) : winlen,
                                 hop < 0 ? default_frame_length(fs, 0.005) : hop};
    check_frame_settings(fs, settings.winlen, settings.hop);
    return settings;
}

void store_f0_track(SignalRingBuffer& track, const std::vector<float>& times, const std::vector<float>& f0s,
                    const std::vector<float>& voicings) {
    const std::size_t frames = times.size();
    // Dividing the limit avoids overflow in 3 * frames and keeps the cast below within int.
    if (frames > static_cast<std::size_t>(INT_MAX / 3))
        throw std::length_error("The f0 track would hold 2^31 or more values.");
    track.reset(static_cast<int>(3 * frames));
    for (std::size_t k = 0; k < frames; ++k) {
        track.push(times[k]);
        track.push(f0s[k]);
        track.push(voicings[k]);
    }
}

}  // namespace lurvanto
