// Band masks and band levels: the spectrum split into up to four broad bands with
// smooth logistic edges, and the level of each band as a mask-weighted sum of
// magnitudes.  The transform engine restores with them, after its pitch change,
// the level its input had in each band.
#pragma once

#include <memory>
#include <vector>

#include "engine/ring_buffer.h"

namespace lurvanto {

// A set of masks, one value per bin each; the set owns its masks.
using MaskSet = std::vector<std::unique_ptr<AlignedFloatVector>>;

// Crossover frequencies in Hz for a sample rate: 4000 from 16 kHz, 8000 from
// 22.05 kHz and 14000 from 44.1 kHz on; ascending.
std::vector<float> band_crossovers(float fs);

// Number of points of the hearing weighting curve.
constexpr int HEARING_CURVE_POINTS = 440;

// Point k of the hearing weighting curve: frequency in Hz (0, then 100 points per
// decade from 1 Hz) and level in dB.
float hearing_curve_frequency(int k);
float hearing_curve_level(int k);

// Multiplies bin j of a mask on the grid of an FFT of size c (c/2 + 1 bins) by
// 10^(-L/20), L the hearing curve's level at the bin's frequency, linearly
// interpolated between points; 0 Hz gets no weight at all, frequencies beyond the
// last point but one take its level.
void apply_hearing_weighting(AlignedFloatVector& mask, int c, float fs);

// Samples each of the crossovers.size() + 1 source masks (grid d) onto the grid of
// size c by taking bin (j * d) / c, optionally weights it, normalises it to unit sum
// (when its sum is positive) and appends it to out.
void resample_band_masks(const MaskSet& source, int d, const std::vector<float>& crossovers, float fs, int c,
                         MaskSet& out, bool weighting);

// level_b = sum over the bins j of the spectrum of |X_j| * mask_b[j], written to
// levels.data[b] for every mask b (levels is not resized).
void band_levels(const MaskSet& masks, const AlignedComplexVector& spectrum, AlignedFloatVector& levels);

// The masks of a set laid out for band_levels_of: in groups of four masks (the last
// group filled up with its last mask), bin j of mask 4 g + b at
// band_masks_size(bins) g + band_mask_offset(j, b).
void interleave_masks(const MaskSet& masks, AlignedFloatVector& out);

// band_levels over masks laid out by interleave_masks (mask_count masks of
// spectrum.length bins): the same values.
void band_levels_of(const AlignedFloatVector& interleaved, int mask_count, const AlignedComplexVector& spectrum,
                    AlignedFloatVector& levels);

// band_levels_of for two spectra of the same length (a and b), in one pass where each
// has four masks or fewer: the same values.
void band_levels_pair(const AlignedFloatVector& interleaved_a, int mask_count_a, const AlignedComplexVector& spectrum_a,
                      AlignedFloatVector& levels_a, const AlignedFloatVector& interleaved_b, int mask_count_b,
                      const AlignedComplexVector& spectrum_b, AlignedFloatVector& levels_b);

class BandMaskSet {
public:
    MaskSet reference_masks;   // unit-sum band masks (optionally weighted) for the reference levels
    MaskSet current_masks;     // built like reference_masks, for the current levels
    MaskSet gain_masks;        // raw logistic band masks, adding up to 1 at every bin
    AlignedFloatVector band_weights;
    AlignedFloatVector reference_levels;
    AlignedFloatVector current_levels;
    AlignedFloatVector reference_frame;
    AlignedComplexVector reference_spectrum;
    AlignedFloatVector current_frame;
    AlignedComplexVector current_spectrum;
    AlignedFloatVector eq_window;  // Blackman, unit sum
    // reference_masks and current_masks laid out by interleave_masks.
    AlignedFloatVector reference_interleaved;
    AlignedFloatVector current_interleaved;

    BandMaskSet() = default;
    BandMaskSet(const BandMaskSet&) = delete;
    BandMaskSet& operator=(const BandMaskSet&) = delete;
    ~BandMaskSet() { clear(); }

    // Rebuilds everything for window length n_w, FFT size m and sample rate fs.
    void configure(int n_w, int m, float fs, bool weighting);

    // Builds the band masks on the grid max(a, b): the raw masks into z, their
    // resamplings to grids a and b (unit sum, optionally weighted) into x and y.
    static void build_masks(const std::vector<float>& crossovers, float fs, int a, MaskSet& x, int b, MaskSet& y,
                            MaskSet& z, bool weighting);

    // Releases every mask of the three sets and empties them.
    void clear();

    int band_count() const { return static_cast<int>(gain_masks.size()); }
};

}  // namespace lurvanto
