/*
 * Splits a spectrum into one to four frequency bands with smooth overlapping masks and measures
 * the level of each band. configure() prepares everything for one FFT length and sample rate:
 * build_masks() makes the gain masks, derives from them two normalised sets, optionally weighted
 * by a hearing curve, and interleave_masks() packs those four abreast. band_levels_of() and
 * band_levels_pair() then run the packed masks over spectra through the bin loops. A packed set
 * fits only spectra with the bin count it was built for.
 */
#include "engine/band_masks.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/bin_loops.h"
#include "engine/windows.h"

namespace lurvanto {

namespace {

// Levels of the hearing weighting curve at its defining points (index k of the
// curve, level in dB); the points in between follow a shape-preserving cubic
// through these in log frequency, so every local extremum listed here stays one
// and no point dips below its neighbours' range.
struct Anchor {
    int k;
    double level;
};
// k must rise strictly from 1, since the gaps between anchors are divisors and the points from one
// anchor to the next are filled in order.
constexpr Anchor HEARING_ANCHORS[] = {
    {1, 153.17885},   {101, 121.56516}, {201, 71.609467}, {296, 49.786186}, {301, 50.011032}, {319, 53.048973},
    {351, 46.051113}, {400, 63.793015}, {424, 45.264881}, {431, 85.348854}, {438, 216.89438}, {439, 245.92912},
};
constexpr int ANCHOR_COUNT = static_cast<int>(sizeof(HEARING_ANCHORS) / sizeof(HEARING_ANCHORS[0]));

struct HearingCurve {
    std::array<float, HEARING_CURVE_POINTS> freq{};
    std::array<float, HEARING_CURVE_POINTS> level{};

    HearingCurve() {
        freq[0] = 0.0f;
        // A level this high makes the gain underflow to 0, so the 0 Hz bin drops out of a weighted
        // mask.
        level[0] = 1000000.0f;
        for (int k = 1; k < HEARING_CURVE_POINTS; ++k) {
            // A hundred points per decade: k = 1 is 1 Hz, k = 101 is 10 Hz, k = 301 is 1000 Hz.
            freq[k] = static_cast<float>(std::pow(10.0, (k - 1) / 100.0));
        }
        // Monotone piecewise cubic Hermite interpolation over the anchor index.
        double h[ANCHOR_COUNT], delta[ANCHOR_COUNT], slope[ANCHOR_COUNT];
        for (int i = 0; i + 1 < ANCHOR_COUNT; ++i) {
            h[i] = HEARING_ANCHORS[i + 1].k - HEARING_ANCHORS[i].k;
            delta[i] = (HEARING_ANCHORS[i + 1].level - HEARING_ANCHORS[i].level) / h[i];
        }
        for (int i = 1; i + 1 < ANCHOR_COUNT; ++i) {
            // At a local extremum the secants change sign and a zero slope keeps the curve from
            // overshooting. Elsewhere a weighted harmonic mean leans towards the flatter side: at
            // k = 101 the secants -0.316 and -0.500 give a slope of about -0.387.
            if (delta[i - 1] * delta[i] <= 0.0) {
                slope[i] = 0.0;
            } else {
                const double w1 = 2.0 * h[i] + h[i - 1];
                const double w2 = h[i] + 2.0 * h[i - 1];
                slope[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i]);
            }
        }
        // One-sided three-point estimate for an end anchor, where h0 and d0 belong to the interval
        // touching the end. It is cut to zero if it points against that interval, and to three
        // times d0 if the secants disagree in sign, so the end intervals stay monotone too.
        auto end_slope = [](double h0, double h1, double d0, double d1) {
            double s = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
            if (s * d0 <= 0.0) return 0.0;
            if (d0 * d1 < 0.0 && std::fabs(s) > 3.0 * std::fabs(d0)) return 3.0 * d0;
            return s;
        };
        const int last = ANCHOR_COUNT - 1;
        slope[0] = end_slope(h[0], h[1], delta[0], delta[1]);
        // Mirrored arguments: at the upper end the touching interval is the last one and its
        // neighbour lies before it.
        slope[last] = end_slope(h[last - 1], h[last - 2], delta[last - 1], delta[last - 2]);

        for (int i = 0; i < last; ++i) {
            const int k0 = HEARING_ANCHORS[i].k;
            const int k1 = HEARING_ANCHORS[i + 1].k;
            const double y0 = HEARING_ANCHORS[i].level;
            const double y1 = HEARING_ANCHORS[i + 1].level;
            for (int k = k0; k < k1; ++k) {
                const double t = (k - k0) / h[i];
                const double t2 = t * t, t3 = t2 * t;
                const double v = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h[i] * slope[i] +
                                 (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * h[i] * slope[i + 1];
                level[k] = static_cast<float>(v);
            }
        }
        // Each interval stops short of its right anchor, so the final anchor is stored separately.
        level[HEARING_ANCHORS[last].k] = static_cast<float>(HEARING_ANCHORS[last].level);
    }
};

const HearingCurve& hearing_curve() {
    // Built on the first call and shared afterwards; the language makes this initialisation safe
    // across threads.
    static const HearingCurve curve;
    return curve;
}

void clear_set(MaskSet& set) {
    for (auto& mask : set) {
        if (mask) mask->release();
    }
    set.clear();
}

}  // namespace

// Each crossover is added only at rates whose half lies above it, which keeps the mask widths in
// build_masks() positive. A rate of 44100 gives three crossovers and four bands; below 16000 the
// list is empty and one band covers everything.
std::vector<float> band_crossovers(float fs) {
    std::vector<float> f;
    if (fs >= 16000.0f) f.push_back(4000.0f);
    if (fs >= 22050.0f) f.push_back(8000.0f);
    if (fs >= 44100.0f) f.push_back(14000.0f);
    return f;
}

float hearing_curve_frequency(int k) { return hearing_curve().freq[k]; }
float hearing_curve_level(int k) { return hearing_curve().level[k]; }

// Scales the c / 2 + 1 bins of mask in place by 10^(-level / 20), with the level interpolated
// linearly between curve points. A bin at 1000 Hz has a level of about 50 dB and is multiplied by
// about 0.0032.
void apply_hearing_weighting(AlignedFloatVector& mask, int c, float fs) {
    const HearingCurve& hc = hearing_curve();
    constexpr int LAST = HEARING_CURVE_POINTS - 2;  // the last point is never read
    int k = 0;
    for (int j = 0; j <= c / 2; ++j) {
        const float f = static_cast<float>(j) * fs / static_cast<float>(c);
        // f grows with j, so the first point at or above f never moves back
        while (k <= LAST && !(f <= hc.freq[k])) ++k;
        float level;
        if (k == 0) {
            level = hc.level[0];
        } else if (k > LAST) {
            level = hc.level[LAST];
        } else {
            level = (hc.level[k] - hc.level[k - 1]) * (f - hc.freq[k - 1]) / (hc.freq[k] - hc.freq[k - 1]) +
                    hc.level[k - 1];
        }
        mask.data[j] *= std::pow(10.0f, -level * 0.05f);
    }
}

// Appends one mask per band to out, so the caller must empty out first. Weighting comes before the
// division by the sum, so a weighted mask also adds up to 1; a mask that sums to zero is left as
// it is, avoiding a division by zero.
void resample_band_masks(const MaskSet& source, int d, const std::vector<float>& crossovers, float fs, int c,
                         MaskSet& out, bool weighting) {
    const int bins = c / 2 + 1;
    const int bands = static_cast<int>(crossovers.size()) + 1;
    for (int i = 0; i < bands; ++i) {
        auto r = std::make_unique<AlignedFloatVector>();
        r->resize_with_length(bins);
        const float* src = source[i]->data;
        for (int j = 0; j < bins; ++j) {
            // Takes the source bin at or just below the same frequency: with d = 4096 and c =
            // 1024, bin 3 reads bin 12. The product is widened because j * d can exceed an int.
            r->data[j] = src[static_cast<long long>(j) * d / c];
        }
        if (weighting) apply_hearing_weighting(*r, c, fs);
        float s = 0.0f;
        for (int j = 0; j < bins; ++j) s += r->data[j];
        if (s > 0.0f) {
            for (int j = 0; j < bins; ++j) r->data[j] /= s;
        }
        out.push_back(std::move(r));
    }
}

// Packs masks in groups of four, one stride per group; all must be as long as the first. A short
// group repeats its last mask in the spare slots, so two masks fill the slots as 0, 1, 1, 1, and
// band_levels_of() discards the repeats.
void interleave_masks(const MaskSet& masks, AlignedFloatVector& out) {
    const int count = static_cast<int>(masks.size());
    const int bins = count > 0 ? masks[0]->length : 0;
    const int groups = (count + 3) / 4;
    const int stride = band_masks_size(bins);
    out.resize_with_length(stride * groups);
    for (int g = 0; g < groups; ++g) {
        const int group = std::min(4, count - 4 * g);
        float* o = out.data + stride * g;
        // Past the last bin, the last block holds zeros.
        std::fill(o, o + stride, 0.0f);
        for (int b = 0; b < 4; ++b) {
            const float* m = masks[4 * g + std::min(b, group - 1)]->data;
            for (int j = 0; j < bins; ++j) o[band_mask_offset(j, b)] = m[j];
        }
    }
}

void band_levels_of(const AlignedFloatVector& interleaved, int mask_count, const AlignedComplexVector& spectrum,
                    AlignedFloatVector& levels) {
    const int bins = spectrum.length;
    for (int first = 0; first < mask_count; first += 4) {
        const int group = std::min(4, mask_count - first);
        // The loop yields four sums even for a short group, so they land here first and levels
        // needs room for mask_count values only.
        float level[4];
        bin_loops().band_sums4(spectrum.data, bins,
                               interleaved.data + static_cast<std::size_t>(band_masks_size(bins)) * (first / 4), level);
        for (int b = 0; b < group; ++b) levels.data[first + b] = level[b];
    }
}

void band_levels_pair(const AlignedFloatVector& interleaved_a, int mask_count_a, const AlignedComplexVector& spectrum_a,
                      AlignedFloatVector& levels_a, const AlignedFloatVector& interleaved_b, int mask_count_b,
                      const AlignedComplexVector& spectrum_b, AlignedFloatVector& levels_b) {
    // The paired loop handles exactly one group per side over a common bin count; other cases take
    // the two spectra one after the other.
    if (mask_count_a < 1 || mask_count_a > 4 || mask_count_b < 1 || mask_count_b > 4 ||
        spectrum_a.length != spectrum_b.length) {
        band_levels_of(interleaved_a, mask_count_a, spectrum_a, levels_a);
        band_levels_of(interleaved_b, mask_count_b, spectrum_b, levels_b);
        return;
    }
    float level[8];
    bin_loops().band_sums4_pair(spectrum_a.data, interleaved_a.data, spectrum_b.data, interleaved_b.data,
                                spectrum_a.length, level);
    for (int b = 0; b < mask_count_a; ++b) levels_a.data[b] = level[b];
    for (int b = 0; b < mask_count_b; ++b) levels_b.data[b] = level[4 + b];
}

// Packs the masks anew on every call; for repeated use, keep the packed form and call
// band_levels_of(), as BandMaskSet's stored interleaved sets allow.
void band_levels(const MaskSet& masks, const AlignedComplexVector& spectrum, AlignedFloatVector& levels) {
    AlignedFloatVector interleaved;
    interleave_masks(masks, interleaved);
    band_levels_of(interleaved, static_cast<int>(masks.size()), spectrum, levels);
}

// Builds the band masks z on the grid of the longer FFT length, then samples them down to x for
// length a and y for length b. z stays unnormalised: its bands add up to 1 at each bin, while x
// and y are scaled so that each mask adds up to 1 over its bins.
void BandMaskSet::build_masks(const std::vector<float>& crossovers, float fs, int a, MaskSet& x, int b,
                              MaskSet& y, MaskSet& z, bool weighting) {
    const int d = std::max(a, b);
    const int bins = d / 2 + 1;
    clear_set(x);
    clear_set(y);
    clear_set(z);

    const int k_count = static_cast<int>(crossovers.size());
    if (k_count == 0) {
        auto band = std::make_unique<AlignedFloatVector>();
        band->resize_with_length(bins);
        std::fill(band->data, band->data + bins, 1.0f);
        z.push_back(std::move(band));
    } else {
        // Logistic low-pass mask of each crossover: 1 well below, 0.5 at, 0 well above.
        std::vector<AlignedFloatVector> lowpass(k_count);
        for (int i = 0; i < k_count; ++i) {
            const float fi = crossovers[i];
            const float next = (i + 1 < k_count) ? crossovers[i + 1] : fs * 0.5f;
            const float previous = (i > 0) ? crossovers[i - 1] : 0.0f;
            // The transition scales with a tenth of the distance to the nearer neighbour, so
            // adjacent crossovers barely overlap. At 44100 Hz with d = 1024, the 4000 Hz crossover
            // has a gap of 4000 Hz, giving a width of about 9.3 bins around bin 92.9.
            const float gap = std::min(next - fi, fi - previous);
            const float width = (static_cast<float>(d) / fs) * (gap * 0.1f);
            const float centre = static_cast<float>(d) * fi / fs;
            AlignedFloatVector& p = lowpass[i];
            p.resize_with_length(bins);
            for (int u = 0; u < bins; ++u) {
                p.data[u] = 1.0f / (std::exp((static_cast<float>(u) - centre) / width) + 1.0f);
            }
        }
        for (int i = 0; i <= k_count; ++i) {
            auto band = std::make_unique<AlignedFloatVector>();
            band->resize_with_length(bins);
            for (int u = 0; u < bins; ++u) {
                if (i == 0) {
                    band->data[u] = lowpass[0].data[u];
                } else if (i < k_count) {
                    // Differences of neighbouring low-passes telescope, which is why the bands sum
                    // to 1 whatever the crossovers are.
                    band->data[u] = lowpass[i].data[u] - lowpass[i - 1].data[u];
                } else {
                    band->data[u] = 1.0f - lowpass[k_count - 1].data[u];
                }
            }
            z.push_back(std::move(band));
        }
    }
    resample_band_masks(z, d, crossovers, fs, a, x, weighting);
    resample_band_masks(z, d, crossovers, fs, b, y, weighting);
}

// Drops the masks and their packed copies together, so neither outlives the other; window, frames,
// spectra and levels are left for configure() to resize.
void BandMaskSet::clear() {
    clear_set(gain_masks);
    clear_set(reference_masks);
    clear_set(current_masks);
    reference_interleaved.release();
    current_interleaved.release();
}

void BandMaskSet::configure(int n_w, int m, float fs, bool weighting) {
    clear();
    eq_window.resize_with_length(n_w);
    blackman_window(eq_window.data, n_w, true);

    const std::vector<float> crossovers = band_crossovers(fs);

    // The frames hold the FFT's whole length, zeros after the window, so the transform
    // reads them in place.
    for (AlignedFloatVector* frame : {&reference_frame, &current_frame}) {
        frame->resize(std::max(m, n_w));
        // Filled over the whole capacity, since length is set to n_w just after and would not
        // cover the zeros the transform reads up to m.
        std::fill(frame->data, frame->data + frame->capacity, 0.0f);
        frame->length = n_w;
    }
    const int bins = m / 2 + 1;
    reference_spectrum.resize_with_length(bins);
    current_spectrum.resize_with_length(bins);

    // Both lengths are m here, so resampling copies bin for bin and the two sets start out equal.
    // This must precede the packing below.
    build_masks(crossovers, fs, m, reference_masks, m, current_masks, gain_masks, weighting);

    interleave_masks(reference_masks, reference_interleaved);
    interleave_masks(current_masks, current_interleaved);

    const int ref_count = static_cast<int>(reference_masks.size());
    const int cur_count = static_cast<int>(current_masks.size());
    reference_levels.resize_with_length(ref_count);
    std::fill(reference_levels.data, reference_levels.data + ref_count, 0.0f);
    current_levels.resize_with_length(cur_count);
    std::fill(current_levels.data, current_levels.data + cur_count, 0.0f);
    const int bands = static_cast<int>(crossovers.size()) + 1;
    band_weights.resize_with_length(bands);
    std::fill(band_weights.data, band_weights.data + bands, 1.0f);
    // The band below the first crossover gets half weight; a lone band keeps 1.
    if (bands > 1) band_weights.data[0] = 0.5f;
}

}  // namespace lurvanto
