// Analysis windows and unit-sum normalising.
#pragma once

namespace lurvanto {

template <typename T>
class AlignedVector;

// Divides the n values by their single-precision sum (accumulated in index
// order).
void normalise_unit_sum(float* values, int n);

// Blackman window of n points, divided by its sum when `normalise` is true.
void blackman_window(float* values, int n, bool normalise);

// Hann window of n points with unit sum; n < 1 does nothing.
void hann_window_unit_sum(float* values, int n);

// Hamming window (25/46, 21/46) of n points with unit sum; n < 1 does nothing.
void hamming_window_unit_sum(float* values, int n);

// 20*log10(|m|) of every magnitude (no floor), and the FFT size over the
// sample rate, (2n - 2) / fs, in bins_per_hz.  `decibels` is resized to n.
void magnitude_to_db(float fs, const AlignedVector<float>& magnitudes, float* bins_per_hz,
                     AlignedVector<float>& decibels);

}  // namespace lurvanto
