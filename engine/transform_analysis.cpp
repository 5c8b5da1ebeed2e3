// Transform engine, frame operation, first half: control curves, frame spectrum,
// reference band levels, f0, pitch factor (target f0, autotune), envelope correction,
// anti-alias low-pass and resampling by the pitch factor.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ranges>

#include "engine/array_math.h"
#include "engine/band_masks.h"
#include "engine/engine_math.h"
#include "engine/fft_plan.h"
#include "engine/numeric.h"
#include "engine/transform_engine.h"

namespace lurvanto {

namespace {

inline float power(const std::complex<float>& x) { return x.real() * x.real() + x.imag() * x.imag(); }

// Length of the fade over the signal's ends in frames that reach beyond them (seconds).
constexpr double EDGE_FADE_SECONDS = 0.02;

}  // namespace

namespace {

// Where spectral_lowpass scales: bins [begin, zero_from) by the table, read at
// (k - begin) db_per_bin, and bins [zero_from, end) by the table's first value.
struct LowpassSpan {
    int begin = 0;
    int zero_from = 0;
    int end = 0;
    float db_per_bin = 0.0f;
};

// The span of the roll-off of spectral_lowpass.  The walk from the start bin reads the
// bins' powers; ready(k) is called before a bin at k or above is read for the first time
// with a bound it makes final (every bin below it), so a caller may have the bins
// finished only as far as the walk reads them.
template <class Ready>
LowpassSpan lowpass_span(const std::complex<float>* X, int n, float fs, int start_bin, float slope, Ready&& ready) {
    const int M = 2 * n - 2;
    const int R = M / 2 + 1;
    LowpassSpan span;
    int b = std::max(start_bin, 0);
    if (b >= R) {
        span.begin = span.zero_from = span.end = R;
        return span;
    }
    int known = ready(std::min(b + 2, R));
    while (b + 1 < R) {
        if (b + 2 > known) known = ready(std::min(b + 2, R));
        if (!(power(X[b]) > power(X[b + 1]))) break;
        ++b;
    }
    const float db_per_bin = fs * slope / static_cast<float>(M);
    const LookupTable& table = db2lin_table;
    // Once the read falls below the table's start (the attenuation no longer changes
    // from bin to bin: a falling roll-off reads lower still further on), the remaining
    // bins all take the table's first value.  The read never rises from bin to bin
    // there (every step of it is monotone), so the first bin below the start is found
    // by bisection.
    int i = R;
    if (!(db_per_bin > 0.0f)) {
        const auto reads_table = [&](int k) {
            return (db_per_bin * static_cast<float>(k - b) - table.x_min) * table.scale > -1.0f;
        };
        const auto bins = std::views::iota(b, R);
        i = b + static_cast<int>(std::ranges::partition_point(bins, reads_table) - bins.begin());
    }
    span.begin = b;
    span.zero_from = i;
    span.end = R;
    span.db_per_bin = db_per_bin;
    return span;
}

// Bins [span.begin, span.zero_from) times the table read at (k - begin) db_per_bin: from
// the kept gains when given (each computed by the same read), else read here.
void scale_by_rolloff(std::complex<float>* X, const LowpassSpan& span, LowpassGains* gains) {
    const LookupTable& table = db2lin_table;
    const int b = span.begin;
    const int count = span.zero_from - b;
    if (gains != nullptr)
        bin_loops().scale_bins(X + b, gains->first(span.db_per_bin, count), count);
    else
        bin_loops().scale_by_table(X + b, count, span.db_per_bin, table.data.get(), table.count, table.x_min,
                                   table.scale);
}

void apply_lowpass(std::complex<float>* X, const LowpassSpan& span, LowpassGains* gains) {
    const LookupTable& table = db2lin_table;
    const int i = span.zero_from;
    scale_by_rolloff(X, span, gains);
    bin_loops().scale_values(reinterpret_cast<float*>(X + i), 2 * (span.end - i), table.data[0]);
}

}  // namespace

const float* LowpassGains::first(float step, int n) {
    if (std::bit_cast<std::uint32_t>(step) != std::bit_cast<std::uint32_t>(db_per_bin)) {
        values.clear();
        db_per_bin = step;
    }
    // LookupTable::interpolate is the element-wise definition of BinLoops::scale_by_table.
    if (n > static_cast<int>(values.size())) values.reserve(n);
    for (int j = static_cast<int>(values.size()); j < n; ++j)
        values.push_back(db2lin_table.interpolate(static_cast<float>(j) * step));
    return values.data();
}

void spectral_lowpass(AlignedComplexVector& spectrum, float fs, int start_bin, float slope, LowpassGains* gains) {
    const int n = spectrum.length;
    const LowpassSpan span = lowpass_span(spectrum.data, n, fs, start_bin, slope, [](int k) { return k; });
    if (span.begin >= span.end) return;
    apply_lowpass(spectrum.data, span, gains);
}

void scale_by_envelope_then_lowpass(AlignedComplexVector& spectrum, const float* E, int n_e, float grid, float k,
                                    float fs, int start_bin, float slope, LowpassGains* gains) {
    std::complex<float>* X = spectrum.data;
    const int n = spectrum.length;
    const BinLoops& loops = bin_loops();
    // The low-pass's walk reads the corrected bins from its start on: they are corrected
    // a stretch ahead of it.  The stretches end on multiples of 16 bins, where the vector
    // loops of every set start (a bin's value does not depend on the range, only the
    // speed does).
    constexpr int AHEAD = 64;
    auto whole_vectors = [n](int bound) { return std::min((bound + 15) / 16 * 16, n); };
    int corrected = 0;
    auto ready = [&](int bound) {
        if (bound > corrected) {
            const int to = whole_vectors(std::max(bound, corrected + AHEAD));
            loops.scale_by_envelope_ratios(X, corrected, to, E, n_e, grid, k);
            corrected = to;
        }
        return corrected;
    };
    ready(std::min(std::max(start_bin, 0), n));
    const LowpassSpan span = lowpass_span(X, n, fs, start_bin, slope, ready);
    if (span.begin >= span.end) {
        ready(n);
        return;
    }
    // Bins from zero_from on are multiplied by the table's first value, 0.  (X r) 0 is
    // X 0, sign of zero and NaN included, whenever the ratio r is positive and finite
    // and X r does not overflow: with the envelope within [2^-23, 2^40] where those bins
    // read it (the estimate is floored at 2^-23), a denominator read between two values
    // is at least 2^-24 and a numerator below 2^41, so r < 2^65 (1 + 2^-24); for |X| up
    // to 2^61, |X r| stays below 2^127.  (Infinite and NaN bins give NaN either way.)
    // Those bins are zeroed without their ratios for as long as they are within 2^61;
    // from a larger one on they take the ratios first.  The envelope is checked from the
    // denominators' first position (or the numerators', when lower) on.
    const LookupTable& table = db2lin_table;
    const int z = span.zero_from;
    if (table.data[0] == 0.0f && whole_vectors(z) > corrected && n_e >= 2) {
        const float g0 = grid * static_cast<float>(z);
        const float lowest = k >= 0.0f && k <= 1.0f ? g0 * k : g0;
        const int e_from = k >= 0.0f ? std::clamp(saturating_trunc(lowest) - 2, 0, n_e - 2) : 0;
        if (loops.all_within(E + e_from, n_e - e_from, 0x1p-23f, 0x1p40f)) {
            // Up to whole vectors: the few bins beyond z then take (X r) 0 as they would.
            const int z_ratios = whole_vectors(z);
            loops.scale_by_envelope_ratios(X, corrected, z_ratios, E, n_e, grid, k);
            scale_by_rolloff(X, span, gains);
            loops.scale_values(reinterpret_cast<float*>(X + z), 2 * (z_ratios - z), table.data[0]);
            const int j = z_ratios + loops.scale_bins_within(X + z_ratios, n - z_ratios, table.data[0], 0x1p61f);
            if (j < n) {
                loops.scale_by_envelope_ratios(X, j, n, E, n_e, grid, k);
                loops.scale_values(reinterpret_cast<float*>(X + j), 2 * (n - j), table.data[0]);
            }
            return;
        }
    }
    loops.scale_by_envelope_ratios(X, corrected, n, E, n_e, grid, k);
    apply_lowpass(X, span, gains);
}

void TransformEngine::process_frame(AlignedFloatVector& analysis_frame, AlignedFloatVector& synthesis_frame,
                                    FrameInfo& info) {
    const int W = window.length;
    const double t = static_cast<double>(static_cast<float>(info.output_position) / fs);
    TransformOptions& o = options_;

    // 1. Control curves.
    if (curves_.psf_curve.installed()) o.psf = curve_value_at(curves_.psf_curve, t, true);
    if (curves_.set_f0_curve.installed()) o.set_f0 = curve_value_at(curves_.set_f0_curve, t, true);

    // 5. (first part) Analyses this frame needs.
    const bool envelope_needed =
        o.esf != 1.0f || (o.esp && (o.set_f0 > 0.0f || o.psf_autotune_enable || o.psf != 1.0f));

    // Frames that reach beyond the signal's ends and are reshaped in frequency see the
    // signal with faded ends (see fade_signal_edges).
    const bool reshaped = envelope_needed || o.psf != 1.0f || o.set_f0 > 0.0f || o.psf_autotune_enable;
    AlignedFloatVector& frame = reshaped ? fade_signal_edges(analysis_frame, info) : analysis_frame;

    // 4. Reference band levels of the input's inner window.
    eq_.reference_source = nullptr;
    if (o.eq) measure_reference_levels(frame);

    // 5. Analyses this frame needs.
    const bool f0_needed =
        o.output_f0 || o.set_f0 > 0.0f || o.psf_autotune_enable || (envelope_needed && o.es_order_cst_f0 <= 0.0f);
    float f0 = -1.0f;
    float voicing = -1.0f;
    if (envelope_needed || f0_needed) {
        if (o.eq && f0_.f0_from_reference) {
            f0_.f0_source = &eq_.band_masks.reference_spectrum;
        } else {
            const int n = f0_.f0_window.length;
            f0_.f0_frame.length = n;
            bin_loops().multiply(frame.data + geometry_.f0_offset, f0_.f0_window.data, f0_.f0_frame.data, n);
            fft_.f0_fft.forward_prefix(f0_.f0_frame.data, n, f0_.f0_spectrum);
            f0_.f0_source = &f0_.f0_spectrum;
        }
        if (f0_needed) {
            f0_.f0_estimator->estimate(*f0_.f0_source, f0, voicing);
            track_.track_times.push_back(static_cast<float>(t));
            track_.track_f0s.push_back(f0);
            track_.track_voicings.push_back(voicing);
        }
    }

    // 6. Pitch factor.
    const float f = compute_pitch_factor(t, f0, voicing);

    // Steps 2, 3, 7, 8 and 9 filter the frame through its spectrum.  A frame that none of
    // the spectral steps changes (no lowered psf, no envelope correction, no raised
    // pitch) would come back from the round trip as it went in, up to rounding: it is
    // resampled as it is.  The frame's spectrum is read by no later step.
    const bool filtered = o.psf < 1.0f || envelope_needed || f > 1.0f;
    caches_.frame_unchanged = !filtered && f == 1.0f;
    if (!filtered) {
        resample_frame(frame, f);
    } else {
        // 2. Spectrum of the unwindowed frame (W samples), zero-padded to N.  The frame
        // is only read from here on.  Steps 4 to 6 do not read it.
        forward_frame_spectrum(frame);

        // 3. High-band limit of lowered pitches.
        if (o.psf < 1.0f) limit_high_band();

        // 7. Envelope correction and 8. anti-alias low-pass before a raised pitch.
        const int lowpass_start =
            f > 1.0f ? saturating_trunc(static_cast<float>(geometry_.fft_size / 2) / (f * 1.025f)) : -1;
        if (envelope_needed) {
            correct_envelope(f, f0, voicing, f > 1.0f, lowpass_start);
        } else if (f > 1.0f) {
            spectral_lowpass(fft_.spectrum, fs, lowpass_start, -0.2f, &fft_.frame_lowpass_gains);
        }

        // 9. Back to the time domain: the first W samples of the N-point inverse.
        inverse_frame_spectrum(synthesis_frame, W);

        // 10. Resampling around the centre of the inner window.
        resample_frame(synthesis_frame, f);
    }

    // 11 to 17. Synchronisation and inner-window synthesis.
    synthesize_inner(synthesis_frame, f);
}

// The N-point transform of a frame, zero-padded, straight from its buffer into
// `spectrum` (the samples after the frame's own are not read).
void TransformEngine::forward_frame_spectrum(const AlignedFloatVector& frame) {
    const int N = geometry_.fft_size;
    if (frame.length > N) {
        rezazeri::fft_forward_plans.forward(frame, fft_.spectrum, N);
        return;
    }
    fft_.frame_fft.forward_prefix(frame.data, frame.length, fft_.spectrum);
}

// The first `count` samples of the N-point inverse of `spectrum`; the whole inverse is
// written straight into the frame's buffer where it holds N samples.
void TransformEngine::inverse_frame_spectrum(AlignedFloatVector& frame, int count) {
    const int N = geometry_.fft_size;
    if (frame.capacity < N || fft_.spectrum.length != N / 2 + 1) {
        rezazeri::fft_backward_plans.backward(fft_.spectrum, frame, count);
        return;
    }
    fft_.frame_fft.backward_full(fft_.spectrum, frame.data);
    frame.length = count;
}

// The frame's spectral steps (envelope correction, equalisation, the low-pass filters)
// act as zero-phase filters on the frame.  Where the input stops, at the end of the
// lead-in zeros and at the start of the flush zeros, the signal drops to zero at once;
// filtered, that step rings into the inner window as a click several times louder than
// the signal (the frame's own ends lie half a window from the inner window, beyond the
// ringing).  A raised-cosine fade of EDGE_FADE_SECONDS over the signal's first and last
// samples removes the step; frames that come no nearer the signal's ends are returned
// as they are.  The last sample is known once the flush has started.
AlignedFloatVector& TransformEngine::fade_signal_edges(AlignedFloatVector& frame, const FrameInfo& info) {
    const std::int64_t W = frame.length;
    const std::int64_t fade = std::max<std::int64_t>(saturating_trunc64(static_cast<double>(fs) * EDGE_FADE_SECONDS), 1);
    // Input index of frame index 0: the frame starts (W - 1) / 2 lead-in samples before
    // the input consumed so far.
    const std::int64_t first = info.input_position - (W - 1) / 2;
    const std::int64_t last = info.flush_started ? total_input - 1 : INT64_MAX;
    if (first >= fade && first + W - 1 <= last - fade) return frame;
    fft_.edge_frame.length = frame.length;
    fft_.edge_fade.apply(frame.data, fft_.edge_frame.data, W, first, last, fade);
    return fft_.edge_frame;
}

void EdgeFade::apply(const float* in, float* out, std::int64_t W, std::int64_t first, std::int64_t last,
                     std::int64_t fade) {
    // Frame indices [lo, hi) hold signal samples (input index 0 ... last); the others
    // are zero.
    const std::int64_t lo = std::clamp<std::int64_t>(-first, 0, W);
    const std::int64_t hi = last >= first + W ? W : std::clamp<std::int64_t>(last - first + 1, lo, W);
    // Within them, [head, tail) lies at least `fade` samples from both ends and is kept
    // as it is; the samples before and after are faded.
    const std::int64_t head = std::clamp<std::int64_t>(fade - first, lo, hi);
    const std::int64_t tail = last == INT64_MAX ? hi : std::clamp<std::int64_t>(last - fade + 1 - first, lo, hi);
    // Distances below `fade` read the gains: up to first + head - 1 before the middle,
    // last - first - tail after it, and at most min(a, last / 2) anywhere.
    std::int64_t need = std::min(last / 2 + 1, first + hi);
    if (head < tail) need = std::max(head > lo ? first + head : 0, tail < hi ? last - first - tail + 1 : 0);
    const float* g = first_gains(need, fade);
    auto faded = [&](std::int64_t b, std::int64_t e) {
        for (std::int64_t i = b; i < e; ++i) {
            const std::int64_t a = first + i;
            const std::int64_t d = std::min(a, last - a);
            out[i] = d < fade ? in[i] * g[d] : in[i];
        }
    };
    std::fill(out, out + lo, 0.0f);
    if (head < tail) {
        faded(lo, head);
        std::copy(in + head, in + tail, out + head);
        faded(tail, hi);
    } else {
        faded(lo, hi);
    }
    std::fill(out + hi, out + W, 0.0f);
}

// The gains grow as frames ask for more (never more entries than input samples were
// reached) and start over for another fade length.
const float* EdgeFade::first_gains(std::int64_t n, std::int64_t fade) {
    n = std::min(n, fade);
    if (length != fade) {
        gains.clear();
        length = fade;
    }
    for (std::int64_t d = static_cast<std::int64_t>(gains.size()); d < n; ++d) {
        const double x = (static_cast<double>(d) + 0.5) / static_cast<double>(fade);
        gains.push_back(static_cast<float>(0.5 - 0.5 * std::cos(3.141592653589793 * x)));
    }
    return gains.data();
}

void TransformEngine::limit_high_band() {
    const float w = pitch_.high_band_width;
    const int n = fft_.spectrum.length;
    const float N = static_cast<float>(geometry_.fft_size);
    const int b_lo = std::clamp(saturating_trunc((0.5f * fs - 10.0f * w) * N / fs), 0, n - 1);
    const int b_hi = std::clamp(saturating_trunc((0.5f * fs - 2.0f * w) * N / fs), 0, n - 1);
    if (!(b_lo < b_hi)) return;
    std::complex<float>* X = fft_.spectrum.data;
    // The mean level of the reference band in partial sums of single-precision
    // magnitudes (no long chain of additions, no double-precision roots).
    const float mean = bin_loops().magnitude_sum(X + b_lo, b_hi - b_lo) / static_cast<float>(b_hi - b_lo);
    // Magnitudes a block at a time by the vector loop; bins at or below the mean keep a
    // gain of 1, which leaves them as they are.
    constexpr int BLOCK = 256;
    float m[BLOCK];
    for (int j0 = b_hi; j0 < n; j0 += BLOCK) {
        const int count = std::min(BLOCK, n - j0);
        magnitudes_of(X + j0, m, count);
        for (int j = 0; j < count; ++j) m[j] = m[j] > 0.0f && m[j] > mean ? mean / m[j] : 1.0f;
        bin_loops().scale_bins(X + j0, m, count);
    }
}

void TransformEngine::measure_reference_levels(const AlignedFloatVector& analysis_frame) {
    Equalisation& q = eq_;
    const int L = geometry_.winlen_inner;
    AlignedFloatVector& frame = q.band_masks.reference_frame;
    frame.length = L;
    q.reference_source = analysis_frame.data + geometry_.inner_offset;
    // A repeated frame: levels and spectrum stand as measured.
    const std::size_t bytes = static_cast<std::size_t>(L) * sizeof(float);
    if (q.reference_cache.length == L && std::memcmp(q.reference_cache.data, q.reference_source, bytes) == 0) return;
    bin_loops().multiply(q.reference_source, q.band_masks.eq_window.data, frame.data, L);
    fft_.inner_fft.forward_prefix(frame.data, L, q.band_masks.reference_spectrum);
    // The levels are summed where they are first read (with the current levels, in the
    // same pass, when those are measured too).
    q.reference_levels_pending = true;
    std::memcpy(q.reference_cache.data, q.reference_source, bytes);
    q.reference_cache.length = L;
}

// Pitch factor of the frame: the target ratio set_f0 / f0 on voiced frames, then the
// autotune correction, then the psf setting, limited to psf_max.
//
// With both a target f0 and autotune on a voiced frame, the target prevails and is itself
// snapped to the scale: the autotune correction of the target pitch multiplies the target
// ratio, so the output pitch is the target moved onto the scale.
float TransformEngine::compute_pitch_factor(double t, float f0, float voicing) {
    const TransformOptions& o = options_;
    pitch_.pitch_factor = 1.0f;
    float r = 1.0f;
    float pitch = f0;
    if (o.set_f0 > 0.0f && f0 > 0.0f && voicing > 0.0f) {
        r = o.set_f0 / f0;
        pitch_.pitch_factor = r;
        pitch = o.set_f0;
    }
    if (o.psf_autotune_enable) r *= autotune_ratio(t, pitch);
    float f = r * o.psf;
    pitch_.pitch_factor = f;
    if (f != 1.0f) {
        ++ps_nb;
        if (f > pitch_.psf_max) {
            ++ps_nb_over_max;
            f = pitch_.psf_max;
            pitch_.pitch_factor = f;
        }
    }
    return f;
}

// Autotune: the ratio that moves `pitch` (Hz) the amount's fraction of the way to the
// nearest note of the scale, smoothed over time.  Unvoiced frames (pitch 0 or not
// estimated) and pitches that give no finite pitch class leave the state untouched.
float TransformEngine::autotune_ratio(double t, float pitch) {
    const TransformOptions& o = options_;
    if (!(pitch > 0.0f)) return 1.0f;
    float p = 12.0f * std::log2(pitch / o.psf_autotune_snapping_A4) + 9.0f;
    if (!std::isfinite(p)) return 1.0f;
    // Semitones above C reduced into [0, 12).
    p = std::fmod(p, 12.0f);
    if (p < 0.0f) p += 12.0f;
    if (p >= 12.0f) p -= 12.0f;
    float h = o.autotune_scale.nearest_offset(p) * o.psf_autotune_amount_coef;
    if (autotune_.autotune_first_frame) {
        autotune_.autotune_first_frame = false;
    } else if (o.psf_autotune_retune_delay > 0.0f) {
        const float dt = static_cast<float>(t - autotune_.autotune_previous_time);
        float a = std::exp(-dt / o.psf_autotune_retune_delay);
        a = std::clamp(a, 0.0f, 1.0f);
        h = (1.0f - a) * h + a * autotune_.autotune_previous_shift;
    }
    autotune_.autotune_previous_time = t;
    autotune_.autotune_previous_shift = h;
    return std::exp2(h / 12.0f);
}

// Keeps the envelope at each output frequency: bin i moves to i * f under the resampling,
// so it is first multiplied by E(i k) / E(i), E the envelope on the grid of bin i, k the
// factor the formants follow.  With `lowpass` the anti-alias low-pass from
// `lowpass_start` follows, in scale_by_envelope_then_lowpass.
void TransformEngine::correct_envelope(float f, float f0, float voicing, bool lowpass, int lowpass_start) {
    const TransformOptions& o = options_;
    EnvelopeCorrection& env = envelope_;
    // The smoother envelope serves only a ratio that follows the pitch alone; a constant
    // f0 or a formant shift asks for the finer one.
    const int order = o.es_order_cst_f0 > 0.0f || o.esf != 1.0f ? env.envelope_order_fine : env.envelope_params.order;
    if (env.envelope_estimator->order != order) rebuild_envelope_estimator(order);
    if (o.es_order_cst_f0 > 0.0f)
        env.envelope_estimator->f0 = o.es_order_cst_f0;
    else if (f0 > 0.0f && voicing > 0.1f)
        env.envelope_estimator->f0 = f0;
    env.envelope_estimator->estimate(*f0_.f0_source, env.envelope_values);
    const float k = o.esp ? f * o.esf : o.esf;
    const int n_e = env.envelope_values.length;
    const float* E = env.envelope_values.data;
    const float grid = static_cast<float>(geometry_.f0_fft_size) / static_cast<float>(geometry_.fft_size);
    std::complex<float>* X = fft_.spectrum.data;
    const int n = fft_.spectrum.length;
    // With fewer than two envelope values every ratio is 1.
    if (n_e < 2) {
        if (lowpass) spectral_lowpass(fft_.spectrum, fs, lowpass_start, -0.2f, &fft_.frame_lowpass_gains);
        return;
    }
    if (lowpass)
        scale_by_envelope_then_lowpass(fft_.spectrum, E, n_e, grid, k, fs, lowpass_start, -0.2f,
                                       &fft_.frame_lowpass_gains);
    else
        bin_loops().scale_by_envelope_ratios(X, 0, n, E, n_e, grid, k);
}

// A new estimator of the given default order, keeping the state the driver and the
// frames gave the old one (its iteration limit and f0).
void TransformEngine::rebuild_envelope_estimator(int order) {
    SpectralEnvelopeParams params = envelope_.envelope_params;
    params.order = order;
    auto fresh = SpectralEnvelope::create(params);
    fresh->max_iterations = envelope_.envelope_estimator->max_iterations;
    fresh->f0 = envelope_.envelope_estimator->f0;
    envelope_.envelope_estimator = std::move(fresh);
}

// Output sample i reads the frame around c + (i - c) f, c the centre of the inner window,
// through the raised-cosine kernel; reads beyond the frame give 0.  Only the span that
// the synchronisation and the inner window read is computed, as they ask for it
// (resample_span); the rest of `resampled` is not written.  The frame is read until the
// inner window is taken, so it must not change before.
void TransformEngine::resample_frame(const AlignedFloatVector& y, float f) {
    Resampling& r = resampling_;
    r.resampled.length = y.length;
    r.resample_source = y.data;
    r.resample_factor = f;
    r.resampled_lo = r.resampled_hi = r.resample_begin;
    if (f != 1.0f && (!r.resample_plan_ready || r.resample_plan_factor != f)) build_resampling_plan(f);
}

// Makes resampled[lo, hi) hold the frame's resampled samples (within [resample_begin,
// resample_end)).  It computes whole plan blocks, each sample as the whole span's pass
// would, and keeps the computed blocks one run: a request apart from it computes the
// blocks between them too.
void TransformEngine::resample_span(int lo, int hi) {
    Resampling& r = resampling_;
    constexpr int B = RESAMPLE_BLOCK;
    lo = std::max(lo, r.resample_begin);
    hi = std::min(hi, r.resample_end);
    if (lo >= hi) return;
    lo = r.resample_begin + (lo - r.resample_begin) / B * B;
    hi = std::min(r.resample_begin + (hi - r.resample_begin + B - 1) / B * B, r.resample_end);
    if (r.resampled_lo == r.resampled_hi) {
        resample_blocks(lo, hi);
        r.resampled_lo = lo;
        r.resampled_hi = hi;
        return;
    }
    if (lo < r.resampled_lo) resample_blocks(lo, r.resampled_lo);
    if (hi > r.resampled_hi) resample_blocks(r.resampled_hi, hi);
    r.resampled_lo = std::min(lo, r.resampled_lo);
    r.resampled_hi = std::max(hi, r.resampled_hi);
}

// resampled[lo, hi) from the plan: lo on a block boundary, hi on one or at the span's end.
void TransformEngine::resample_blocks(int lo, int hi) {
    Resampling& r = resampling_;
    if (r.resample_factor == 1.0f) {
        std::copy(r.resample_source + lo, r.resample_source + hi, r.resampled.data + lo);
        return;
    }
    constexpr int B = RESAMPLE_BLOCK;
    const int j = lo - r.resample_begin;
    const bool shared = r.resample_weights_shared;
    bin_loops().resample(r.resample_source, r.resample_first.data + j, r.resample_count.data + j,
                         r.resample_weights.data + (shared ? 0 : KERNEL_SPAN * j), shared ? 0 : B * KERNEL_SPAN,
                         r.resample_contiguous.data + j / B, r.resampled.data + lo, hi - lo);
}

// Kernel weights of every computed output sample for the factor f.  The read position
// starts at c - c f and grows by f per output sample, accumulated in single precision
// from sample 0 on, so every frame with the same factor reads the same positions.
void TransformEngine::build_resampling_plan(float f) {
    Resampling& r = resampling_;
    const int W = r.resampled.length;
    const float c = static_cast<float>(geometry_.winlen_inner / 2 + geometry_.inner_offset);
    const int hw = (std::min(r.kernel.taps, KERNEL_SPAN) - 1) / 2;
    const float kscale = r.kernel.scale;
    const float* K = r.kernel.data.get();
    const int kcount = r.kernel.count;
    constexpr int B = RESAMPLE_BLOCK;
    float p = c - c * f;
    for (int i = 0; i < r.resample_begin; ++i) p += f;
    const int n = r.resample_end - r.resample_begin;
    for (int j = 0; j < n; ++j) {
        const int lo = std::max(saturating_trunc(p - static_cast<float>(hw)), 0);
        const int hi = std::min(saturating_trunc(p + static_cast<float>(hw)), W - 1);
        const int count = std::clamp(hi - lo + 1, 0, KERNEL_SPAN);
        float* w = r.resample_weights.data + B * KERNEL_SPAN * (j / B) + j % B;
        for (int t = 0; t < count; ++t) {
            const float u = std::fabs(p - static_cast<float>(lo + t)) * kscale;
            const int k = static_cast<int>(u);
            float v;
            if (k >= kcount - 1) {
                v = K[kcount - 1];
            } else {
                const float fr = u - static_cast<float>(k);
                v = (1.0f - fr) * K[k] + fr * K[k + 1];
            }
            w[B * t] = v;
        }
        r.resample_first.data[j] = count > 0 ? lo : 0;
        r.resample_count.data[j] = count;
        p += f;
    }
    // Blocks whose samples read 20 frame samples or fewer from the block's first read on.
    for (int b = 0; b * B < n; ++b) {
        const int j0 = b * B;
        bool contiguous = j0 + B <= n && r.resample_first.data[j0] + 20 <= W;
        for (int k = 0; contiguous && k < B; ++k) {
            const int d = r.resample_first.data[j0 + k] - r.resample_first.data[j0];
            contiguous = r.resample_count.data[j0 + k] == KERNEL_SPAN && d >= 0 && d <= 15;
        }
        r.resample_contiguous.data[b] = contiguous ? 1 : 0;
    }
    // Whether every weight a block reads (tap t < count of each of its samples) is the
    // first block's, bit for bit.
    bool shared = true;
    for (int j = B; shared && j < n; ++j) {
        const float* w = r.resample_weights.data + B * KERNEL_SPAN * (j / B) + j % B;
        const float* w0 = r.resample_weights.data + j % B;
        for (int t = 0; shared && t < r.resample_count.data[j]; ++t)
            shared = t < r.resample_count.data[j % B] &&
                     std::bit_cast<std::uint32_t>(w[B * t]) == std::bit_cast<std::uint32_t>(w0[B * t]);
    }
    r.resample_weights_shared = shared;
    r.resample_plan_factor = f;
    r.resample_plan_ready = true;
}

}  // namespace lurvanto
