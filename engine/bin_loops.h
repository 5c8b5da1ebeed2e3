// The engine's per-bin loops (magnitudes, logarithm and exponential, envelope
// interpolation, gains, table rotations), compiled once per instruction set
// (engine/kernels/) and chosen at run time for the processor: the baseline x86-64 set,
// AVX2 or AVX-512, the widest the processor and the system support.  Every set
// computes the same values; only the speed differs.
#pragma once

#include <complex>
#include <cstdint>

namespace lurvanto {

// Taps of the fractional resampler's kernel per output sample, and the outputs of a
// block of its plan (see BinLoops::resample).
constexpr int RESAMPLE_TAPS = 5;
constexpr int RESAMPLE_BLOCK = 8;

// Where the band sums (BinLoops::band_sums4) read mask b's value of bin j: the masks
// of four bands in blocks of eight bins, each block the four bands' eight values in
// turn, so that a block's values load straight onto the sums' lanes.  Masks of n bins
// take band_masks_size(n) values.
constexpr int band_mask_offset(int j, int b) { return 4 * (j - j % 8) + 8 * b + j % 8; }
constexpr int band_masks_size(int n) { return 4 * ((n + 7) / 8 * 8); }

struct BinLoops {
    // out[k] = |bins[k]|: sqrt(re^2 + im^2) in double precision, rounded once.
    void (*magnitudes)(const std::complex<float>* bins, float* out, int n);
    // out[g] = the largest of the magnitudes of bins 4g .. 4g+3, g < groups, as
    // `magnitudes` gives them.  Returns -1 when a bin's magnitude is NaN (its group's
    // value is then not that largest one), 0 otherwise.
    int (*group_magnitude_maxima)(const std::complex<float>* bins, float* out, int groups);
    // Over the real slots of n floats in the Perm layout (0, 1 and the even ones from 2):
    // target[j] = std::max(target[j], smoothed[j]), and the result is the largest
    // difference decimated[j] - smoothed[j] above 0, as the bits of the float (NaN
    // differences passed over; 0 when none is above 0).  The other slots are left as
    // they are.
    std::int32_t (*raise_perm_target)(const float* decimated, const float* smoothed, float* target, int n);
    // The cepstral smoothing's update: sum[j] += (c'[j] - sum[j]) * lifter[j], j < n, with
    // c'[j] = 2 c[j] for j in [1, doubled_end) and c[j] elsewhere (c is not changed).
    void (*lifter_step)(const float* c, float* sum, const float* lifter, int n, int doubled_end);
    // out[k] = a[k] * b[k] (out may be a or b).
    void (*multiply)(const float* a, const float* b, float* out, int n);
    // x[k] = std::max(x[k], floor) (NaN stays NaN).
    void (*floor_values)(float* x, int n, float floor);
    // out[k] = e^in[k], within 2 ulps for normal results (in and out may alias).
    void (*exp)(const float* in, float* out, int n);
    // out[k] = ln in[k], within 2 ulps (in and out may alias).
    void (*log)(const float* in, float* out, int n);
    // out[k] = v read at k * step by clamped linear interpolation, k in [begin, end); n >= 2.
    void (*interp_at_steps)(const float* v, int n, float step, float* out, int begin, int end);
    // bins[i] *= E(g factor) / E(g), i in [begin, end), g = grid i, E = e read by clamped
    // linear interpolation; n_e >= 2.  Each bin's value does not depend on the range.
    void (*scale_by_envelope_ratios)(std::complex<float>* bins, int begin, int end, const float* e, int n_e,
                                     float grid, float factor);
    // bins[k] *= gains[k].
    void (*scale_bins)(std::complex<float>* bins, const float* gains, int n);
    // bins[w] *= (cos, sign * sin) at the table entry nearest to w * angle_step (the
    // tables' x_min, scale and last index given); w * angle_step must stay within the
    // tables' range.
    void (*rotate_by_table)(std::complex<float>* bins, int n, float angle_step, float sign, const float* cos_values,
                            const float* sin_values, float x_min, float scale, int last);
    // out[b] = sum over j of |bins[j]| * m_b[j], b = 0 .. 3, |x| = sqrt(re^2 + im^2)
    // in single precision; the four masks in blocks of eight bins, m_b[j] =
    // masks4[band_mask_offset(j, b)] (n rounded up to a multiple of 8, times 4 values).  Summed
    // in bin order within each residue j mod 8, the eight partial sums s_r then added as
    // ((s_0 + s_1) + (s_2 + s_3)) + ((s_4 + s_5) + (s_6 + s_7)): the same value in
    // every set.
    void (*band_sums4)(const std::complex<float>* bins, int n, const float* masks4, float* out);
    // band_sums4 of two spectra of n bins side by side: out[0 .. 3] from bins_a and
    // masks4_a, out[4 .. 7] from bins_b and masks4_b, the same values.
    void (*band_sums4_pair)(const std::complex<float>* bins_a, const float* masks4_a,
                            const std::complex<float>* bins_b, const float* masks4_b, int n, float* out);
    // Sum of x[i]^2 in an order of the set's own (vector partial sums): like any order
    // of a sum of non-negative terms, within about n 2^-24 of the exact value, relatively.
    // Not the same value in every set.
    float (*sum_squares_any_order)(const float* x, int n);
    // scale_bins then rotate_by_table in one pass, the same values.
    void (*scale_and_rotate_by_table)(std::complex<float>* bins, const float* gains, int n, float angle_step,
                                      float sign, const float* cos_values, const float* sin_values, float x_min,
                                      float scale, int last);
    // out[j] = sum over t < count[j], in order, of w_j[t] x[first[j] + t], j < n, with
    // w_j[t] = weights[block_stride (j / RESAMPLE_BLOCK) + RESAMPLE_BLOCK t + j %
    // RESAMPLE_BLOCK] (the taps of a block of outputs side by side; block_stride is
    // RESAMPLE_BLOCK RESAMPLE_TAPS, or 0 where every block has the same weights).  Where
    // contiguous[b] is set, block b is whole, every count in it is RESAMPLE_TAPS, and
    // first[j] - first[8b] is in [0, 15] and first[8b] + 20 within x.
    void (*resample)(const float* x, const std::int32_t* first, const std::int32_t* count, const float* weights,
                     int block_stride, const std::int32_t* contiguous, float* out, int n);
    // The index at which a scan of x[begin .. end-1] in order, from best = floor, last
    // finds x[k] > best and sets best = x[k]; -1 when no value exceeds floor (NaN values
    // never do; a NaN floor is never exceeded).
    int (*first_largest_above)(const float* x, int begin, int end, float floor);
    // bins[k] *= T(k step), k < n, T the table of `count` >= 2 values from x_min at
    // `scale` entries per unit read as LookupTable::interpolate reads it.
    void (*scale_by_table)(std::complex<float>* bins, int n, float step, const float* values, int count, float x_min,
                           float scale);
    // out[k] = sum over r < count, in order from 0, of weights[r] rows[r][k], k < n.
    void (*weighted_sum)(const float* const* rows, const float* weights, int count, float* out, int n);
    // b[k] = a[k] conj(b[k]), k < n: re = ar br + ai bi, im = ai br - ar bi (a and b do
    // not overlap).
    void (*multiply_conjugate)(const std::complex<float>* a, std::complex<float>* b, int n);
    // sum[k] += x[k], k < n, in order of k (the arrays may overlap).
    void (*accumulate)(float* sum, const float* x, int n);
    // The indices c in [begin, end), in order, with m[c] >= floor, m[c] > m[c - 1] and
    // m[c] > m[c + 1] (NaN never qualifies), written to out; returns their count.  Reads
    // m[begin - 1] to m[end]; out holds end - begin + 1 values.
    int (*local_maxima)(const float* m, int begin, int end, float floor, std::int32_t* out);
    // Sum of |bins[k]| = sqrt(re^2 + im^2) in single precision, k < n: sixteen partial
    // sums s_r of the bins k = r mod 16 in order of k, then s_r += s_(r + w) for w = 8,
    // 4, 2, 1: the same value in every set.
    float (*magnitude_sum)(const std::complex<float>* bins, int n);
    // x[k] *= gain.
    void (*scale_values)(float* x, int n, float gain);
    // scale_and_rotate_by_table with gains[k] the weighted_sum of the `count` rows at k,
    // summed in the same pass: the same values as the two calls.
    void (*weighted_scale_and_rotate_by_table)(std::complex<float>* bins, const float* const* rows,
                                               const float* weights, int count, int n, float angle_step, float sign,
                                               const float* cos_values, const float* sin_values, float x_min,
                                               float scale, int last);
    // bins[k] *= gain (both parts) for k from 0 on while neither part of bins[k] is
    // beyond limit in magnitude (an infinite part is; NaN is not); returns the count of
    // bins scaled, the bins from there on are left as they are.  It may stop up to a
    // vector of bins early.
    int (*scale_bins_within)(std::complex<float>* bins, int n, float gain, float limit);
    // True when lo <= x[k] <= hi for every k < n (false where x[k] is NaN).
    bool (*all_within)(const float* x, int n, float lo, float hi);
    // out[k] = sqrt(re^2 + im^2) of bins[k] in single precision, k < n.
    void (*single_magnitudes)(const std::complex<float>* bins, float* out, int n);
    // x[k] /= divisor.
    void (*divide_values)(float* x, int n, float divisor);
    // The peaks of the f0 estimate at the bins c = bins[k] of the magnitudes m, k < n
    // (1 <= c, m read from c - 1 to c + 1): a local maximum of three positive magnitudes
    // whose dB levels l (the lin2db table) bend down, a = (l[c-1] + l[c+1]) / 2 - l[c] < 0,
    // takes its parabola's vertex: delta = -b / (2 a) with b = (l[c+1] - l[c-1]) / 2,
    // freqs[k] = (c + delta) fs / fft_size and amps[k] = the db2lin table at
    // a delta^2 + b delta + l[c] clamped to [-300, 0]; any other takes c fs / fft_size
    // and m[c].  The tables are read as LookupTable::interpolate reads them.
    void (*refine_peaks)(const float* m, const std::int32_t* bins, int n, float fs, float fft_size,
                         const float* lin2db, int lin2db_count, float lin2db_min, float lin2db_scale,
                         const float* db2lin, int db2lin_count, float db2lin_min, float db2lin_scale, float* freqs,
                         float* amps);
    // exp then floor_values in one pass: out[k] = std::max(e^in[k], floor), the same
    // values (in and out may alias).
    void (*exp_floored)(const float* in, float* out, int n, float floor);
};

// The loops for this processor (chosen on the first call).
const BinLoops& bin_loops();

// Instruction sets of the loops, for tests: 0 baseline, 1 AVX2, 2 AVX-512.
enum class BinLoopSet { baseline = 0, avx2 = 1, avx512 = 2 };
bool bin_loop_set_available(BinLoopSet set);
// Makes bin_loops() return the given set (test seam); returns false, changing nothing,
// when the processor cannot run it.
bool force_bin_loop_set(BinLoopSet set);
BinLoopSet active_bin_loop_set();

}  // namespace lurvanto
