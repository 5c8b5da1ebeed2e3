// Transform engine, frame operation, second half: the inner window of the resampled frame
// is aligned with the previous output frame by circular cross-correlation, equalised back
// to the band levels of the input, advanced by the fractional lag, its high phases
// randomised when the pitch was raised, its top rolled off when the pitch was lowered, and
// placed, windowed, into the synthesis frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/band_masks.h"
#include "engine/bin_loops.h"
#include "engine/fft_plan.h"
#include "engine/numeric.h"
#include "engine/transform_engine.h"
#include "engine/windows.h"


namespace lurvanto {

namespace {

constexpr float SYNC_ENERGY_FLOOR = 0x1p-22f;
constexpr float TWO_PI = 6.2831855f;

float energy(const float* x, int n) {
    float e = 0.0f;
    for (int i = 0; i < n; ++i) e += x[i] * x[i];
    return e;
}

// energy(x, n) < SYNC_ENERGY_FLOOR.  The energy is summed first in the vector loops'
// order, which differs from the sequential sum by at most about n 2^-24 relatively
// (non-negative terms): outside a margin of 4 n 2^-24 around the floor that decides the
// comparison; near the floor (or for NaN) the sequential sum decides.
bool below_energy_floor(const float* x, int n) {
    const float margin = 4.0f * static_cast<float>(n) * 0x1p-24f;
    if (margin < 0.5f) {
        const float e = bin_loops().sum_squares_any_order(x, n);
        if (e > SYNC_ENERGY_FLOOR * (1.0f + margin)) return false;
        if (e < SYNC_ENERGY_FLOOR * (1.0f - margin)) return true;
    }
    return energy(x, n) < SYNC_ENERGY_FLOOR;
}

// Index of the cosine/sine tables' entry nearest to the angle a >= 0 reduced into
// [0, 2 pi].  Non-finite angles read entry 0.
int trig_index(float a) {
    if (!std::isfinite(a)) return 0;
    if (a > TWO_PI) a = static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(TWO_PI)));
    return cos_table.nearest_index(a);
}

}  // namespace

float PolarNormal::operator()(std::mt19937& rng) {
    if (has_cached) {
        has_cached = false;
        return cached;
    }
    float g1, g2, s;
    do {
        const float u1 = static_cast<float>(rng() >> 8) * 0x1p-24f;
        const float u2 = static_cast<float>(rng() >> 8) * 0x1p-24f;
        g1 = 2.0f * u1 - 1.0f;
        g2 = 2.0f * u2 - 1.0f;
        s = g1 * g1 + g2 * g2;
    } while (!(s < 1.0f && g1 != 0.0f && g2 != 0.0f));
    float l;
    if (s > 1e-4f) {
        l = std::log(s);
    } else {
        const int e = std::ilogb(std::max(std::fabs(g1), std::fabs(g2)));
        g1 = std::scalbn(g1, -e);
        g2 = std::scalbn(g2, -e);
        s = g1 * g1 + g2 * g2;
        l = std::log(s) + static_cast<float>(e) * 1.3862944f;
    }
    const float m = std::sqrt(-2.0f * l / s);
    cached = g2 * m;
    has_cached = true;
    return g1 * m;
}

void TransformEngine::synthesize_inner(AlignedFloatVector& synthesis_frame, float f) {
    const int L = geometry_.winlen_inner;
    const int O = geometry_.inner_offset;
    const int W = window.length;

    if (sync_.previous_inner.length == 0) {
        // 11.1 First frame of a run: passed through unaligned, it becomes the reference.
        sync_.previous_inner.length = L;
        resample_span(O, O + L);
        std::copy(resampling_.resampled.data + O, resampling_.resampled.data + O + L, sync_.previous_inner.data);
    } else {
        // 11.2 to 11.7 Synchronisation.
        const float F = synchronisation_lag(f);
        const float F_int = std::round(F);
        const float frac = F - F_int;
        int start = static_cast<int>(F_int) + O;
        if (start < 0) start = 0;
        if (start + L > resampling_.resampled.length) start = resampling_.resampled.length - L;
        sync_.inner_start = start;
        resample_span(start, start + L);
        {
            const int M = geometry_.inner_fft_size;
            const float* inner = resampling_.resampled.data + start;
            float* perm = reinterpret_cast<float*>(fft_.spectrum.data);
            if (const float* known = caches_.frame_unchanged ? caches_.window_spectra.find(inner) : nullptr) {
                std::copy(known, known + M, perm);
            } else {
                fft_.inner_fft.forward_prefix(inner, L, perm);
                // Kept for the next frame's synchronisation before the steps below
                // change it.
                if (caches_.frame_unchanged) caches_.window_spectra.store(inner, perm);
            }
            perm_to_bins_in_place(perm, M);
            fft_.spectrum.length = M / 2 + 1;
        }

        if (options_.eq) equalise();                                   // 12
        rotate_fractional_lag(frac);                          // 13
        randomise_phases(f);                                  // 14
        if (f < 1.0f)                                         // 15
            spectral_lowpass(fft_.spectrum, fs, saturating_trunc(static_cast<float>(geometry_.inner_fft_size / 2) * f),
                             options_.ps_lowpass_slope, &fft_.inner_lowpass_gains);
        fft_.inner_fft.backward_full(fft_.spectrum, sync_.previous_inner.data);  // 16
        sync_.previous_inner.length = L;
    }

    // 17. Output: the processed inner window times the window.  The frame is zero
    // elsewhere, where the overlap-add does not read it (synthesis_begin and
    // synthesis_end), so those samples are left as the steps above left them.
    synthesis_frame.length = W;
    bin_loops().multiply(sync_.previous_inner.data, window.data + O, synthesis_frame.data + O, L);
}

// A raised pitch packs f times the input's periods into the window, and on a glide two
// frames' periods agree less the further they lie from the middle, where the frames
// overlap most: a shorter window there keeps the output's pitch on the input's (raised
// speech within 50 cents 0.974 -> 0.990 on the choosing voices of bench_quality.py,
// bench/results/sync_window_by_psf.md).  A lowered pitch needs the whole window.  The
// length falls as f^-2.3 up to 1.6, where moderate raises followed the input best, and
// returns to f^-2 by 2 (the exponent linear in log f), where the steeper fall lost.
int sync_window_length(int L, float period, float f) {
    if (!(f > 1.0f)) return L;
    const double F = static_cast<double>(f);
    const double exponent = F <= 1.6 ? 2.3 : F >= 2.0 ? 2.0 : 2.3 - 0.3 * std::log(F / 1.6) / std::log(2.0 / 1.6);
    const double n = 2.0 * static_cast<double>(period) / std::pow(F, exponent);
    if (!(n < static_cast<double>(L))) return L;
    return std::min(L, std::max(8, static_cast<int>(std::lround(n))));
}

// Lag (samples, fractional) at which this frame's resampled signal continues the previous
// output inner window: the peak of their circular cross-correlation within +-max_lag
// (+-lowered_max_lag at a lowered pitch f), refined by a parabola through the peak and
// its two neighbours.  At a raised pitch both windows are weighted first
// (sync_window_length).
float TransformEngine::synchronisation_lag(float f) {
    const int L = geometry_.winlen_inner;
    const int O = geometry_.inner_offset;
    const int hop_ = hop;
    // The hop-shifted window, read where the resampling writes it.
    resample_span(O - hop_, O - hop_ + L);
    const float* shifted = resampling_.resampled.data + (O - hop_);
    if (below_energy_floor(sync_.previous_inner.data, L) || below_energy_floor(shifted, L))
        return 0.0f;

    const int M = geometry_.inner_fft_size;
    const float* previous = sync_.previous_inner.data;
    int count = L;
    if (f > 1.0f) {
        // Both windows weighted alike from the same first sample: the lags between them
        // are those of the whole windows.
        count = sync_window_length(L, sync_.period_f0_min, f);
        if (count != sync_.weights.length) {
            hann_window_unit_sum(sync_.weights.data, count);
            sync_.weights.length = count;
        }
        const int first = (L - count) / 2;
        bin_loops().multiply(previous + first, sync_.weights.data, sync_.weighted_previous.data, count);
        bin_loops().multiply(shifted + first, sync_.weights.data, sync_.weighted_shifted.data, count);
        previous = sync_.weighted_previous.data;
        shifted = sync_.weighted_shifted.data;
    }
    // Spectrum of the hop-shifted window: the last inner window's when they are the same
    // samples.  The cache holds spectra of whole windows of L samples, so a weighted
    // window neither takes one from it nor takes a place in it.
    const bool cached = caches_.frame_unchanged && count == L;
    const float* S = cached ? caches_.window_spectra.find(shifted) : nullptr;
    if (!S) {
        // An unchanged frame's transform goes straight into the cache entry.
        float* spectrum_out = cached ? caches_.window_spectra.store_samples(shifted) : sync_.sync_shifted_perm.data;
        fft_.inner_fft.forward_prefix(shifted, count, spectrum_out);
        S = spectrum_out;
    }
    // The previous inner window, zero-padded (its buffer may hold the rest of the last
    // inverse transform beyond L, which the transform does not read).
    float* P = sync_.sync_product.data;
    fft_.inner_fft.forward_prefix(previous, count, P);
    // S * conj(Q) in Perm layout, in place of Q.
    P[0] = S[0] * P[0];
    P[1] = S[1] * P[1];
    bin_loops().multiply_conjugate(reinterpret_cast<const std::complex<float>*>(S + 2),
                                   reinterpret_cast<std::complex<float>*>(P + 2), M / 2 - 1);
    fft_.inner_fft.inverse_direct(P, sync_.correlation.data);
    sync_.correlation.length = M;

    const SyncLag lag =
        correlation_peak_lag(sync_.correlation.data, M, f < 1.0f ? geometry_.lowered_max_lag : geometry_.max_lag);
    ++sync_nb;
    if (lag.failed) ++sync_nb_failed;
    return lag.lag;
}

SyncLag correlation_peak_lag(const float* x, int n, int max_lag) {
    // Peak over lags 0 ... max_lag-1 and -(max_lag+1) ... -1.
    const int W_lag = max_lag;
    const BinLoops& loops = bin_loops();
    int D = 0;
    float best = x[0];
    // The first of the largest values, and only values larger than the best so far count.
    const int positive = loops.first_largest_above(x, 1, std::min(W_lag, n), best);
    if (positive >= 0) {
        D = positive;
        best = x[D];
    }
    const int negative = loops.first_largest_above(x, std::max(n - W_lag - 1, 1), n, best);
    if (negative >= 0) D = negative;
    float F = static_cast<float>(D > n / 2 ? D - n : D);

    const float X = x[D == 0 ? n - 1 : D - 1];
    const float Y = x[D];
    const float Z = x[D == n - 1 ? 0 : D + 1];
    bool failed = false;
    if (Y > X && Y > Z) {
        const float G = (X + Z - 2.0f * Y) * 0.5f;
        F = F - (Y - X + G) / (2.0f * G);
    } else {
        failed = true;
    }
    const float lim = static_cast<float>(W_lag);
    if (F > lim) {
        F = lim;
        failed = true;
    } else if (F < -lim) {
        F = -lim;
        failed = true;
    }
    return {F, failed};
}

// Brings the band levels of the inner window back to those of the input's inner window:
// fully in the upper bands, half way in the lowest.
void TransformEngine::equalise() {
    BandMaskSet& bm = eq_.band_masks;
    const int L = geometry_.winlen_inner;
    const int reference_count = static_cast<int>(bm.reference_masks.size());
    const int current_count = static_cast<int>(bm.current_masks.size());
    const float* inner = resampling_.resampled.data + sync_.inner_start;
    if (eq_.masks_shared && eq_.reference_source &&
        std::memcmp(eq_.reference_source, inner, static_cast<std::size_t>(L) * sizeof(float)) == 0) {
        // The inner window is the reference window: same levels.
        if (eq_.reference_levels_pending)
            band_levels_of(bm.reference_interleaved, reference_count, bm.reference_spectrum, bm.reference_levels);
        eq_.reference_levels_pending = false;
        std::copy(bm.reference_levels.data, bm.reference_levels.data + bm.reference_levels.length,
                  bm.current_levels.data);
    } else {
        bm.current_frame.length = L;
        bin_loops().multiply(inner, bm.eq_window.data, bm.current_frame.data, L);
        fft_.inner_fft.forward_prefix(bm.current_frame.data, L, bm.current_spectrum);
        // Shared masks are read from one copy: the pair's sums then read each mask value
        // where the other spectrum's sums just read it, instead of twice the masks'
        // memory.
        const AlignedFloatVector& current_interleaved =
            eq_.masks_shared ? bm.reference_interleaved : bm.current_interleaved;
        if (eq_.reference_levels_pending)
            band_levels_pair(bm.reference_interleaved, reference_count, bm.reference_spectrum, bm.reference_levels,
                             current_interleaved, current_count, bm.current_spectrum, bm.current_levels);
        else
            band_levels_of(current_interleaved, current_count, bm.current_spectrum, bm.current_levels);
        eq_.reference_levels_pending = false;
    }

    const float v = std::pow(10.0f, eq_.level_floor_db * 0.05f);
    const int bands = static_cast<int>(bm.gain_masks.size());
    float* gains = eq_.eq_band_gains;
    const int nb = std::min(bands, 16);
    for (int b = 0; b < nb; ++b) {
        const float R = bm.reference_levels.data[b];
        const float U = bm.current_levels.data[b];
        const float w = bm.band_weights.data[b];
        gains[b] = (w * (v + R) + (1.0f - w) * (v + U)) / (v + U);
    }
    const int B = fft_.spectrum.length;
    // The gains are applied with the fractional-lag rotation, in the same pass.
    eq_.eq_gains_pending = true;
    if (nb == 1) {
        std::fill(eq_.bin_gains.data, eq_.bin_gains.data + B, gains[0]);
        return;
    }
    // Bin k takes the gain masks at (A k) div M, A the masks' grid; on the masks' own
    // grid that is k.
    const int A = 2 * bm.gain_masks[0]->length - 2;
    const int M = 2 * B - 2;
    const float** masks = eq_.eq_band_rows;
    for (int b = 0; b < nb; ++b) masks[b] = bm.gain_masks[b]->data;
    float* g = eq_.bin_gains.data;
    if (A == M) {
        // Summed by the rotation (or, where it reduces its angles bin by bin, just before).
        eq_.eq_gains_pending = false;
        eq_.eq_rows_pending = true;
        eq_.eq_band_count = nb;
    } else {
        for (int k = 0; k < B; ++k) {
            const int idx = static_cast<int>((static_cast<long long>(A) * k) / M);
            float sum = 0.0f;
            for (int b = 0; b < nb; ++b) sum += gains[b] * masks[b][idx];
            g[k] = sum;
        }
    }
}

// Multiplies bin w by e^(i w theta), theta = 2 pi frac / M: advances the inner window by
// frac samples.  Pending equalisation gains are applied first, in the same pass.
void TransformEngine::rotate_fractional_lag(float frac) {
    Equalisation& q = eq_;
    const int B = fft_.spectrum.length;
    const bool rows = q.eq_rows_pending;
    const bool scale = q.eq_gains_pending || rows;
    q.eq_gains_pending = false;
    q.eq_rows_pending = false;
    const float theta = frac * TWO_PI / static_cast<float>(2 * B - 2);
    const float a = std::fabs(theta);
    if (!std::isfinite(a) || static_cast<float>(B - 1) * a > TWO_PI) {
        if (rows) bin_loops().weighted_sum(q.eq_band_rows, q.eq_band_gains, q.eq_band_count, q.bin_gains.data, B);
        if (scale) bin_loops().scale_bins(fft_.spectrum.data, q.bin_gains.data, B);
        // Angles beyond one turn (not reached by lags within half a sample) are
        // reduced bin by bin.
        const float* C = cos_table.data.get();
        const float* S = sin_table.data.get();
        std::complex<float>* X = fft_.spectrum.data;
        for (int w = 0; w < B; ++w) {
            const int idx = trig_index(static_cast<float>(w) * a);
            const float s = theta > 0.0f ? S[idx] : -S[idx];
            X[w] *= std::complex<float>(C[idx], s);
        }
        return;
    }
    // Every angle w |theta| lies in [0, 2 pi]: the nearest table entry without reduction.
    if (rows)
        bin_loops().weighted_scale_and_rotate_by_table(fft_.spectrum.data, q.eq_band_rows, q.eq_band_gains,
                                                       q.eq_band_count, B, a, theta > 0.0f ? 1.0f : -1.0f,
                                                       cos_table.data.get(), sin_table.data.get(), cos_table.x_min,
                                                       cos_table.scale, cos_table.count - 1);
    else if (scale)
        bin_loops().scale_and_rotate_by_table(fft_.spectrum.data, q.bin_gains.data, B, a, theta > 0.0f ? 1.0f : -1.0f,
                                              cos_table.data.get(), sin_table.data.get(), cos_table.x_min,
                                              cos_table.scale, cos_table.count - 1);
    else
        bin_loops().rotate_by_table(fft_.spectrum.data, B, a, theta > 0.0f ? 1.0f : -1.0f, cos_table.data.get(),
                                    sin_table.data.get(), cos_table.x_min, cos_table.scale, cos_table.count - 1);
}

// Random phases above phase_rand_transition_low (ramping in up to _high) once the pitch
// is raised; the amount grows with the factor and is full from f = 1.25 on.
void TransformEngine::randomise_phases(float f) {
    const TransformOptions& o = options_;
    if (!(f > 1.0f && o.phase_rand_std > 0.0f && o.phase_rand_transition_low >= 0.0f &&
          o.phase_rand_transition_high >= 0.0f))
        return;
    const float amount = o.phase_rand_std * std::min(std::max(4.0f * (f - 1.0f), 0.0f), 1.0f);
    if (!(amount > 0.0f)) return;
    const float A = static_cast<float>(static_cast<double>(amount) * 3.141592653589793);
    const int B = fft_.spectrum.length;
    const float M = static_cast<float>(2 * B - 2);
    const int b_lo = std::clamp(saturating_trunc(M * o.phase_rand_transition_low / fs), 1, B - 2);
    const int b_hi = std::clamp(saturating_trunc(M * o.phase_rand_transition_high / fs), 1, B - 2);
    const float* C = cos_table.data.get();
    const float* S = sin_table.data.get();
    std::complex<float>* X = fft_.spectrum.data;
    auto rotate = [&](int j, float phi) {
        const int idx = trig_index(std::fabs(phi));
        const float s = phi < 0.0f ? -S[idx] : S[idx];
        X[j] *= std::complex<float>(C[idx], s);
    };
    float rho = 0.0f;
    const float step = 1.0f / static_cast<float>(b_hi - b_lo + 1);
    for (int j = b_lo; j < b_hi; ++j) {
        rho += step;
        const float z = phase_.normal(phase_.rng) * phase_.normal.stddev + phase_.normal.mean;
        rotate(j, z * (rho * A));
    }
    for (int j = b_hi; j <= B - 2; ++j) {
        const float z = phase_.normal(phase_.rng) * phase_.normal.stddev + phase_.normal.mean;
        rotate(j, z * A);
    }
}

}  // namespace lurvanto
