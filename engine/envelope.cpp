#include "engine/envelope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "engine/array_math.h"
#include "engine/engine_math.h"
#include "engine/fft_plan.h"
#include "engine/numeric.h"

namespace lurvanto {

namespace {

constexpr float MAGNITUDE_FLOOR = 4.76837158e-07f;  // 2^-21, before the logarithm
constexpr float ENVELOPE_FLOOR = 1.1920929e-07f;    // 2^-23, so callers may divide by it
constexpr std::size_t LIFTER_STORE_LIMIT = std::size_t(1) << 18;  // floats of built lifters kept

// Integer part of a non-negative order computed in float, limited to the largest
// order an estimator uses, so a tiny f0 cannot overflow it.
int limited_order(float x) {
    if (!(x > 0.0f)) return 0;
    if (x >= static_cast<float>(MAX_CEPSTRAL_ORDER)) return MAX_CEPSTRAL_ORDER;
    return static_cast<int>(x);
}

}  // namespace

std::unique_ptr<SpectralEnvelope> SpectralEnvelope::create(SpectralEnvelopeParams& params) {
    if (!(params.fs > 0.0f) || !std::isfinite(params.fs)) {
        throw std::invalid_argument("spectral envelope: the sample rate must be positive");
    }
    if (params.fft_size < 8 || !is_power_of_two(params.fft_size)) {
        throw std::invalid_argument("spectral envelope: the FFT size must be a power of two of at least 8");
    }
    if (!(params.bandwidth_hz >= 0.0f) || !std::isfinite(params.bandwidth_hz)) {
        throw std::invalid_argument("spectral envelope: the edge bandwidth (es_dcny_window_bandwidth) must be "
                                    "a finite value of 0 Hz or more");
    }

    std::unique_ptr<SpectralEnvelope> e(new SpectralEnvelope());
    const float fs = params.fs;
    const int n_fft = params.fft_size;
    e->fs = fs;
    e->fft_size = n_fft;
    e->f0 = -1.0f;
    e->decimation = 4;
    e->max_iterations = 5;

    if (params.cst_f0 > 0.0f) params.order = limited_order(std::ceil(fs * 0.5f / params.cst_f0));
    params.order = std::clamp(params.order, 0, MAX_CEPSTRAL_ORDER);
    e->order = params.order;
    e->decimated_size = n_fft / e->decimation;

    const int n = n_fft / 2 + 1;
    const int b = limited_order(static_cast<float>(n_fft) * 1.1f * params.bandwidth_hz / fs);
    const int c = limited_order(static_cast<float>(n_fft) * 55.0f / fs);

    // Edge kernel: normalised by the sum of its values without the centre.
    blackman_right_half(e->edge_kernel, b);
    float s = 0.0f;
    if (b >= 1) {
        for (int j = 1; j <= b; ++j) s += e->edge_kernel.data[j];
    } else {
        s = e->edge_kernel.data[0];
    }
    for (int j = 0; j <= b; ++j) e->edge_kernel.data[j] /= s;

    if (c > 1) blackman_right_half(e->edge_weights, c);

    blackman_right_half(e->lifter_table, e->order);

    e->stop_threshold = std::log(std::pow(10.0f, 0.1f));

    const int m = e->decimated_size / 2 + 1;
    e->cepstrum_sum.resize(n_fft);
    e->magnitudes.resize_with_length(n);
    e->log_spectrum.resize_with_length(n);
    e->floored.resize_with_length(n);
    e->quarter_max.resize_with_length(n / 4 + 1);
    e->decimated_log.resize_with_length(m);
    e->target_perm.resize_with_length(e->decimated_size);
    e->decimated_perm.resize_with_length(e->decimated_size);
    e->smoothed_perm.resize_with_length(e->decimated_size);
    e->smoothed_log.resize(n_fft);
    e->envelope_log.resize(n_fft);
    e->cepstrum.resize(n_fft);
    e->cepstral_fft.bind(e->decimated_size);
    return e;
}

int SpectralEnvelope::frame_order() const {
    int w = order;
    if (f0 > 0.0f) {
        // Orders beyond N / 8 are cut below anyway; limiting w to N keeps the
        // conversion defined for any tiny f0.
        const float x = std::round(fs * 0.5f / f0);
        w = x >= static_cast<float>(fft_size) ? fft_size : static_cast<int>(x);
    }
    const int lifted = saturating_trunc(std::pow(1.1f, static_cast<float>(decimation)) *
                                        static_cast<float>(saturating_trunc(1.2f * static_cast<float>(w))));
    return std::max(0, std::min({order, lifted, decimated_size / 2}));
}

void SpectralEnvelope::estimate(const AlignedComplexVector& spectrum, AlignedFloatVector& output) {
    const int bins = spectrum.length;
    if (bins != fft_size / 2 + 1) {
        throw std::invalid_argument("spectral envelope: the spectrum does not have the configured bin count");
    }
    if (output.capacity < bins) {
        throw std::invalid_argument("spectral envelope: magnitudes or output shorter than the configured bins");
    }
    if (floor_from_spectrum(spectrum.data)) {
        finish_estimate(false, true, output);
        return;
    }
    magnitudes_of(spectrum.data, magnitudes.data, bins);
    magnitudes.length = bins;
    estimate_from_magnitude(magnitudes, output);
}

// Between the bins that the logarithms and the edge levels read, the decimation needs
// only the largest floored magnitude of each group of four bins (the floor does not
// change which is largest): those come from the group's largest power, so the bins
// there need no square roots of their own.  The rest are floored per bin as in
// estimate_from_magnitude.  Returns false, having left the estimate to the full path,
// where there is no such middle (no edge pull, or edges that cover the spectrum) or a
// magnitude is NaN.
bool SpectralEnvelope::floor_from_spectrum(const std::complex<float>* X) {
    const int n = fft_size / 2 + 1;
    const int m = decimated_size / 2 + 1;
    if (edge_weights.length <= 1 || 4 * (m - 1) != n - 1) return false;
    const int b_edge = edge_kernel.length - 1;
    const int reach = std::max(edge_weights.length - 1 + 8, b_edge + 1);
    // Groups [g_lo, g_hi) are the middle: bins 4 g_lo .. 4 g_hi - 1.
    const int g_lo = (reach + 3) / 4;
    const int g_hi = (n - reach) / 4;
    if (g_lo >= g_hi) return false;
    float* fm = floored.data;
    float* q = quarter_max.data;
    if (bin_loops().group_magnitude_maxima(X + 4 * g_lo, q + g_lo, g_hi - g_lo) != 0) return false;
    // The edge magnitudes straight into `floored`, floored there by the vector loop
    // (std::max(m, floor) keeps NaN, which the check then finds).
    const BinLoops& loops = bin_loops();
    magnitudes_of(X, fm, 4 * g_lo);
    magnitudes_of(X + 4 * g_hi, fm + 4 * g_hi, n - 4 * g_hi);
    loops.floor_values(fm + 1, 4 * g_lo - 1, MAGNITUDE_FLOOR);
    loops.floor_values(fm + 4 * g_hi, n - 4 * g_hi, MAGNITUDE_FLOOR);
    if (!loops.all_within(fm + 1, 4 * g_lo - 1, MAGNITUDE_FLOOR, INFINITY) ||
        !loops.all_within(fm + 4 * g_hi, n - 4 * g_hi, MAGNITUDE_FLOOR, INFINITY))
        return false;
    fm[0] = fm[1];
    auto mx = [](float a, float b) { return a < b ? b : a; };
    loops.floor_values(q + g_lo, g_hi - g_lo, MAGNITUDE_FLOOR);
    for (int g = 0; g < g_lo; ++g) q[g] = mx(mx(fm[4 * g], fm[4 * g + 1]), mx(fm[4 * g + 2], fm[4 * g + 3]));
    for (int g = g_hi; g + 1 < m; ++g) q[g] = mx(mx(fm[4 * g], fm[4 * g + 1]), mx(fm[4 * g + 2], fm[4 * g + 3]));
    q[m - 1] = fm[n - 1];
    return true;
}

void SpectralEnvelope::estimate_from_magnitude(const AlignedFloatVector& mags, AlignedFloatVector& output) {
    const int n = fft_size / 2 + 1;
    if (mags.length < n || output.capacity < n) {
        throw std::invalid_argument("spectral envelope: magnitudes or output shorter than the configured bins");
    }
    // Magnitudes, floored (NaN magnitudes noted for the decimation: an integer mask per
    // bin, so that the loop runs on vectors).
    float* fm = floored.data;
    int unordered = 0;
    for (int k = 1; k < n; ++k) {
        const float v = std::max(mags.data[k], MAGNITUDE_FLOOR);
        fm[k] = v;
        unordered |= v != v ? -1 : 0;
    }
    fm[0] = fm[1];
    finish_estimate(unordered != 0, false, output);
}

// Steps 1 to 10 on the floored magnitudes: every bin of `floored` (or, with
// groups_ready, the bins the logarithms and the edge levels read, and the group maxima
// in quarter_max).
void SpectralEnvelope::finish_estimate(bool nan, bool groups_ready, AlignedFloatVector& output) {
    const int n = fft_size / 2 + 1;
    const int m_size = decimated_size;
    const int m = m_size / 2 + 1;

    // 1-2. Cepstral order of this frame and its lifter, falling from 1 to 0.
    const int o = frame_order();
    const int h_count = o + 1;
    const float* lifter = frame_lifter(o);
    const EdgeReach edge = log_spectrum_near_edges(n);

    // 4. Cepstrum accumulator of this frame's order, cleared.
    std::fill(cepstrum_sum.data, cepstrum_sum.data + h_count, 0.0f);
    cepstrum_sum.length = h_count;

    if (edge.edges) pull_edges_to_local_level(n, edge);
    decimate_by_maxima(nan, groups_ready, n, m, edge);
    smooth_cepstrally(lifter, h_count, m, m_size);
    envelope_on_full_grid(m, m_size, output);
}

// 1-2. The lifter of cepstral order o.
const float* SpectralEnvelope::frame_lifter(int o) {
    // Frames of the same order (and every unvoiced frame) share their lifter: each
    // order's lifter is built the first time a frame has that order (the f0 moves it
    // from frame to frame, back and forth over a few dozen orders).
    if (lifter_base_order != order) {
        lifter_offsets.clear();
        lifter_store.clear();
        lifter_base_order = order;
    }
    if (static_cast<int>(lifter_offsets.size()) <= o) lifter_offsets.resize(static_cast<std::size_t>(o) + 1, -1);
    if (lifter_offsets[o] < 0) {
        // The store is bounded (the orders of large transforms could fill megabytes):
        // beyond its limit it starts again.
        if (lifter_store.size() + static_cast<std::size_t>(o) + 1 > LIFTER_STORE_LIMIT) {
            std::fill(lifter_offsets.begin(), lifter_offsets.end(), -1);
            lifter_store.clear();
        }
        lifter_offsets[o] = static_cast<std::int64_t>(lifter_store.size());
        for (int i = 0; i <= o; ++i) {
            const float pos = static_cast<float>(static_cast<std::int64_t>(i) * order) / static_cast<float>(o);
            lifter_store.push_back(interp_clamped(lifter_table.data, lifter_table.length, pos));
        }
    }
    return lifter_store.data() + lifter_offsets[o];
}

// 3. Logarithms of the floored magnitudes near the edges; the reach of the edge
// weights.
SpectralEnvelope::EdgeReach SpectralEnvelope::log_spectrum_near_edges(int n) {
    // Logarithms of the floored magnitudes where step 5 works on them.  Elsewhere
    // step 6 needs only the largest log of each group of bins, and since the logarithm
    // never decreases (checked over every float from the floor up), that is the log of
    // the largest magnitude: one log per group instead of one per bin.
    const float* fm = floored.data;
    float* ls = log_spectrum.data;
    const bool edges = edge_weights.length > 1;
    const int b_edge = edge_kernel.length - 1;
    const int c_edge = edges ? edge_weights.length - 1 : -1;
    // Bins whose logs are taken: [0, log_lo) and [log_hi, n).  They cover every bin step 5
    // changes and every group of step 6 that meets one (a group reaches 7 bins beyond its
    // first); the edge kernels read the magnitudes themselves.
    int log_lo = 0;
    int log_hi = n;
    if (edges) {
        const int reach = c_edge + 8;
        log_lo = std::min(n, reach);
        log_hi = std::max(0, n - reach);
        if (log_lo >= log_hi) {
            log_lo = n;
            log_hi = n;
        }
    }
    if (log_lo > 1) log_array(fm + 1, ls + 1, log_lo - 1);
    if (log_hi < n) log_array(fm + log_hi, ls + log_hi, n - log_hi);
    ls[0] = ls[1];

    return {edges, b_edge, c_edge};
}

// 5. Pull both edges of the spectrum towards a kernel-weighted local level.
void SpectralEnvelope::pull_edges_to_local_level(int n, const EdgeReach& edge) {
    const float* fm = floored.data;
    float* ls = log_spectrum.data;
    const float* kappa = edge_kernel.data;
    const int b = edge.b_edge;
    const float* beta = edge_weights.data;
    const int c = edge.c_edge;

    // The level is a kernel-weighted mean of the magnitudes themselves (the floored
    // values whose logarithms ls holds), summed in kernel order from each edge
    // inwards.  The two sums are chains of dependent additions: they advance side by
    // side (each in its own order), so that each waits on its own latency only.
    float acc_lo = 0.0f;
    float acc_hi = 0.0f;
    const int taps = std::min(b + 1, n);
    for (int j = 0; j < taps; ++j) {
        acc_lo += fm[j] * kappa[j];
        acc_hi += fm[n - 1 - j] * kappa[j];
    }
    const float a_lo = std::log(acc_lo);
    for (int j = 0; j <= c && j < n; ++j) ls[j] = (1.0f - beta[j]) * ls[j] + beta[j] * a_lo;

    const float a_hi = std::log(acc_hi);
    for (int q = 0; q <= c && n - 1 - q >= 0; ++q) {
        ls[n - 1 - q] = (1.0f - beta[q]) * ls[n - 1 - q] + beta[q] * a_hi;
    }
}

// 6. Decimation by maxima, into decimated_log.
void SpectralEnvelope::decimate_by_maxima(bool nan, bool groups_ready, int n, int m, const EdgeReach& edge) {
    const float* fm = floored.data;
    const float* ls = log_spectrum.data;
    const bool edges = edge.edges;
    const int c_edge = edge.c_edge;
    // Decimation by maxima: 4 bins below each centre, 3 above.  The largest value is
    // the first of the largest, as a running "is greater" comparison finds it (a NaN
    // first stays, a later one is passed over), on logs or on magnitudes alike.
    auto largest = [](const float* x, int count) {
        float v = x[0];
        for (int j = 1; j < count; ++j) v = v < x[j] ? x[j] : v;
        return v;
    };
    // Without NaN the largest value does not depend on the order: each group is the
    // larger of the largest of its two quarters (q[g] over bins 4g .. 4g + 3).
    if (nan || 4 * (m - 1) != n - 1) {
        for (int d = 0; d < m; ++d) {
            const int lo = std::max(0, 4 * d - 4);
            const int hi = std::min(n - 1, 4 * d + 3);
            decimated_log.data[d] = largest(fm + lo, hi - lo + 1);
        }
    } else {
        float* q = quarter_max.data;
        auto mx = [](float a, float b) { return a < b ? b : a; };
        if (!groups_ready) {
            for (int g = 0; g + 1 < m; ++g) q[g] = mx(mx(fm[4 * g], fm[4 * g + 1]), mx(fm[4 * g + 2], fm[4 * g + 3]));
            q[m - 1] = fm[n - 1];
        }
        decimated_log.data[0] = q[0];
        for (int d = 1; d < m; ++d) decimated_log.data[d] = mx(q[d - 1], q[d]);
    }
    log_array(decimated_log.data, decimated_log.data, m);
    if (edges) {
        auto edge_group = [&](int d) {
            const int lo = std::max(0, 4 * d - 4);
            const int hi = std::min(n - 1, 4 * d + 3);
            if (lo <= c_edge || hi >= n - 1 - c_edge) decimated_log.data[d] = largest(ls + lo, hi - lo + 1);
        };
        // The groups that reach into the low edge, then those from just below the first
        // that reaches into the high one (4 d + 3 >= n - 1 - c); none between them does.
        int d = 0;
        for (; d < m && 4 * d - 4 <= c_edge; ++d) edge_group(d);
        for (d = std::max(d, (n - 4 - c_edge) / 4 - 1); d < m; ++d) edge_group(d);
    }
}

// 7-8. Iterated cepstral smoothing of decimated_log into smoothed_log.
void SpectralEnvelope::smooth_cepstrally(const float* lifter, int h_count, int m, int m_size) {
    // The transforms run on Perm-layout buffers of their own (DC and Nyquist values
    // first, then bin k at 2k); the accumulator's first h_count values are transformed
    // as if zero-padded to the transform's length (the rest of its buffer is not read).
    // The target lives in the real slots of its Perm buffer (the imaginary ones stay 0),
    // and the decimated logs it is compared with sit in the same layout, so each
    // iteration reads the smoothed values where the forward transform leaves them, in
    // one pass.
    float* tp = target_perm.data;
    float* sp = smoothed_perm.data;
    float* dp = decimated_perm.data;
    dp[0] = decimated_log.data[0];
    dp[1] = decimated_log.data[m - 1];
    for (int k = 1; k < m - 1; ++k) {
        dp[2 * k] = decimated_log.data[k];
        dp[2 * k + 1] = 0.0f;
    }
    std::copy(dp, dp + m_size, tp);
    float previous = -1.0f;
    const int iterations = std::max(1, max_iterations);
    for (int it = 0; it < iterations; ++it) {
        cepstral_fft.inverse_direct(tp, cepstrum.data);
        // Only the first h_count values are read, those in [1, m_size / 2) doubled.
        cepstrum.length = h_count;
        bin_loops().lifter_step(cepstrum.data, cepstrum_sum.data, lifter, h_count, std::min(h_count, m_size / 2));
        cepstral_fft.forward_prefix(cepstrum_sum.data, h_count, sp);
        // After the last iteration neither the target nor the difference is read: a
        // smooth envelope (a low order) runs most frames to the limit, so the pass saved
        // is one of every max_iterations.
        if (it + 1 == iterations) break;

        // The largest difference above 0 between the decimated and the smoothed logs, NaN
        // differences passed over; the target is raised to the smoothed logs in the same
        // pass.
        const std::int32_t largest_bits = bin_loops().raise_perm_target(dp, sp, tp, m_size);
        const float r = std::bit_cast<float>(largest_bits);
        if (r < stop_threshold || (previous > 0.0f && previous - r < 0.01f)) break;
        previous = r;
    }
    smoothed_log.data[0] = sp[0];
    for (int k = 1; k < m - 1; ++k) smoothed_log.data[k] = sp[2 * k];
    smoothed_log.data[m - 1] = sp[1];
    smoothed_log.length = m;
}

// 9-10. The smoothed logs back on the full grid, then linear magnitudes, floored,
// into output.
void SpectralEnvelope::envelope_on_full_grid(int m, int m_size, AlignedFloatVector& output) {
    const int n = fft_size / 2 + 1;
    // 9. Back to the full grid.
    const int half = fft_size / 2;
    envelope_log.data[0] = smoothed_log.data[0];
    bin_loops().interp_at_steps(smoothed_log.data, m, 1.0f / 4.0f, envelope_log.data, 1, half);
    envelope_log.data[half] = smoothed_log.data[m_size / 2];
    envelope_log.length = n;

    // 10. Linear magnitudes, floored.
    bin_loops().exp_floored(envelope_log.data + 1, output.data + 1, half, ENVELOPE_FLOOR);
    output.data[0] = output.data[1];
    output.length = n;
}

void SpectralEnvelope::release() {
    for (AlignedFloatVector* v : {&magnitudes, &floored, &quarter_max, &lifter_table, &edge_kernel, &edge_weights,
                                  &cepstrum_sum, &log_spectrum, &decimated_log, &cepstrum,
                                  &smoothed_log, &envelope_log, &target_perm, &decimated_perm, &smoothed_perm}) {
        v->release();
    }
    lifter_offsets = {};
    lifter_store = {};
    lifter_base_order = -1;
}

}  // namespace lurvanto
