#include "engine/f0_estimation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/bin_loops.h"
#include "engine/fft_plan.h"
#include "engine/framing.h"
#include "engine/lookup_table.h"
#include "engine/numeric.h"
#include "engine/windows.h"

namespace lurvanto {

namespace {

constexpr float SILENCE = 0x1p-23f;

// How far a score may lie above the score of larger features through rounding alone,
// with room to spare (see match_orders).
constexpr float SCORE_MARGIN = 0x1p-6f;

// Largest match ratio the peaks' shares can add up to, roundings included (see match_orders).
constexpr float RATIO_CEILING = 1.0f + 0x1p-8f;

// Longest window of the f0 analyser (samples).
constexpr int MAX_F0_WINDOW = 1 << 18;

// Local maxima more than 60 dB below the strongest bin of the f0 range are
// window leakage or rounding noise, not partials.  Counted as peaks they fill
// the empty harmonic slots of every sub-multiple of a high tone, whose own
// candidate has only two or three slots below 4 kHz, and the tone is reported
// an octave low (at a floor of 65 dB already in the frames where a 1400 Hz tone
// begins).  The floor stays that low because the candidate scores count the
// weak upper harmonics of low voices among the peaks: with a floor of 50 dB
// 10-19 % of the voiced frames of male speech read an octave high, with 60 dB
// 3-5 %, without a floor 2.5-4 % (bench/f0_octave_errors.py).
constexpr float PEAK_FLOOR = 0.001f;

// Per candidate order l = 1 .. 16: mean and standard deviation of the log
// match ratio (x1) and of the log coverage (x2).
struct FeatureStats {
    float mean1, std1, mean2, std2;
};
constexpr FeatureStats FEATURE_STATS[F0Estimator::MAX_ORDER] = {
    {-0.82692844f, 1.6351147f, -0.57595116f, 1.6596891f},
    {-1.2152034f, 2.1664355f, -1.0912206f, 2.2265794f},
    {-1.9272851f, 2.6836855f, -1.8686455f, 2.7187629f},
    {-2.7717788f, 2.8281412f, -2.7532306f, 2.8432498f},
    {-3.38445f, 2.7702725f, -3.3755205f, 2.7803545f},
    {-3.7426336f, 2.7360682f, -3.742139f, 2.6897233f},
    {-4.058865f, 2.6547406f, -4.0614114f, 2.6495907f},
    {-4.295954f, 2.4321704f, -4.2989016f, 2.3867042f},
    {-4.5002737f, 2.2940114f, -4.503117f, 2.2709851f},
    {-4.693686f, 2.1653862f, -4.695886f, 2.1399138f},
    {-4.847042f, 1.8881468f, -4.8485093f, 1.8635616f},
    {-4.9452543f, 1.767593f, -4.946498f, 1.7513882f},
    {-5.014128f, 1.6050893f, -5.015023f, 1.5860721f},
    {-5.065832f, 1.5300328f, -5.066543f, 1.5126649f},
    {-5.099199f, 1.4674555f, -5.0998206f, 1.450812f},
    {-5.125907f, 1.4198283f, -5.126561f, 1.4028658f},
};

// score_l = a z1 + b z2 + c.
struct Scorer {
    float a, b, c;
};
constexpr Scorer SCORERS[F0Estimator::MAX_ORDER] = {
    {31.825327f, 32.547836f, -26.645998f}, {42.316303f, 43.56459f, -47.428074f},
    {52.20104f, 52.890118f, -77.49922f},   {54.962585f, 55.248165f, -112.01548f},
    {53.68865f, 53.87612f, -136.72707f},   {53.059216f, 52.118923f, -151.2073f},
    {51.29528f, 51.171986f, -163.89293f},  {46.896667f, 45.96278f, -173.32121f},
    {44.055893f, 43.567703f, -181.43701f}, {41.45173f, 40.919506f, -189.11801f},
    {36.026352f, 35.51523f, -195.149f},    {33.64405f, 33.307472f, -199.0629f},
    {30.486677f, 30.098934f, -201.80278f}, {29.030668f, 28.679104f, -203.89343f},
    {27.824434f, 27.489084f, -205.24521f}, {26.912447f, 26.571749f, -206.31544f},
};

}  // namespace

void F0Estimator::check_params(const F0EstimatorParams& p) {
    if (!std::isfinite(p.fs) || !(p.fs > 0.0f))
        throw std::invalid_argument("sample rate must be a positive finite number, got " + std::to_string(p.fs));
    if (p.fft_size < 32 || !is_power_of_two(p.fft_size))
        throw std::invalid_argument("f0 estimation needs an FFT size that is a power of two of at least 32, got " +
                                    std::to_string(p.fft_size));
    if (!std::isfinite(p.f0_min) || !(p.f0_min > 0.0f))
        throw std::invalid_argument("f0_min must be a positive finite frequency, got " + std::to_string(p.f0_min));
    if (!std::isfinite(p.f0_max) || p.f0_max < p.f0_min)
        throw std::invalid_argument("f0_max must be finite and at least f0_min, got f0_min " +
                                    std::to_string(p.f0_min) + " and f0_max " + std::to_string(p.f0_max));
    const int bins = p.fft_size / 2 + 1;
    const float harmonics = std::floor(4000.0f / p.f0_min);
    if (harmonics > static_cast<float>(bins))
        throw std::invalid_argument("f0_min " + std::to_string(p.f0_min) + " Hz has more harmonics below 4000 Hz than the " +
                                    std::to_string(bins) + " bins of an FFT of size " + std::to_string(p.fft_size) +
                                    " (raise f0_min or the window length)");
}

std::unique_ptr<F0Estimator> F0Estimator::create(const F0EstimatorParams& params) {
    check_params(params);
    std::unique_ptr<F0Estimator> e(new F0Estimator());
    e->fs = params.fs;
    e->fft_size = params.fft_size;
    e->f0_min = params.f0_min;
    e->f0_max = params.f0_max;
    e->max_freq = 4000.0f;
    const int bins = params.fft_size / 2 + 1;
    e->magnitudes.resize_with_length(bins);
    for (AlignedFloatVector* v : {&e->peak_freqs, &e->peak_amps, &e->peak_shares, &e->match_ratio, &e->coverage,
                                  &e->weighted_f0, &e->matched_amp})
        v->resize(bins);
    e->peak_used.resize(bins);
    e->peak_bins.resize(bins);
    e->unused_below.resize(bins);
    e->candidates.resize(MAX_ORDER);
    e->recent.reset(3);
    e->median_scratch.resize(3);
    // bin_freq rises with the bin: the bins at or above f0_min are those from this one on.
    e->first_f0_bin = 0;
    while (e->first_f0_bin < bins && e->bin_freq(static_cast<float>(e->first_f0_bin)) < e->f0_min) ++e->first_f0_bin;
    for (int l = 1; l <= MAX_ORDER; ++l) e->ceiling_terms[l] = ratio_term(l, std::log10(RATIO_CEILING + 1e-6f));
    e->reset();
    return e;
}

void F0Estimator::reset() { recent.clear(); }

void F0Estimator::unvoiced(float& f0, float& voicing) {
    f0 = 0.0f;
    voicing = 0.0f;
    recent.clear();
}

float F0Estimator::clamp_f0(float v) const {
    if (v > f0_max) return f0_max;
    if (v < f0_min) return f0_min;
    return v;
}


int F0Estimator::peak_search_top() const {
    return std::min(saturating_trunc(static_cast<float>(fft_size) * max_freq / fs), fft_size / 2);
}

// Steps 1 and 2: the magnitudes of the bins the estimate reads (see read_bins) and the
// strongest bin of the f0 range, with the range's largest and smallest magnitude.
int F0Estimator::strongest_bin(const AlignedComplexVector& spectrum, float& max_mag, float& min_mag) {
    const int bins = fft_size / 2 + 1;
    const float nf = static_cast<float>(fft_size);
    const int k_lo = saturating_trunc(nf * f0_min / fs);
    const int k_hi = saturating_trunc(nf * f0_max / fs);
    const int start = std::max(1, std::min(k_lo, bins - 2));
    const int stop = std::min(k_hi, bins - 1);
    // The f0 range, and the peak search up to its top bin's right neighbour.
    read_bins = std::min(bins, std::max({start + 1, stop, peak_search_top() + 1}));
    bin_loops().single_magnitudes(spectrum.data, magnitudes.data, read_bins);
    // A scan in bin order from bin `start` on: the strongest bin is the last at which a
    // magnitude exceeds the largest so far (the vector loop's first_largest_above finds
    // it), and the smallest magnitude is the same in any order of the comparisons, which
    // pass over NaN values (a NaN at `start` stays both levels).
    const float* m = magnitudes.data;
    float largest = m[start];
    float smallest = m[start];
    int k_star = start;
    const int strongest = bin_loops().first_largest_above(m, start + 1, stop, largest);
    if (strongest >= 0) {
        k_star = strongest;
        largest = m[strongest];
    }
    // Four running minima side by side, then combined.
    float lows[4] = {smallest, smallest, smallest, smallest};
    int k = start + 1;
    for (; k + 4 <= stop; k += 4)
        for (int j = 0; j < 4; ++j) lows[j] = m[k + j] < lows[j] ? m[k + j] : lows[j];
    for (; k < stop; ++k) lows[0] = m[k] < lows[0] ? m[k] : lows[0];
    for (int j = 0; j < 4; ++j) smallest = lows[j] < smallest ? lows[j] : smallest;
    max_mag = largest;
    min_mag = smallest;
    return k_star;
}

// Step 6: the peaks below max_freq (bins 1 .. k_top - 1) above the leakage floor, and the
// strongest bin whatever its shape, parabolically refined in dB.  f_star takes the
// strongest bin's refined frequency.  Returns the number of peaks.
int F0Estimator::find_peaks(int k_top, int k_star, float& f_star) {
    // The bins that can be peaks (local maxima from the leakage floor up, and the
    // strongest bin), listed in order by the vector loop; the loop below decides on them
    // alone.
    std::int32_t* listed = peak_bins.data;
    int count = k_top > 1 ? bin_loops().local_maxima(magnitudes.data, 1, k_top, PEAK_FLOOR, listed) : 0;
    if (k_star >= 1 && k_star < k_top) {
        const int at = static_cast<int>(std::lower_bound(listed, listed + count, k_star) - listed);
        if (at == count || listed[at] != k_star) {
            std::copy_backward(listed + at, listed + count, listed + count + 1);
            listed[at] = k_star;
            ++count;
        }
    }
    // The peaks, kept in place in the list, then refined side by side by the vector loop;
    // f_star takes the strongest bin's frequency (unrefined, that is bin_freq(k_star)).
    // Every listed bin but the strongest is a local maximum from the floor up, so it is a
    // peak when its frequency reaches f0_min, that is from bin first_f0_bin on.
    int peaks = 0;
    int star = -1;
    for (int q = 0; q < count; ++q) {
        const int c = listed[q];
        if (c < first_f0_bin && c != k_star) continue;
        if (c == k_star) star = peaks;
        listed[peaks++] = c;
    }
    const LookupTable& lin = lin2db_table;
    const LookupTable& lin_inv = db2lin_table;
    bin_loops().refine_peaks(magnitudes.data, listed, peaks, fs, static_cast<float>(fft_size), lin.data.get(),
                             lin.count, lin.x_min, lin.scale, lin_inv.data.get(), lin_inv.count, lin_inv.x_min,
                             lin_inv.scale, peak_freqs.data, peak_amps.data);
    if (star >= 0) f_star = peak_freqs[star];
    peak_freqs.length = peak_amps.length = peaks;
    return peaks;
}

// Step 7, first part: the entries of every order at their initial values, and each
// peak's share of `total`.  Returns whether the peaks come in ascending frequency (the
// walk of match_order then applies).
bool F0Estimator::begin_matching(int peaks, float total) {
    for (int l = 0; l <= MAX_ORDER; ++l) {
        match_ratio[l] = 1e-6f;
        coverage[l] = 1e-6f;
        weighted_f0[l] = 0.0f;
        matched_amp[l] = 0.0f;
        order_matched[l] = false;
        order_deferred[l] = false;
        score_known[l] = false;
    }
    candidates.length = 0;
    bool sorted = !scan_every_peak;
    for (int p = 1; p < peaks; ++p) sorted = sorted && peak_freqs[p - 1] <= peak_freqs[p];
    // Each peak's share of the total, divided once instead of at every match.
    for (int p = 0; p < peaks; ++p) peak_shares[p] = peak_amps[p] / total;
    return sorted;
}

int F0Estimator::harmonic_count(float fc) const { return saturating_trunc(std::floor(max_freq / fc)); }

// Step 7 for order l, whose candidate fc = f_star / l is at or above f0_min: how well its
// harmonics explain the peaks, into the order's entries and candidates[slot].
void F0Estimator::match_order(int l, float fc, int slot, int peaks, bool sorted) {
    const int harmonics = harmonic_count(fc);
    // The sums of this order run in registers (the same additions in the same order).
    float ratio_sum = 0.0f;
    float f0_sum = weighted_f0[l];
    float amp_sum = matched_amp[l];
    int matched = 0;
    const float* freqs = peak_freqs.data;
    // Peaks come in ascending frequency (checked above), so the error of a peak
    // falls towards the first peak at or above the target and rises after it: the
    // best unused peak is the nearest unused one on either side, the lower index on
    // equal errors, exactly as a scan of all peaks in index order finds it.  The
    // targets rise, and only the nearest unused peak on either side is ever taken,
    // so the unused peaks below the target form a stack in index order (the nearest
    // on top), and those at or above it are every peak from `right` on.
    int above = 0;    // first peak at or above the target; only moves up
    int right = 0;    // first unused peak at or above `above`; [above, right) are used
    int below = 0;    // unused peaks below the target: unused_below[0 .. below)
    std::int32_t* stack = unused_below.data;
    if (!sorted) {
        peak_used.length = peaks;
        for (int p = 0; p < peaks; ++p) peak_used[p] = 0;
    }
    for (int h = 1; h < harmonics; ++h) {
        const float target = static_cast<float>(h) * fc;
        const float inv_target = 1.0f / target;
        float best = 1e6f;
        int best_peak = -1;
        if (sorted) {
            for (; above < peaks && freqs[above] < target; ++above)
                if (above >= right) stack[below++] = above;
            right = std::max(right, above);
            const auto error = [&](int p) { return std::fabs((freqs[p] - target) * inv_target); };
            const float e_left = below > 0 ? error(stack[below - 1]) : 1e6f;
            const float e_right = right < peaks ? error(right) : 1e6f;
            // A missing side's error (1e6) is never below 0.125.
            const bool take_left = e_left <= e_right;
            const float e = take_left ? e_left : e_right;
            if (e < 0.125f) {
                best = e;
                if (take_left) {
                    // Earlier unused peaks of the same error come first.
                    int s = below - 1;
                    while (s > 0 && error(stack[s - 1]) == e_left) --s;
                    best_peak = stack[s];
                    std::copy(stack + s + 1, stack + below, stack + s);
                    --below;
                } else {
                    best_peak = right++;
                }
            }
        } else {
            for (int p = 0; p < peaks; ++p) {
                if (peak_used[p]) continue;
                const float e = std::fabs((peak_freqs[p] - target) * inv_target);
                if (e < 0.125f && e < best) {
                    best = e;
                    best_peak = p;
                }
            }
            if (best_peak >= 0) peak_used[best_peak] = 1;
        }
        if (best_peak >= 0) {
            ++matched;
            const float amp = peak_amps[best_peak];
            ratio_sum += peak_shares[best_peak];
            f0_sum += (freqs[best_peak] / static_cast<float>(h)) * amp;
            amp_sum += amp;
            // Every peak is taken: no later harmonic can match.  (The scan of every
            // peak goes on, as the plain definition.)
            if (sorted && matched == peaks) break;
        }
    }
    match_ratio[l] = ratio_sum;
    weighted_f0[l] = f0_sum;
    matched_amp[l] = amp_sum;
    coverage[l] = static_cast<float>(matched) / static_cast<float>(harmonics);
    if (matched_amp[l] > SILENCE) {
        weighted_f0[l] = weighted_f0[l] / matched_amp[l];
        candidates[slot] = weighted_f0[l];
    }
    order_deferred[l] = false;
}

// Step 7: the candidates f_star / l and how well their harmonics explain the peaks, whose
// amplitudes add up to `total`: every order matched.
void F0Estimator::match_candidates(float f_star, int peaks, float total) { match_orders(f_star, peaks, total, false); }

// Steps 8 and 9 for one order: the linear score of a match ratio and a coverage.
float F0Estimator::order_score(int l, float ratio, float cover) {
    return score_of_terms(l, ratio_term(l, std::log10(ratio + 1e-6f)), std::log10(cover + 1e-6f));
}

float F0Estimator::ratio_term(int l, float x1) {
    const FeatureStats& st = FEATURE_STATS[l - 1];
    const float z1 = (x1 - st.mean1) / st.std1;
    return SCORERS[l - 1].a * z1;
}

float F0Estimator::score_of_terms(int l, float ratio_part, float x2) {
    const FeatureStats& st = FEATURE_STATS[l - 1];
    const Scorer& sc = SCORERS[l - 1];
    const float z2 = (x2 - st.mean2) / st.std2;
    return ratio_part + sc.b * z2 + sc.c;
}

// log10(cover + 1e-6) of order l, remembered per order and use: coverages are ratios of
// small counts that repeat from frame to frame.
float F0Estimator::coverage_log(int use, int l, float cover) {
    CoverageLog& memo = coverage_logs[use][l];
    if (!(memo.cover == cover)) {
        memo.cover = cover;
        memo.log = std::log10(cover + 1e-6f);
    }
    return memo.log;
}

// Step 7 as estimate needs it (with `defer`): every order whose score could be the best or
// whose candidate could be the one chosen is matched; the others are deferred (their entries
// keep the initial values) until smoothed_choice knows the f0 its candidates are compared
// with, and are matched then only if their candidate could be the nearest.
//
// A score rises with the match ratio and with the coverage (the scorers' weights and
// the features' deviations are positive).  The ratio is a sum of some of the peaks'
// shares, which add up to 1 within 2 * peaks rounding steps (2^-11 for up to 4096
// peaks), and at most min(peaks, harmonics - 1) harmonics match, so the score of
// either ceiling bounds the order's score, up to the roundings of the score's few
// operations on values below 2^10 (each within 2^-14; the margin is 2^-6).  An order whose bound lies below the score of
// an order matched before it cannot be the first order of the best score.  Its
// candidate is a mean of the matched peaks' frequencies over their harmonic numbers,
// each within 1/8 (and roundings) of fc, weighted by amplitudes that are not negative,
// or fc itself: within [0.87 fc, 1.13 fc].
void F0Estimator::match_orders(float f_star, int peaks, float total, bool defer) {
    const bool sorted = begin_matching(peaks, total);
    bool may_defer = defer && peaks <= 4096 && total > 0.0f && total <= 3.0e38f &&
                     std::isfinite(f_star);
    for (int p = 0; p < peaks && may_defer; ++p)
        may_defer = peak_amps[p] >= 0.0f && std::isfinite(peak_freqs[p]);
    float best_score = 0.0f;
    bool scored = false;
    for (int l = 1; l <= MAX_ORDER; ++l) {
        const float fc = f_star / static_cast<float>(l);
        if (fc < f0_min) continue;
        order_matched[l] = true;
        const int slot = candidates.length++;
        candidates[slot] = fc;
        order_slot[l] = slot;
        order_fc[l] = fc;
        const int harmonics = harmonic_count(fc);
        if (may_defer && scored && harmonics >= 2) {
            const int most = std::min(peaks, harmonics - 1);
            const float cover = static_cast<float>(most) / static_cast<float>(harmonics);
            if (score_of_terms(l, ceiling_terms[l], coverage_log(0, l, cover)) + SCORE_MARGIN < best_score) {
                order_deferred[l] = true;
                continue;
            }
        }
        match_order(l, fc, slot, peaks, sorted);
        const float s = score_of_terms(l, ratio_term(l, std::log10(match_ratio[l] + 1e-6f)),
                                       coverage_log(1, l, coverage[l]));
        order_scores[l] = s;
        score_known[l] = true;
        if (std::isfinite(s) && (!scored || s > best_score)) {
            best_score = s;
            scored = true;
        }
    }
    match_sorted = sorted;
    match_peaks = peaks;
}

// Steps 8 to 10: standardised log features, linear scores, the first order of the best
// score.  An order without a candidate keeps the initial match ratio and coverage, so
// its score is the same in every frame: computed once, then reused.  A deferred order
// (match_orders) scores below an order before it, so it is passed over.
int F0Estimator::best_order() {
    int best = 1;
    float best_score = -1e30f;
    for (int l = 1; l <= MAX_ORDER; ++l) {
        if (order_deferred[l]) continue;
        float score;
        if (score_known[l]) {
            score = order_scores[l];
        } else if (!order_matched[l] && idle_score_known[l]) {
            score = idle_score[l];
        } else {
            score = order_score(l, match_ratio[l], coverage[l]);
            if (!order_matched[l]) {
                idle_score[l] = score;
                idle_score_known[l] = true;
            }
        }
        if (l == 1) {
            best_score = score > -1e30f ? score : -1e30f;
        } else if (score > best_score) {
            best_score = score;
            best = l;
        }
    }
    return best;
}

// The deferred orders whose candidate could be the nearest to med are matched: those
// left have candidates (and the fc held in their place) farther from med than one that
// is known, so the choice passes over them.
void F0Estimator::match_deferred(float med) {
    float nearest = INFINITY;
    bool any = false;
    for (int l = 1; l <= MAX_ORDER; ++l) {
        if (!order_matched[l]) continue;
        if (order_deferred[l]) {
            any = true;
            continue;
        }
        const float d = std::fabs(candidates[order_slot[l]] - med);
        nearest = d < nearest ? d : nearest;
    }
    if (!any) return;
    const bool all = !(nearest >= 0.0f) || !std::isfinite(med);
    for (int l = 1; l <= MAX_ORDER; ++l) {
        if (!order_deferred[l]) continue;
        const float fc = order_fc[l];
        const float lo = 0.87f * fc;
        const float hi = 1.13f * fc;
        const float gap = med < lo ? lo - med : (med > hi ? med - hi : 0.0f);
        if (!all && gap > nearest) continue;
        match_order(l, fc, order_slot[l], match_peaks, match_sorted);
        const float d = std::fabs(candidates[order_slot[l]] - med);
        nearest = d < nearest ? d : nearest;
    }
}

// Steps 12 and 13: the upper median of the last three voiced choices (v the newest) and
// the candidate nearest to it.
float F0Estimator::smoothed_choice(float v) {
    if (recent.count == recent.capacity) recent.pop(1);
    recent.push(v);
    float med = v;
    if (recent.count > 1) {
        const int k = recent.count;
        for (int i = 0; i < k; ++i) median_scratch[i] = recent.at(i);
        median_scratch.length = k;
        med = upper_median(median_scratch.data, k);
    }
    match_deferred(med);
    float result = v;
    if (candidates.length > 0) {
        result = candidates[0];
        float best_dist = std::fabs(candidates[0] - med);
        for (int i = 1; i < candidates.length; ++i) {
            const float d = std::fabs(candidates[i] - med);
            if (d < best_dist) {
                best_dist = d;
                result = candidates[i];
            }
        }
    }
    return result;
}

void F0Estimator::estimate(const AlignedComplexVector& spectrum, float& f0, float& voicing) {
    const int bins = fft_size / 2 + 1;
    if (spectrum.length < bins)
        throw std::invalid_argument("f0 estimation needs " + std::to_string(bins) + " spectrum bins, got " +
                                    std::to_string(spectrum.length));

    float max_mag = 0.0f, min_mag = 0.0f;
    const int k_star = strongest_bin(spectrum, max_mag, min_mag);

    // Silence and flatness.
    if (max_mag < SILENCE || max_mag - min_mag < SILENCE) return unvoiced(f0, voicing);

    // Normalisation to the strongest bin.
    bin_loops().divide_values(magnitudes.data, read_bins, max_mag);

    // Below the f0 range the frame is unvoiced.
    float f_star = bin_freq(static_cast<float>(k_star));
    if (f_star < f0_min) return unvoiced(f0, voicing);

    const int k_top = peak_search_top();
    if (k_top < 2) return unvoiced(f0, voicing);
    const int peaks = find_peaks(k_top, k_star, f_star);
    float total = 0.0f;
    for (int p = 0; p < peaks; ++p) total += peak_amps[p];
    if (total < SILENCE) return unvoiced(f0, voicing);

    match_orders(f_star, peaks, total, !match_every_order);
    const int order = best_order();

    // The order's choice.
    const float f = matched_amp[order] > SILENCE ? weighted_f0[order] : f_star / static_cast<float>(order);
    f0 = clamp_f0(smoothed_choice(clamp_f0(f)));
    voicing = 1.0f;
}

float pitch_class(float f0, float a4) {
    if (!(f0 > 0.0f) || !(a4 > 0.0f)) return 0.0f;
    float p = 12.0f * std::log2(f0 / a4) + 9.0f;
    if (!std::isfinite(p)) return 0.0f;
    p = std::fmod(p, 12.0f);
    if (p < 0.0f) p += 12.0f;
    if (p >= 12.0f) p -= 12.0f;
    return p;
}

// ---- F0Analyser ----

F0Analyser* F0Analyser::configure(FrameAnalyserParams& params, F0Analyser* analyser) {
    // The limits enter the window default, so they are checked first.
    const float fs = params.fs;
    if (!std::isfinite(fs) || !(fs > 0.0f))
        throw std::invalid_argument("sample rate must be a positive finite number, got " + std::to_string(fs));
    if (!std::isfinite(params.f0_min) || !(params.f0_min > 0.0f))
        throw std::invalid_argument("f0_min must be a positive finite frequency, got " + std::to_string(params.f0_min));
    const bool default_window = params.winlen < 0;
    if (default_window) params.winlen = saturating_trunc(std::ceil((fs + fs) / params.f0_min));
    const int winlen = params.winlen;
    // The window spectrum is taken at 8 * fft_size = 16 * 2^ceil(log2 winlen) points, and
    // the plans of every size stay cached for the life of the process: the window is
    // bounded so that the largest plan has 2^22 points.
    if (winlen > MAX_F0_WINDOW) {
        if (default_window)
            throw std::invalid_argument(
                "f0_min " + std::to_string(params.f0_min) + " Hz asks for an analysis window of " +
                std::to_string(winlen) + " samples (2 fs / f0_min) at fs " + std::to_string(fs) +
                " Hz; the window is at most " + std::to_string(MAX_F0_WINDOW) +
                " samples, so f0_min must be at least " + std::to_string(2.0 * fs / MAX_F0_WINDOW) + " Hz");
        throw std::invalid_argument("winlen " + std::to_string(winlen) + " is above the largest analysis window, " +
                                    std::to_string(MAX_F0_WINDOW) + " samples");
    }
    const int hop = params.hop < 0 ? default_frame_length(fs, 0.005) : params.hop;
    if (default_window && winlen >= 1 && hop > winlen)
        throw std::invalid_argument("f0_min " + std::to_string(params.f0_min) + " Hz gives an analysis window of " +
                                    std::to_string(winlen) + " samples (2 fs / f0_min), shorter than the hop of " +
                                    std::to_string(hop) + " samples (timestep)");
    // Everything is checked before any buffer of the window's length exists.
    check_frame_settings(fs, winlen, hop);
    const int p = saturating_trunc(std::ceil(std::log2(static_cast<float>(winlen))));
    rezazeri::require_supported_size(16 << p);
    const int n = 2 << p;
    F0Estimator::check_params({fs, n, params.f0_min, params.f0_max});
    FrameAnalyser::configure(params, analyser);

    analyser->fft_size = n;
    rezazeri::fft_forward_plans.get_or_create(n, true);
    rezazeri::fft_backward_plans.get_or_create(n, true);

    blackman_window(analyser->window.data, winlen, true);

    // dB spectrum of the window, zero-padded to 8 * fft_size.
    AlignedFloatVector magnitudes;
    magnitudes.resize(4 * n + 1);
    rezazeri::fft_forward_plans.forward_magnitude(analyser->window, magnitudes, 8 * n);
    magnitude_to_db(fs, magnitudes, &analyser->bins_per_hz, analyser->window_db);

    analyser->frame.resize(winlen);
    // The weighted frame holds the whole FFT length, zeros after the frame, so the
    // transform reads it in place.
    analyser->weighted_frame.resize(std::max(n, winlen));
    std::fill(analyser->weighted_frame.data, analyser->weighted_frame.data + analyser->weighted_frame.capacity, 0.0f);
    analyser->weighted_frame.length = winlen;
    analyser->spectrum.resize_with_length(n / 2 + 1);
    analyser->estimator = F0Estimator::create({fs, n, params.f0_min, params.f0_max});
    analyser->times.clear();
    analyser->f0s.clear();
    analyser->pitch_classes.clear();
    analyser->voicings.clear();
    return analyser;
}

void F0Analyser::process_frame(AlignedFloatVector& frame_in, AnalysisFrameFlags&, std::int64_t pos) {
    times.push_back(static_cast<float>(pos) / fs);
    const int len = frame_in.length;
    // Zeros again where a longer frame left samples (the tail stays zero).
    if (len < weighted_frame.length) std::fill(weighted_frame.data + len, weighted_frame.data + weighted_frame.length, 0.0f);
    weighted_frame.length = len;
    for (int i = 0; i < len; ++i) weighted_frame[i] = frame_in[i] * window[i];
    if (len <= fft_size && weighted_frame.capacity >= fft_size)
        rezazeri::fft_forward_plans.forward_padded(weighted_frame.data, spectrum, fft_size);
    else
        rezazeri::fft_forward_plans.forward(weighted_frame, spectrum, fft_size);
    float f0 = 0.0f, voicing = 0.0f;
    estimator->estimate(spectrum, f0, voicing);
    f0s.push_back(f0);
    pitch_classes.push_back(voicing > 0.0f ? pitch_class(f0) : 0.0f);
    voicings.push_back(voicing);
}

void F0Analyser::reset() {
    FrameAnalyser::reset();
    times.clear();
    f0s.clear();
    pitch_classes.clear();
    voicings.clear();
    if (estimator) estimator->reset();
}

}  // namespace lurvanto
