#include "engine/transform_driver.h"

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/autotune_scale.h"
#include "engine/f0_estimation.h"
#include "engine/framing.h"
#include "engine/loud_signal.h"
#include "engine/numeric.h"
#include "engine/soft_clipper.h"
#include "engine/time_map.h"
#include "engine/transform_engine.h"
#include "engine/transform_stats.h"

namespace lurvanto {

namespace {

void require(bool ok, const std::string& text) {
    if (!ok) throw std::invalid_argument(text);
}

bool finite(float x) { return std::isfinite(x); }

// A real option when given: refused unless it is a finite number (above 0 when `positive`).
std::optional<float> finite_option(const OptionMap& opt, const std::string& key, bool positive = false) {
    const std::optional<float> v = option_real(opt, key);
    if (v)
        require(finite(*v) && (!positive || *v > 0.0f),
                key + (positive ? " must be a finite number above 0" : " must be a finite number"));
    return v;
}

const AlignedFloatVector* find_curve(const CurveMap& curves, const std::string& key) {
    const auto it = curves.find(key);
    return it == curves.end() ? nullptr : &it->second;
}

// The pair of a curve whose times key is present; a missing values key reads as empty.
struct CurvePair {
    const AlignedFloatVector* times = nullptr;
    const AlignedFloatVector* values = nullptr;
};

CurvePair find_curve_pair(const CurveMap& curves, const std::string& name) {
    static const AlignedFloatVector empty;
    CurvePair pair;
    pair.times = find_curve(curves, name + "_ts");
    if (pair.times) {
        pair.values = find_curve(curves, name + "_vs");
        if (!pair.values) pair.values = &empty;
    }
    return pair;
}

// Every curve is read at its knot times: it needs as many values as times, and finite
// numbers throughout.
void check_curve(const std::string& name, const CurvePair& c) {
    require(c.values->length >= c.times->length,
            name + "_vs holds " + std::to_string(c.values->length) + " values for " +
                std::to_string(c.times->length) + " knot times in " + name + "_ts");
    for (int i = 0; i < c.times->length; ++i)
        require(finite(c.times->data[i]), name + "_ts must hold finite times");
    for (int i = 0; i < c.values->length; ++i)
        require(finite(c.values->data[i]), name + "_vs must hold finite values");
}

int checked_output_length(double samples, const char* what) {
    if (!(samples >= 0.0) || samples > static_cast<double>(MAX_TRANSFORM_OUTPUT))
        throw std::length_error(std::string(what) + " gives an output length outside 0 ... " +
                                std::to_string(MAX_TRANSFORM_OUTPUT) + " samples");
    return static_cast<int>(samples);
}

// f0 pre-analysis of es_order_cst_f0: the upper median of the voiced f0s of the input.
void fix_envelope_f0(TransformEngine& engine, SignalRingBuffer& input, const TransformParams& params) {
    FrameAnalyserParams ap;
    ap.fs = params.fs;
    ap.f0_min = params.f0_min;
    ap.f0_max = params.f0_max;
    // The analyser's window is two periods of f0_min; the engine's hop may exceed it (its
    // own frames are longer), and then the analysis steps by one window so that it still
    // reads every input sample instead of refusing the hop.
    const double window = std::ceil(static_cast<double>((params.fs + params.fs) / params.f0_min));
    ap.hop = static_cast<double>(params.hop) > window ? static_cast<int>(window) : params.hop;
    auto analyser = std::make_unique<F0Analyser>();
    F0Analyser::configure(ap, analyser.get());
    analyser->feed(input);
    std::vector<float> voiced;
    for (float f0 : analyser->f0s)
        if (f0 > 0.0f) voiced.push_back(f0);
    if (!voiced.empty())
        engine.options().es_order_cst_f0 = upper_median(voiced.data(), static_cast<int>(voiced.size()));
}

// Frame settings and the f0 range.
void read_frame_options(const OptionMap& opt, TransformParams& params) {
    if (auto v = option_int(opt, "winlen_inner")) {
        require(*v > 0, "winlen_inner must be at least 1");
        params.winlen_inner = *v;
    }
    if (auto v = option_int(opt, "timestep")) {
        require(*v > 0, "timestep must be at least 1");
        params.hop = *v;
    }
    if (auto v = option_real(opt, "f0_min")) params.f0_min = *v;
    if (auto v = option_real(opt, "f0_max")) params.f0_max = *v;
}

// The three control curves into the parameters, the pitch-factor limit and the
// envelope smoothing bandwidth between them, as the options are applied in order.
// Returns the output length: n_in, or the stretch curve's time-warp integral.
int read_curves(const CurveMap& curves, const OptionMap& opt, TransformParams& params, int n_in, float fs) {
    const double D = static_cast<double>(static_cast<float>(n_in) / fs);
    int out_len = n_in;

    // Curve psfs: its largest value is the default pitch-factor limit.
    const CurvePair psfs = find_curve_pair(curves, "psfs");
    if (psfs.times && psfs.times->length >= 1) {
        require(psfs.values->length >= 1, "psfs_vs is empty");
        check_curve("psfs", psfs);
        for (int i = 0; i < psfs.values->length; ++i)
            require(psfs.values->data[i] > 0.0f, "psfs_vs must hold pitch factors above 0");
        params.set_psfs_curve(*psfs.times, *psfs.values);
        float m = psfs.values->data[0];
        for (int i = 1; i < psfs.values->length; ++i)
            if (psfs.values->data[i] > m) m = psfs.values->data[i];
        params.psf_max = m;
    }

    // Pitch-factor limit and envelope smoothing bandwidth.
    if (auto v = option_real(opt, "psf_max")) params.psf_max = *v;
    require(finite(params.psf_max) && params.psf_max > 0.0f, "psf_max must be a finite number above 0");
    if (auto v = option_real(opt, "es_dcny_window_bandwidth")) params.es_dcny_window_bandwidth = *v;

    // Curve set_f0s.
    const CurvePair set_f0s = find_curve_pair(curves, "set_f0s");
    if (set_f0s.times && set_f0s.times->length >= 1) {
        check_curve("set_f0s", set_f0s);
        params.set_set_f0s_curve(*set_f0s.times, *set_f0s.values);
    }

    // Curve tsfs: the output length from the time-warp integral.
    const CurvePair tsfs = find_curve_pair(curves, "tsfs");
    if (tsfs.times) {
        check_curve("tsfs", tsfs);
        if (tsfs.times->length >= 1) {
            // The pitch or target curve is read at the stretch curve's knots.
            if (psfs.times && psfs.times->length >= 1)
                require(psfs.values->length >= tsfs.times->length,
                        "psfs_vs needs one value per knot of tsfs_ts when both curves are given");
            else if (set_f0s.times && set_f0s.times->length >= 1)
                require(set_f0s.values->length >= tsfs.times->length,
                        "set_f0s_vs needs one value per knot of tsfs_ts when both curves are given");
            params.set_tsfs_curve(*tsfs.times, *tsfs.values);
        }
        out_len = checked_output_length(std::ceil(time_warp_integral(*tsfs.times, *tsfs.values, D) * fs), "tsfs");
    }
    return out_len;
}

// The settings of the configured engine, in order; `pbf` has been read already and
// appends its time knot among them.  Returns the clipper knee (0: no clipping).
float apply_engine_options(const OptionMap& opt, TransformEngine& e, const std::optional<float>& pbf) {
    TransformOptions& o = e.options();
    if (auto v = option_int(opt, "verbose")) o.verbose = *v;
    if (auto v = finite_option(opt, "esf")) o.esf = *v;
    if (auto v = option_bool(opt, "esp")) o.esp = *v;
    if (auto v = option_int(opt, "es_it_max")) {
        require(*v >= 1, "es_it_max must be at least 1");
        e.set_envelope_max_iterations(*v);
    }
    if (auto v = finite_option(opt, "psf", true)) o.psf = *v;
    if (auto v = finite_option(opt, "ps_lowpass_slope")) o.ps_lowpass_slope = *v;
    if (auto v = finite_option(opt, "set_f0")) o.set_f0 = *v;
    if (auto v = option_bool(opt, "psf_autotune_enable")) o.psf_autotune_enable = *v;
    if (auto v = finite_option(opt, "psf_autotune_snapping_A4", true)) {
        o.psf_autotune_snapping_A4 = *v;
        o.autotune_scale.rebuild();
    }
    if (auto v = option_text(opt, "psf_autotune_snapping_key")) {
        o.autotune_scale.key = *v;
        o.autotune_scale.rebuild();
    }
    if (auto v = option_text(opt, "psf_autotune_snapping_scale")) {
        o.autotune_scale.scale_code = parse_scale_name(*v);
        o.autotune_scale.rebuild();
    }
    if (auto v = finite_option(opt, "psf_autotune_amount_coef"))
        o.psf_autotune_amount_coef = *v > 1.0f ? 1.0f : *v < 0.0f ? 0.0f : *v;
    if (auto v = option_real(opt, "psf_autotune_retune_delay")) {
        require(!std::isnan(*v), "psf_autotune_retune_delay must be a number");
        o.psf_autotune_retune_delay = *v < 0.0f ? 0.0f : *v;
    }
    if (pbf) e.append_time_knot(*pbf);
    float knee = 0.0f;
    if (auto v = option_text(opt, "clipper_knee")) {
        if (*v != "None") {
            knee = parse_real_option(*v);
            require(!std::isnan(knee) && knee < SOFT_CLIP_CEILING,
                    "clipper_knee must be a number below the ceiling 0.9921875");
        }
    }
    if (auto v = option_bool(opt, "eq")) o.eq = *v;
    if (auto v = finite_option(opt, "phase_rand_transition_low")) o.phase_rand_transition_low = *v;
    if (auto v = finite_option(opt, "phase_rand_transition_high")) o.phase_rand_transition_high = *v;
    if (auto v = option_real(opt, "phase_rand_std")) {
        // Beyond about 2 the phases are uniformly random already; the bound keeps the
        // phase angles far from the float range.
        require(finite(*v) && *v <= 1000.0f, "phase_rand_std must be a finite number of at most 1000");
        o.phase_rand_std = *v;
    }
    if (auto v = option_bool(opt, "output_f0")) o.output_f0 = *v;
    return knee;
}

// Envelope f0: a number sets the envelope's constant f0; true runs the f0 pre-analysis.
void apply_envelope_f0_option(const OptionMap& opt, TransformEngine& e, SignalRingBuffer& input,
                              const TransformParams& params) {
    if (auto v = option_text(opt, "es_order_cst_f0")) {
        if (is_number_text(*v)) {
            const float f0 = parse_real_option(*v);
            require(finite(f0), "es_order_cst_f0 must be a finite number");
            e.options().es_order_cst_f0 = f0;
        } else if (parse_bool_option(*v)) {
            fix_envelope_f0(e, input, params);
        }
    }
}

}  // namespace

void run_transform(SignalRingBuffer& input, float fs, SignalRingBuffer& output, std::string* stats,
                   SignalRingBuffer* f0_track, const CurveMap& curves, OptionMap options) {
    const OptionMap& opt = options;
    const int n_in = input.count;

    TransformParams params;
    params.fs = fs;
    read_frame_options(opt, params);
    int out_len = read_curves(curves, opt, params, n_in, fs);

    // Playback speed: the output length follows the rate.
    const std::optional<float> pbf = finite_option(opt, "pbf", true);
    if (pbf) out_len = checked_output_length(static_cast<double>(std::ceil(static_cast<float>(n_in) / *pbf)), "pbf");

    auto engine = std::make_unique<TransformEngine>();
    TransformEngine::configure(params, engine.get());
    engine->options().ready_flag = true;
    TransformEngine& e = *engine;

    const float knee = apply_engine_options(opt, e, pbf);
    // A very loud signal is transformed at unit scale and scaled back.
    const int loud = loud_signal_exponent(input);
    if (loud != 0) scale_by_power_of_two(input, -loud);

    apply_envelope_f0_option(opt, e, input, params);

    output.reset(out_len);
    e.feed(input, &output);
    e.flush(-1, &output);
    if (loud != 0) scale_by_power_of_two(output, loud);
    if (knee > 0.0f) soft_clip(output, knee, SOFT_CLIP_CEILING);
    if (stats) *stats = transform_stats_json(e);
    if (f0_track && e.options().output_f0) {
        const F0Track& track = e.f0_track();
        store_f0_track(*f0_track, track.track_times, track.track_f0s, track.track_voicings);
    }
}

}  // namespace lurvanto
