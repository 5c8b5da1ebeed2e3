// Transform engine: construction, configure step, reset.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/fft_plan.h"
#include "engine/numeric.h"
#include "engine/transform_engine.h"
#include "engine/windows.h"

namespace lurvanto {

namespace {

// Largest analysis window the configure step accepts (samples).  Beyond it a frame
// needs FFTs of 2^22 points or more and tens of megabytes of buffers per vector.
constexpr std::int64_t MAX_TRANSFORM_WINDOW = std::int64_t{1} << 21;

// Frame samples the lead-in and the first second of signal may take (about 20 s).
constexpr double MAX_TRANSFORM_FRAME_WORK = 0x1p28;

// Lowest pitch the synchronisation searches a full period of (Hz).
constexpr double LOWEST_SYNC_F0 = 20.0;

// The lag range of a lowered pitch in periods of the lowest f0, either way: the best of
// 0.5 to 0.75 at a pitch factor of 0.75 (bench/results/sync_window_by_psf.md).
constexpr double LOWERED_SYNC_PERIODS = 0.6;

// Half-width of the resampling kernel in samples, plus one for the read position's
// rounding.
constexpr std::int64_t KERNEL_REACH = 3;

// Roll-off factor of the raised-cosine resampling kernel.  The five taps read around a
// fractional position add up to 1 within 0.3 % at 0.7 (2.7 % at 0.5, an amplitude ripple
// that repeats with the read position's fraction), for a gentle loss towards the top of
// the band.
constexpr float KERNEL_BETA = 0.7f;

// Lowest f0 whose harmonics the envelope resolves when it only follows the pitch
// (bench/bench_quality.py: 250 and 300 Hz score alike, both above f0_min's order).
constexpr float ENVELOPE_PITCH_F0_FLOOR = 250.0f;

std::int64_t next_power_of_two(std::int64_t n) {
    std::int64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

void require(bool ok, const char* text) {
    if (!ok) throw std::invalid_argument(text);
}

// Storage of `capacity` zeros, `length` of them in use.
void zero_padded(AlignedFloatVector& v, int capacity, int length) {
    v.resize(capacity);
    std::fill(v.data, v.data + capacity, 0.0f);
    v.length = length;
}

}  // namespace

void copy_vector(AlignedFloatVector& dst, const AlignedFloatVector& src) {
    dst.resize_with_length(src.length);
    for (int i = 0; i < src.length; ++i) dst.data[i] = src.data[i];
}

TransformParams::TransformParams() {
    fs = 0.0f;
    winlen = -1;
    hop = -1;
    extra_latency = 0;
    flush_padding = 0;
    min_block = -1;
}

void TransformParams::set_tsfs_curve(const AlignedFloatVector& times, const AlignedFloatVector& values) {
    copy_vector(tsfs_ts, times);
    copy_vector(tsfs_vs, values);
}

void TransformParams::set_psfs_curve(const AlignedFloatVector& times, const AlignedFloatVector& values) {
    copy_vector(psfs_ts, times);
    copy_vector(psfs_vs, values);
}

void TransformParams::set_set_f0s_curve(const AlignedFloatVector& times, const AlignedFloatVector& values) {
    copy_vector(set_f0s_ts, times);
    copy_vector(set_f0s_vs, values);
}

void WindowSpectrumCache::configure(int window_length, int fft_length_) {
    length = window_length;
    fft_length = fft_length_;
    for (int i = 0; i < 2; ++i) {
        samples_[i].resize_with_length(window_length);
        perm_[i].resize_with_length(fft_length_);
    }
    count = next = 0;
}

const float* WindowSpectrumCache::find(const float* samples) const {
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(float);
    for (int i = 0; i < count; ++i)
        if (std::memcmp(samples_[i].data, samples, bytes) == 0) return perm_[i].data;
    return nullptr;
}

void WindowSpectrumCache::store(const float* samples, const float* perm) {
    std::copy(perm, perm + fft_length, store_samples(samples));
}

float* WindowSpectrumCache::store_samples(const float* samples) {
    const int slot = next;
    std::copy(samples, samples + length, samples_[slot].data);
    next ^= 1;
    count = std::min(count + 1, 2);
    return perm_[slot].data;
}

TransformEngine::TransformEngine() {
    KernelTable& kernel = resampling_.kernel;
    kernel.x_min = kernel.x_max = kernel.scale = kernel.step = -1.0f;
    kernel.count = 0;
    kernel.taps = -1;
    kernel.beta = -1.0f;
}

TransformEngine::~TransformEngine() = default;

namespace {

void check_settings(const TransformParams& p) {
    require(std::isfinite(p.fs) && p.fs > 0.0f, "the sample rate must be a finite number above 0");
    require(std::isfinite(p.psf_max) && p.psf_max > 0.0f, "psf_max must be a finite number above 0");
    require(std::isfinite(p.f0_min) && p.f0_min > 0.0f, "f0_min must be a finite number above 0");
    require(std::isfinite(p.f0_max) && p.f0_max >= p.f0_min,
            "f0_max must be a finite number not below f0_min");
    require(std::isfinite(p.es_dcny_window_bandwidth) && p.es_dcny_window_bandwidth >= 0.0f,
            "es_dcny_window_bandwidth must be a finite number of at least 0");
}

// The f0 analysis of a frame needs an FFT of at least 32 points (a window of more than
// 8 samples) and a spectrum with a bin for every harmonic of f0_min below 4000 Hz.  The
// estimator refuses anything else in terms of its FFT size; here the refusal names the
// caller's arguments.  Twice the sample rate over f0_min is the window and at most the
// spectrum's bin count, so from fs 2000 Hz on every f0_min passes the second test.
void check_f0_analysis(const TransformParams& p, std::int64_t f0_len) {
    const std::int64_t f0_fft = 2 * next_power_of_two(f0_len);
    if (f0_fft < 32)
        throw std::invalid_argument("f0_min " + std::to_string(p.f0_min) + " Hz is too high for fs " +
                                    std::to_string(p.fs) + " Hz: f0 estimation needs f0_min below fs / 4 (" +
                                    std::to_string(p.fs / 4.0f) + " Hz)");
    const float harmonics = std::floor(4000.0f / p.f0_min);
    if (harmonics > static_cast<float>(f0_fft / 2 + 1))
        throw std::invalid_argument("fs " + std::to_string(p.fs) + " Hz is too low for f0 estimation with f0_min " +
                                    std::to_string(p.f0_min) + " Hz: its spectrum of " + std::to_string(f0_fft / 2 + 1) +
                                    " bins cannot hold the " + count_text(harmonics) +
                                    " harmonics of f0_min below 4000 Hz (any f0_min works from fs 2000 Hz on)");
}

// The configure step.  Frame geometry, with hop h, inner window L and lag room D:
//
//   |<- S ->|<------ L ------>|<- S ->|      W = L + 2S, inner offset O = S
//
// * The inner window sits in the middle of the frame, so the frame's centre (the input
//   sample the frame stands for) is the centre of the inner window: an unchanged signal
//   comes out time-aligned, and the resampling, which is centred there, keeps a pitch-
//   shifted frame at its own time.
// * D is half a period of the lowest f0 (f0_min, at least 20 Hz): the lags -D ... D span
//   a whole period, so the synchronisation always finds a matching period of the
//   previous output, also after the drift that a pitch factor other than 1 or a dropped
//   or repeated frame adds from frame to frame, while the output never strays more than
//   half a period from its own input time (bench/bench_quality.py: a whole period let
//   the lag drift up to ~20 ms and cost RPA50 on speech).  A lowered pitch searches
//   D' = 0.6 periods: a voice near f0_min comes out below it, with periods longer than
//   2D.
// * S leaves room for the lag on both sides (O - D' >= 1, O + L + D' < W), for the hop
//   (the synchronisation reads the previous inner window at O - h), and for the
//   resampling: at the pitch factor psf_max the inner window, moved by up to D, reads the
//   frame up to (L/2 + D) * psf_max + kernel reach samples from the centre, so the whole
//   inner window is read from real samples, which keeps raised pitches seamless (a
//   lowered one reads less than L/2 + D' around it).
// * The f0 sub-frame (two periods of f0_min, Blackman window, as the f0 analyser) and
//   its FFT size follow the f0 analyser's rules, centred on the frame centre.
// * The inner FFT size holds L + D' + 1 points, so that the circular cross-correlation
//   of two zero-padded inner windows has no wrap-around within the searched lags.
// * The overlap-add window is zero outside the inner window and a unit-sum Hamming
//   window of L points inside it: the synthesis frames are zero outside the inner
//   window, so the window sum counts exactly the windows that carried samples and an
//   unchanged signal comes out with unit gain.
FrameGeometry frame_geometry(const TransformParams& p) {
    const float fs = p.fs;
    // Hop: the overlap-add default (5 ms) when not given.
    std::int64_t hop = p.hop >= 0 ? p.hop : saturating_trunc64(static_cast<double>(fs) * 0.005);
    require(hop >= 1, "timestep must be at least 1 sample");
    require(hop <= MAX_TRANSFORM_WINDOW, "timestep is too large");

    // f0 sub-frame length as the f0 analyser's default window: two periods of f0_min.
    const double f0_len_f = std::ceil(static_cast<double>((fs + fs) / p.f0_min));
    if (f0_len_f > static_cast<double>(MAX_TRANSFORM_WINDOW))
        throw std::invalid_argument("f0_min " + std::to_string(p.f0_min) + " Hz asks for an f0 window of " +
                                    count_text(f0_len_f) + " samples (2 fs / f0_min) at fs " + std::to_string(fs) +
                                    " Hz; the window is at most 2097152 samples, so f0_min must be at least " +
                                    std::to_string(2.0 * fs / static_cast<double>(MAX_TRANSFORM_WINDOW)) + " Hz");
    std::int64_t f0_len = std::max<std::int64_t>(static_cast<std::int64_t>(f0_len_f), 1);

    // Inner window, when not given: one and a half periods of the lowest f0 (27 ms at
    // f0_min 55 Hz), at least two hops.  The cross-correlation of two inner windows weighs
    // lag k by the overlap L - |k|, which pulls the peak of a low partial of angular
    // frequency w towards lag 0 by about 1 / (w^2 (L - |k|)) samples, and a lowered pitch
    // needs a window that still holds most of a period of the output; a longer window
    // smears in time and holds a pitch-shifted frame's content further from its own time.
    // 1.5 periods measured best on speech (bench/bench_quality.py, against 1, 1.25 and 2).
    // It must cover a hop, or output samples between the inner windows would get no frame
    // at all.
    std::int64_t inner = p.winlen_inner;
    if (inner < 0) {
        const double periods = std::ceil(1.5 * static_cast<double>(fs) / static_cast<double>(p.f0_min));
        inner = std::max<std::int64_t>(static_cast<std::int64_t>(periods), 2 * hop);
    }
    require(inner >= hop, "winlen_inner must be at least the timestep");
    require(inner <= MAX_TRANSFORM_WINDOW, "winlen_inner is too large");

    const double lowest_f0 = std::max(static_cast<double>(p.f0_min), LOWEST_SYNC_F0);
    std::int64_t lag = saturating_trunc64(std::ceil(0.5 * static_cast<double>(fs) / lowest_f0));
    std::int64_t lowered_lag =
        saturating_trunc64(std::ceil(LOWERED_SYNC_PERIODS * static_cast<double>(fs) / lowest_f0));

    std::int64_t side = 0;
    std::int64_t window = 0;
    if (p.winlen > 0) {
        // A caller that fixes the window gets the largest room it allows.
        window = p.winlen;
        side = (window - inner) / 2;
        require(side >= hop, "the window leaves no room for the hop around the inner window");
        lag = std::min(lag, side - 1);
        lowered_lag = std::min(lowered_lag, side - 1);
        f0_len = std::min(f0_len, window);
    } else {
        const double reach_factor = std::max(1.0, static_cast<double>(p.psf_max));
        const std::int64_t half = inner / 2;
        const double raised = (static_cast<double>(half) + static_cast<double>(std::max(lag, hop))) * reach_factor;
        const double lowered = static_cast<double>(half) + static_cast<double>(std::max(lowered_lag, hop));
        const double reach = std::max(raised, lowered) + static_cast<double>(KERNEL_REACH);
        require(reach < static_cast<double>(MAX_TRANSFORM_WINDOW),
                "psf_max, f0_min and winlen_inner ask for a window above 2097152 samples");
        side = std::max({hop, lowered_lag + 1, static_cast<std::int64_t>(std::ceil(reach)) - (inner - half) + 1});
        side = std::max(side, (f0_len - inner + 1) / 2);
        window = inner + 2 * side;
    }
    require(window <= MAX_TRANSFORM_WINDOW, "psf_max, f0_min and winlen_inner ask for a window above 2097152 samples");

    check_f0_analysis(p, f0_len);
    // A frame costs some 30 times a pass of the plain overlap-add over it (three FFT sizes,
    // the envelope, the resampling, the synchronisation): its work bound is that much lower.
    check_frame_work(fs, window, hop, MAX_TRANSFORM_FRAME_WORK,
                     p.winlen > 0 ? "winlen" : "winlen_inner, f0_min and psf_max");

    FrameGeometry g;
    g.hop = static_cast<int>(hop);
    g.window = static_cast<int>(window);
    g.winlen_inner = static_cast<int>(inner);
    g.inner_offset = static_cast<int>(side);
    g.max_lag = static_cast<int>(lag);
    g.lowered_max_lag = static_cast<int>(lowered_lag);
    g.fft_size = static_cast<int>(next_power_of_two(window));
    g.inner_fft_size = static_cast<int>(next_power_of_two(inner + lowered_lag + 1));
    g.f0_length = static_cast<int>(f0_len);
    g.f0_fft_size = static_cast<int>(2 * next_power_of_two(f0_len));
    g.f0_offset = (g.window - g.f0_length) / 2;
    return g;
}

}  // namespace

void TransformEngine::configure_buffers(const FrameGeometry& g) {
    // Overlap-add window: unit-sum Hamming over the inner window, zero elsewhere.
    for (int i = 0; i < g.window; ++i) window.data[i] = 0.0f;
    hamming_window_unit_sum(window.data + g.inner_offset, g.winlen_inner);

    // Synthesis frames and the window are zero outside the inner window.
    synthesis_begin = g.inner_offset;
    synthesis_end = g.inner_offset + g.winlen_inner;

    geometry_ = g;

    fft_.spectrum.resize(std::max(g.fft_size, g.inner_fft_size) / 2 + 1);
    // Buffers read by the inner FFT hold its whole length, zeros after the inner window.
    zero_padded(sync_.previous_inner, g.inner_fft_size, 0);
    caches_.window_spectra.configure(g.winlen_inner, g.inner_fft_size);
    zero_padded(eq_.reference_cache, g.winlen_inner, 0);
    zero_padded(sync_.sync_shifted_perm, g.inner_fft_size, 0);
    zero_padded(sync_.sync_product, g.inner_fft_size, 0);
    zero_padded(sync_.weights, g.winlen_inner, 0);
    sync_.weighted_previous.resize_with_length(g.winlen_inner);
    sync_.weighted_shifted.resize_with_length(g.winlen_inner);
    resampling_.resampled.resize_with_length(g.window);
    // The synthesis frame holds N samples, so that the N-point inverse is written into
    // it whole in place of a copy.  The forward transform reads only the W samples of a
    // frame: the analysis frame where the input ring holds them (OlaEngine::take_frame),
    // or the faded copy.
    zero_padded(synthesis_frame, g.fft_size, g.window);
    zero_padded(fft_.edge_frame, g.fft_size, g.window);
    std::fill(resampling_.resampled.data, resampling_.resampled.data + g.window, 0.0f);
    // The synchronisation reads L samples from O - hop and the inner window L samples
    // from O + lag, the lag within +-lowered_max_lag: only that span of `resampled` is
    // computed.
    resampling_.resample_begin = std::max(0, g.inner_offset - std::max(g.hop, g.lowered_max_lag + 1));
    resampling_.resample_end = std::min(g.window, g.inner_offset + g.winlen_inner + g.lowered_max_lag + 1);
    // Plan entries in whole blocks.
    const int plan_blocks = (g.window + RESAMPLE_BLOCK - 1) / RESAMPLE_BLOCK;
    resampling_.resample_first.resize_with_length(plan_blocks * RESAMPLE_BLOCK);
    resampling_.resample_count.resize_with_length(plan_blocks * RESAMPLE_BLOCK);
    resampling_.resample_weights.resize_with_length(KERNEL_SPAN * RESAMPLE_BLOCK * plan_blocks);
    resampling_.resample_contiguous.resize_with_length(plan_blocks);
    resampling_.resample_plan_ready = false;
    sync_.correlation.resize(g.inner_fft_size);
    eq_.bin_gains.resize_with_length(g.inner_fft_size / 2 + 1);

    f0_.f0_window.resize_with_length(g.f0_length);
    blackman_window(f0_.f0_window.data, g.f0_length, true);
    zero_padded(f0_.f0_frame, g.f0_fft_size, g.f0_length);
    f0_.f0_spectrum.resize(g.f0_fft_size / 2 + 1);
    envelope_.envelope_values.resize(g.f0_fft_size / 2 + 1);
    fft_.frame_fft.bind(g.fft_size);
    fft_.inner_fft.bind(g.inner_fft_size);
    fft_.f0_fft.bind(g.f0_fft_size);
}

void TransformEngine::configure_estimators(const TransformParams& p, const FrameGeometry& g) {
    const float fs = p.fs;
    F0EstimatorParams f0_params;
    f0_params.fs = fs;
    f0_params.fft_size = g.f0_fft_size;
    f0_params.f0_min = p.f0_min;
    f0_params.f0_max = p.f0_max;
    f0_.f0_estimator = F0Estimator::create(f0_params);

    // Envelope: the frames give their own f0 (or the constant one) before each estimate,
    // and the default cepstral order bounds the order that f0 asks for.  The fine order
    // resolves the lowest f0 (half the sample rate over f0_min), for a constant f0 or a
    // formant shift (esf); when the envelope only follows the pitch, the order resolves
    // no f0 below ENVELOPE_PITCH_F0_FLOOR, since a finer envelope follows the harmonics
    // themselves and the ratio E(i k) / E(i) then acts as a comb that moves a lowered
    // tone's f0 by up to 2 %.  Both are limited to what the decimated spectrum holds.
    const auto order_for = [&](double f0) {
        return static_cast<int>(std::min<double>(std::ceil(static_cast<double>(fs) * 0.5 / f0), g.f0_fft_size / 8));
    };
    envelope_.envelope_order_fine = order_for(p.f0_min);
    envelope_.envelope_params.fs = fs;
    envelope_.envelope_params.fft_size = g.f0_fft_size;
    envelope_.envelope_params.order = order_for(std::max(p.f0_min, ENVELOPE_PITCH_F0_FLOOR));
    envelope_.envelope_params.cst_f0 = 0.0f;
    envelope_.envelope_params.bandwidth_hz = p.es_dcny_window_bandwidth;
    envelope_.envelope_estimator = SpectralEnvelope::create(envelope_.envelope_params);

    sync_.period_f0_min = fs / p.f0_min;
    resampling_.kernel.build_raised_cosine(KERNEL_BETA);
    pitch_.psf_max = p.psf_max;
    // The high-band limit of lowered pitches flattens the top 2% of the band against the
    // 8% below it.
    pitch_.high_band_width = fs * 0.01f;

    // Hearing-weighted band levels: DC and the extreme top do not steer the equaliser.
    eq_.band_masks.configure(g.winlen_inner, g.inner_fft_size, fs, true);

    // Where the f0 sub-frame is the reference-level frame (same samples, window and FFT
    // size), one transform serves both.
    const BandMaskSet& bm = eq_.band_masks;
    f0_.f0_from_reference = g.f0_fft_size == g.inner_fft_size && g.f0_offset == g.inner_offset &&
                            g.f0_length == g.winlen_inner &&
                            std::equal(f0_.f0_window.data, f0_.f0_window.data + g.winlen_inner, bm.eq_window.data);
    eq_.masks_shared = bm.current_masks.size() == bm.reference_masks.size();
    for (std::size_t b = 0; eq_.masks_shared && b < bm.current_masks.size(); ++b) {
        const AlignedFloatVector& x = *bm.current_masks[b];
        const AlignedFloatVector& y = *bm.reference_masks[b];
        eq_.masks_shared = x.length == y.length && std::equal(x.data, x.data + x.length, y.data);
    }
}

TransformEngine* TransformEngine::configure(TransformParams& p, TransformEngine* e) {
    check_settings(p);
    const FrameGeometry g = frame_geometry(p);

    p.winlen = g.window;
    p.hop = g.hop;
    p.winlen_inner = g.winlen_inner;
    OlaEngine::configure(p, e);

    e->configure_buffers(g);
    e->configure_estimators(p, g);
    e->install_curves(p.tsfs_ts, p.tsfs_vs, p.psfs_ts, p.psfs_vs, p.set_f0s_ts, p.set_f0s_vs);

    if (p.config_flag) {
        for (int n : {g.fft_size, g.inner_fft_size, g.f0_fft_size}) {
            rezazeri::fft_forward_plans.get_or_create(n, true);
            rezazeri::fft_backward_plans.get_or_create(n, true);
        }
    }

    e->reset();
    return e;
}

void TransformEngine::reset() {
    OlaEngine::reset();
    sync_.previous_inner.length = 0;
    caches_.window_spectra.clear();
    eq_.reference_cache.length = 0;
    eq_.reference_levels_pending = false;
    pitch_.pitch_factor = 1.0f;
    autotune_.autotune_first_frame = true;
    autotune_.autotune_previous_time = -1.0;
    autotune_.autotune_previous_shift = 0.0f;
    clear_counters();
    track_.track_times.clear();
    track_.track_f0s.clear();
    track_.track_voicings.clear();
    if (f0_.f0_estimator) f0_.f0_estimator->reset();
    // A run starts at output time 0 with the same random phases as a new engine.
    time_.stretch_accumulator = 0.0;
    curves_.tsfs_curve.cursor = 0;
    curves_.psf_curve.cursor = 0;
    curves_.set_f0_curve.cursor = 0;
    phase_.rng.seed(5489u);
    phase_.normal.clear();
}

}  // namespace lurvanto
