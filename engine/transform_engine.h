// The pitch and time transform engine: an overlap-add engine whose frame operation
// changes the pitch of every analysis frame by resampling it, keeps consecutive output
// frames in phase by cross-correlation, corrects the spectral envelope, restores the
// band levels of the input and optionally randomises high phases, and whose frame
// decisions drop or repeat frames to change the duration.
//
// The work is split over four files:
//   transform_configure.cpp  construction, configure step, reset, destruction
//   transform_analysis.cpp   frame spectrum, f0, pitch factor, envelope, resampling
//   transform_synthesis.cpp  synchronisation and inner-window re-synthesis
//   transform_time.cpp       frame decisions, curves, playback knots, flush
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "engine/autotune_scale.h"
#include "engine/band_masks.h"
#include "engine/bin_loops.h"
#include "engine/envelope.h"
#include "engine/f0_estimation.h"
#include "engine/fft_plan.h"
#include "engine/lookup_table.h"
#include "engine/ola_engine.h"
#include "engine/ring_buffer.h"
#include "engine/time_map.h"
#include "engine/transform_params.h"
#include "engine/transform_stats.h"

namespace lurvanto {

// Standard normal deviates by the polar method, drawn from a 32-bit Mersenne Twister:
// uniforms in pairs from the top 24 bits of each output, pairs outside the unit circle
// rejected, the second deviate of a pair cached for the next call.
class PolarNormal {
public:
    float mean = 0.0f;
    float stddev = 1.0f;
    bool has_cached = false;
    float cached = 0.0f;

    float operator()(std::mt19937& rng);
    void clear() {
        has_cached = false;
        cached = 0.0f;
    }
};

// The gains of a roll-off of db_per_bin dB per bin: the dB-to-linear table read at
// j db_per_bin for j = 0, 1, ... (bin j of the roll-off).  They depend on that step only,
// so an engine keeps them from frame to frame instead of reading the table every frame.
struct LowpassGains {
    float db_per_bin = 0.0f;
    std::vector<float> values;  // the gains held, from j = 0 on

    // The first n gains of a roll-off of db_per_bin dB per bin (computed when not held).
    const float* first(float db_per_bin, int n);
};

// Multiplies bins b ... n-1 of the spectrum by a roll-off of `slope` dB per Hz that starts
// where the magnitude stops falling at or after bin b.  A negative start bin is taken as 0.
// Gains, when given, keep the roll-off's gains between calls (the same values).
void spectral_lowpass(AlignedComplexVector& spectrum, float fs, int start_bin, float slope,
                      LowpassGains* gains = nullptr);

// Multiplies every bin i of the spectrum by E(g factor) / E(g), g = grid i, E = e read by
// clamped linear interpolation (n_e >= 2 values), then runs spectral_lowpass: the same
// values as BinLoops::scale_by_envelope_ratios over every bin and then spectral_lowpass.
// The bins the low-pass multiplies by exactly 0 skip their ratios where that cannot
// change a value.
void scale_by_envelope_then_lowpass(AlignedComplexVector& spectrum, const float* e, int n_e, float grid,
                                    float factor, float fs, int start_bin, float slope,
                                    LowpassGains* gains = nullptr);

// The fade over the signal's ends in a frame that reaches beyond them.  Frame sample i
// stands for input sample a = first + i of a signal of samples 0 ... last: it is 0 outside
// them, and within `fade` samples of an end (d = min(a, last - a) < fade) it is multiplied
// by the raised cosine 0.5 - 0.5 cos(pi (d + 1/2) / fade), rounded from double.  The
// gains are computed once per distance and kept for the next frames.
struct EdgeFade {
    std::int64_t length = 0;    // the fade the gains are for
    std::vector<float> gains;   // gain at distance d = 0, 1, ... from an end

    // Writes the W faded samples of `in` to `out` (last = INT64_MAX: no end known).
    void apply(const float* in, float* out, std::int64_t W, std::int64_t first, std::int64_t last, std::int64_t fade);
    // The gains of the first min(n, fade) distances.
    const float* first_gains(std::int64_t n, std::int64_t fade);
};

// Lag at which a circular cross-correlation x of n values peaks: the largest value over
// the lags 0 ... max_lag-1 and -(max_lag+1) ... -1 (the first on ties, lag 0 unless a
// value exceeds x[0]), refined to the vertex of the parabola through the peak and its two
// circular neighbours, then limited to +-max_lag.  `failed` tells that the peak was not
// refined (a neighbour as large) or that the lag was limited.
struct SyncLag {
    float lag = 0.0f;
    bool failed = false;
};
SyncLag correlation_peak_lag(const float* x, int n, int max_lag);

// Points of the Hann window that the synchronisation lays over both inner windows (L
// points) before it correlates them at the pitch factor f: L (no window) up to f = 1,
// above it 2 periods of f0_min (`period` samples each) over f^2, at most L and at least
// 8 points.
int sync_window_length(int L, float period, float f);

// Spectra (Perm layout, zero-padded to M) of the last two inner-size windows an FFT was
// taken of, keyed by their samples: a window met again, bit for bit, takes its spectrum
// from here.  Unchanged frames meet their windows again: the hop-shifted window of a frame
// is often the last frame's inner window, and a repeated frame has the last frame's
// hop-shifted window.
class WindowSpectrumCache {
public:
    void configure(int window_length, int fft_length);
    void clear() { count = 0; }
    // The stored spectrum of these L samples, or null.
    const float* find(const float* samples) const;
    // Stores (a copy of) the samples and their spectrum, replacing the older entry.
    void store(const float* samples, const float* perm);
    // Stores (a copy of) the samples in place of the older entry and returns the entry's
    // spectrum buffer (M floats), for the caller to fill with their spectrum at once.
    float* store_samples(const float* samples);

private:
    int length = 0;
    int fft_length = 0;
    int count = 0;
    int next = 0;
    AlignedFloatVector samples_[2];
    AlignedFloatVector perm_[2];
};

// Frame sizes in samples, derived once by the configure step (-1 before it).
struct FrameGeometry {
    int hop = -1;             // h: frame step
    int window = -1;          // W: the analysis frame
    int fft_size = -1;        // N: FFT size of the analysis frame
    int winlen_inner = -1;    // L: the inner window, the part of a frame synchronised and synthesised
    int inner_offset = -1;    // O: first sample of the inner window in the frame (the side room S)
    int max_lag = -1;         // D: largest synchronisation lag, either way, at a pitch factor of 1 or above
    int lowered_max_lag = -1;  // D' >= D: the same below 1
    int inner_fft_size = -1;  // FFT size of the inner window (synchronisation, equalisation)
    int f0_length = -1;       // the f0 sub-frame: two periods of f0_min, at most the frame
    int f0_offset = -1;       // first sample of the f0 sub-frame in the frame
    int f0_fft_size = -1;     // FFT size of the f0 sub-frame
};

// One entry per frame whose f0 was estimated, in the three sequences alike.
struct F0Track {
    std::vector<float> track_times;     // output time of the frame (s)
    std::vector<float> track_f0s;       // f0 (Hz), 0 where unvoiced
    std::vector<float> track_voicings;  // voicing of the frame
};

// The settings the driver writes after the configure step, each under the name of its
// option; psf and set_f0 also take their curves' values frame by frame.
struct TransformOptions {
    int verbose = 0;         // option verbose: verbosity level, stored only
    bool ready_flag = true;  // set again by the driver after the configure step, read by nothing

    float psf = 1.0f;  // option psf: pitch factor (ratio, 2: an octave up); the psfs curve sets it per frame
    // option set_f0: target f0 in Hz, <= 0 (default -1): off; the set_f0s curve sets it
    // per frame.
    float set_f0 = -1.0f;
    float ps_lowpass_slope = -0.02f;  // option ps_lowpass_slope: roll-off in dB/Hz above a lowered pitch's new top

    float esf = 1.0f;  // option esf: envelope scale factor, a frequency ratio (1: envelope kept)
    bool esp = true;   // option esp: the correction follows the pitch factor f (k = f esf, else esf)
    float es_order_cst_f0 = 0.0f;  // option es_order_cst_f0: constant envelope f0 in Hz; <= 0: the frame's f0

    bool psf_autotune_enable = false;  // option psf_autotune_enable: automatic pitch correction (default off)
    AutotuneScale autotune_scale;      // the scale's notes (options psf_autotune_snapping_key, _scale)
    float psf_autotune_snapping_A4 = 440.0f;   // option: frequency of A4 in Hz, the reference of the notes
    float psf_autotune_amount_coef = 0.8f;     // option: fraction of the distance to the note corrected, 0 ... 1
    float psf_autotune_retune_delay = 0.02f;   // option: time constant in s of the correction's smoothing

    bool eq = true;  // option eq: restore the band levels of the input (default on)

    float phase_rand_transition_low = 3000.0f;   // option: Hz where the phase randomisation starts
    float phase_rand_transition_high = 6000.0f;  // option: Hz where it reaches its full amount
    // option phase_rand_std: deviation of the random phases in units of pi, full from a
    // pitch factor of 1.25 on; <= 0 (default -1): off.
    float phase_rand_std = -1.0f;

    bool output_f0 = false;  // option output_f0: estimate every frame's f0 and return the track (default off)
};

// The counters (sync_nb, sync_nb_failed, ps_nb, ps_nb_over_max, ts_nb_missed_skipped,
// ts_nb_buffer_full) come from TransformEngineCounters.
class TransformEngine : public OlaEngine, public TransformEngineCounters {
public:
    TransformEngine();
    ~TransformEngine() override;
    TransformEngine(const TransformEngine&) = delete;
    TransformEngine& operator=(const TransformEngine&) = delete;

    // Configure step: sizes every buffer, creates the estimators and the plans and
    // installs the curves.  Throws std::invalid_argument for settings no frame size can
    // serve.  Returns the engine.
    static TransformEngine* configure(TransformParams& params, TransformEngine* engine);

    // Overlap-add slots.
    void process_frame(AlignedFloatVector& analysis_frame, AlignedFloatVector& synthesis_frame,
                       FrameInfo& info) override;
    bool should_synthesize(FrameInfo& info) override;
    bool should_advance(FrameInfo& info) override;
    int input_room() override;
    int flush(int max_samples, SignalRingBuffer* out) override;
    void reset() override;

    // Appends a playback-speed knot of the given rate at the current input position.
    void append_time_knot(float rate);

    // Copies the control curves into the engine and installs them (stretch curve on the
    // input axis, pitch-factor or target-f0 curve, the latter two on the stretch curve's
    // output-axis knot times when a stretch curve is given).
    void install_curves(const AlignedFloatVector& tsfs_ts, const AlignedFloatVector& tsfs_vs,
                        const AlignedFloatVector& psfs_ts, const AlignedFloatVector& psfs_vs,
                        const AlignedFloatVector& set_f0s_ts, const AlignedFloatVector& set_f0s_vs);

    // The option values (the driver writes them after the configure step), the frame
    // sizes and the f0 track of the run.
    TransformOptions& options() { return options_; }
    const TransformOptions& options() const { return options_; }
    const FrameGeometry& geometry() const { return geometry_; }
    const F0Track& f0_track() const { return track_; }
    // Iteration limit of the envelope estimates (option es_it_max), kept when the
    // estimator is rebuilt for another order.
    void set_envelope_max_iterations(int n) { envelope_.envelope_estimator->max_iterations = n; }

    // Test seam: the frame tests read the internal state through it.
    friend struct TransformEngineProbe;

private:
    // Transforms of the frame (N), inner-window (M) and f0 sub-frame sizes, the spectrum
    // they share and the frame with faded signal ends.  The frame buffers that go through
    // an FFT hold the transform's whole length with zeros after the samples, so the
    // library reads them in place.
    struct Transforms {
        rezazeri::FFTRunner frame_fft;
        rezazeri::FFTRunner inner_fft;
        rezazeri::FFTRunner f0_fft;
        AlignedComplexVector spectrum;  // the frame's spectrum (N/2+1 bins), later the inner window's
        LowpassGains frame_lowpass_gains;  // roll-off gains of the frame spectrum's low-pass
        LowpassGains inner_lowpass_gains;  // roll-off gains of the inner spectrum's low-pass
        AlignedFloatVector edge_frame;  // the analysis frame with faded signal ends (frames that reach beyond them)
        EdgeFade edge_fade;
    };

    // f0 analysis of the sub-frame at the frame centre, and the spectrum the f0 and the
    // envelope of this frame read.
    struct F0Analysis {
        AlignedFloatVector f0_frame;       // the windowed sub-frame, read in place by f0_fft
        AlignedFloatVector f0_window;      // its Blackman window
        AlignedComplexVector f0_spectrum;  // its spectrum (f0_fft_size/2+1 bins)
        std::unique_ptr<F0Estimator> f0_estimator;
        // The f0 sub-frame and the reference-level frame are the same samples under the
        // same window and FFT size (the default geometry at 44.1 kHz), so the reference
        // spectrum serves the f0 analysis too.
        bool f0_from_reference = false;
        const AlignedComplexVector* f0_source = nullptr;  // f0_spectrum or the reference spectrum
    };

    // The envelope estimator of the correction (correct_envelope): bin i is scaled by
    // E(i k) / E(i).
    struct EnvelopeCorrection {
        std::unique_ptr<SpectralEnvelope> envelope_estimator;
        AlignedFloatVector envelope_values;  // the last envelope, linear magnitude per f0-spectrum bin
        // The estimator's settings when the envelope only follows the pitch (the frames'
        // own f0s, esf 1), with a smoothing default order, and the finer default order
        // used with a constant f0 or esf != 1; correct_envelope rebuilds the estimator
        // when the options move it from one to the other.
        SpectralEnvelopeParams envelope_params;
        int envelope_order_fine = 0;
    };

    // The pitch factor and its limits (compute_pitch_factor, limit_high_band).
    struct PitchShift {
        float psf_max = -1.0f;       // upper limit of the pitch factor (ratio); -1 until configured
        float pitch_factor = 1.0f;   // the current frame's pitch factor (ratio)
        // Hz: with psf below 1, bins from fs/2 - 2w up (w this width) are clipped to the
        // mean magnitude of fs/2 - 10w ... fs/2 - 2w (limit_high_band); -1 until configured.
        float high_band_width = -1.0f;
    };

    // Resampling by the pitch factor (resample_frame) and its plan: the samples of
    // `resampled` that the synchronisation and the inner window can read, [resample_begin,
    // resample_end), and for each of them (j from resample_begin on) the first frame
    // sample it reads, how many, and the kernel weights, in blocks of RESAMPLE_BLOCK
    // samples with the taps side by side (BinLoops::resample), with the blocks that read
    // contiguous frame samples marked; built for the factor resample_plan_factor.  A
    // constant factor builds it once per run.  resample_weights_shared: every block reads
    // the weights it would read from the first block's (read positions that step by a
    // multiple of 1/RESAMPLE_BLOCK repeat their fractions from block to block), which then
    // stand in for all of them.
    struct Resampling {
        KernelTable kernel;             // raised-cosine interpolation kernel
        AlignedFloatVector resampled;   // the resampled frame (window length)
        int resample_begin = 0;
        int resample_end = 0;
        bool resample_plan_ready = false;
        float resample_plan_factor = 1.0f;
        AlignedIntVector resample_first;
        AlignedIntVector resample_count;
        AlignedFloatVector resample_weights;
        AlignedIntVector resample_contiguous;
        bool resample_weights_shared = false;
        // The frame being resampled and its factor (resample_frame), and the whole plan
        // blocks of `resampled` computed from it so far, [resampled_lo, resampled_hi): the
        // samples are computed as the synchronisation and the inner window ask for them
        // (resample_span), which spares those of the lags no frame takes.
        const float* resample_source = nullptr;
        float resample_factor = 1.0f;
        int resampled_lo = 0;
        int resampled_hi = 0;
    };

    // The control curves: knot times (s) and values owned here, each TimeCurve reading
    // them.  The stretch curve is on the input axis and its knots also on the output
    // axis; the pitch-factor and target-f0 curves are on the stretch curve's output-axis
    // knot times when one is given.
    struct Curves {
        AlignedFloatVector tsfs_times;         // stretch-curve knots on the input axis (s)
        AlignedFloatVector tsfs_warped_times;  // the same knots on the output axis (s)
        AlignedFloatVector tsfs_values;        // stretch values (> 0: longer, < 0: shorter)
        TimeCurve tsfs_curve;
        AlignedFloatVector psf_curve_times;
        AlignedFloatVector psf_curve_values;
        TimeCurve psf_curve;
        AlignedFloatVector set_f0_curve_times;
        AlignedFloatVector set_f0_curve_values;
        TimeCurve set_f0_curve;
    };

    // Frame decisions (transform_time.cpp): frames are dropped or repeated by the
    // stretch value of the stretch curve or of the playback-speed knots.
    struct TimeDecisions {
        std::mutex mutex;   // guards time_map: append_time_knot and input_room lock it
        TimeMap time_map;   // playback-speed knots (option pbf)
        double stretch_accumulator = 0.0;  // sums the stretch values; a whole one drops or repeats a frame
    };

    // Synchronisation (transform_synthesis.cpp): each inner window is taken at the lag
    // where it best continues the previous output.
    struct Synchronisation {
        // Start, in `resampled`, of this frame's inner window as the synchronisation
        // places it: the window is read where the resampling wrote it.
        int inner_start = 0;
        AlignedFloatVector previous_inner;  // last processed inner window; length 0: no frame yet
        AlignedFloatVector correlation;     // circular cross-correlation (inner_fft_size values)
        AlignedFloatVector sync_shifted_perm;  // spectrum (Perm) of the hop-shifted window
        AlignedFloatVector sync_product;       // the cross-spectrum, transformed in place
        // A raised pitch correlates the middle of the two windows under a Hann window of
        // sync_window_length points (the `weights`, made for that length), and the
        // windows so weighted.
        float period_f0_min = 0.0f;  // samples in a period of f0_min
        AlignedFloatVector weights;
        AlignedFloatVector weighted_previous;
        AlignedFloatVector weighted_shifted;
    };

    // Equalisation: the input's band levels restored in the inner spectrum.
    struct Equalisation {
        BandMaskSet band_masks;
        float level_floor_db = -120.0f;  // floor added to every band level, in dB
        // The samples the reference levels (and their spectrum) were last measured on;
        // a repeated frame measures nothing again.
        AlignedFloatVector reference_cache;
        // The reference-level samples of this frame; an inner window equal to them has
        // the reference levels as its own.
        const float* reference_source = nullptr;
        // The reference spectrum is measured and its band levels not yet summed.
        bool reference_levels_pending = false;
        bool masks_shared = false;  // the current-level masks are the reference-level masks
        // Equalisation gain of every inner-spectrum bin, applied by the rotation that
        // follows (eq_gains_pending).
        AlignedFloatVector bin_gains;
        bool eq_gains_pending = false;
        // Or, on the masks' own grid, the band gains and their masks, summed bin by bin by
        // the rotation itself (eq_rows_pending); bin_gains is then not written.
        float eq_band_gains[16] = {};
        const float* eq_band_rows[16] = {};
        int eq_band_count = 0;
        bool eq_rows_pending = false;
    };

    // Phase randomisation above a transition band once the pitch is raised.
    struct PhaseRandomisation {
        std::mt19937 rng{5489u};
        PolarNormal normal;
    };

    // Autotune: the smoothing state of the correction towards the scale's notes.
    struct AutotuneState {
        bool autotune_first_frame = true;      // no correction computed since the reset
        double autotune_previous_time = -1.0;  // output time (s) of the last correction
        float autotune_previous_shift = 0.0f;  // the last correction, in semitones
    };

    // Spectra kept from frame to frame: those of the last inner-size windows of frames
    // that were resampled unchanged (see WindowSpectrumCache).
    struct FrameCaches {
        WindowSpectrumCache window_spectra;
        bool frame_unchanged = false;  // this frame was resampled as it came (factor 1, no filtering)
    };

    static constexpr int KERNEL_SPAN = RESAMPLE_TAPS;

    TransformOptions options_;
    FrameGeometry geometry_;
    Transforms fft_;
    F0Analysis f0_;
    F0Track track_;
    EnvelopeCorrection envelope_;
    PitchShift pitch_;
    Resampling resampling_;
    Curves curves_;
    TimeDecisions time_;
    Synchronisation sync_;
    Equalisation eq_;
    PhaseRandomisation phase_;
    AutotuneState autotune_;
    FrameCaches caches_;

    // Configure steps (transform_configure.cpp).
    void configure_buffers(const FrameGeometry& geometry);
    void configure_estimators(const TransformParams& params, const FrameGeometry& geometry);

    // Frame analysis (transform_analysis.cpp).
    AlignedFloatVector& fade_signal_edges(AlignedFloatVector& frame, const FrameInfo& info);
    void forward_frame_spectrum(const AlignedFloatVector& frame);
    void inverse_frame_spectrum(AlignedFloatVector& frame, int count);
    void limit_high_band();
    void measure_reference_levels(const AlignedFloatVector& analysis_frame);
    float compute_pitch_factor(double t, float f0, float voicing);
    float autotune_ratio(double t, float pitch);
    void correct_envelope(float f, float f0, float voicing, bool lowpass, int lowpass_start);
    void rebuild_envelope_estimator(int order);
    void resample_frame(const AlignedFloatVector& y, float f);
    void resample_span(int lo, int hi);
    void resample_blocks(int lo, int hi);
    void build_resampling_plan(float f);

    // Inner-window synthesis (transform_synthesis.cpp).
    void synthesize_inner(AlignedFloatVector& synthesis_frame, float f);
    float synchronisation_lag(float f);
    void equalise();
    void rotate_fractional_lag(float frac);
    void randomise_phases(float f);

    // Time decisions (transform_time.cpp).
    double stretch_value_at(double t);
};

}  // namespace lurvanto
