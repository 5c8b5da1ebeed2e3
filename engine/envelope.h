// Spectral envelope: the smooth curve along the harmonic peaks of a spectrum,
// estimated by iterated cepstral smoothing of the log magnitude spectrum, each
// iteration lifting the target to the smoothed curve where that lies above it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fft_plan.h"
#include "engine/ring_buffer.h"

namespace lurvanto {

struct SpectralEnvelopeParams {
    float fs = 0.0f;         // sample rate in Hz
    int fft_size = 0;        // N of the spectra given to the estimator: a power of two, at least 8
    int order = 0;           // default cepstral order; replaced on creation when cst_f0 > 0
    float cst_f0 = 0.0f;     // constant f0 in Hz; 0 or less for none
    float bandwidth_hz = 0;  // width in Hz of the edge kernel, at least 0
};

// Largest cepstral order an estimator is built with: orders beyond it (from a
// tiny constant f0) are limited to it.  The order used per frame never exceeds
// N/8 anyway; the default order only sets the resolution of the lifter table.
constexpr int MAX_CEPSTRAL_ORDER = 1 << 20;

class SpectralEnvelope {
public:
    float fs = 0.0f;
    int fft_size = 0;        // N
    int decimated_size = 0;  // M = N / 4
    int order = 0;
    float f0 = -1.0f;  // f0 for the order of the next estimate; 0 or less for none
    int decimation = 4;
    AlignedFloatVector magnitudes;
    AlignedFloatVector lifter_table;
    AlignedFloatVector edge_kernel;
    AlignedFloatVector edge_weights;
    int max_iterations = 5;  // values below 1 run one iteration
    AlignedFloatVector cepstrum_sum;
    AlignedFloatVector log_spectrum;  // log magnitudes, kept near the two edges only
    AlignedFloatVector floored;      // magnitudes, floored
    AlignedFloatVector quarter_max;  // largest floored magnitude of each 4 bins
    AlignedFloatVector decimated_log;
    AlignedFloatVector cepstrum;
    AlignedFloatVector target_perm;    // Perm-layout input of the inverse transform
    AlignedFloatVector decimated_perm;  // the decimated logs in the Perm layout
    AlignedFloatVector smoothed_perm;  // Perm-layout output of the forward transform
    AlignedFloatVector smoothed_log;
    AlignedFloatVector envelope_log;
    rezazeri::FFTRunner cepstral_fft;  // the decimated size's transforms
    float stop_threshold = 0.0f;

    // Builds an estimator.  params.order is written back when cst_f0 > 0.  Throws
    // std::invalid_argument for a sample rate that is not positive, an FFT size that
    // is not a power of two of at least 8, or a negative (or NaN) bandwidth.
    static std::unique_ptr<SpectralEnvelope> create(SpectralEnvelopeParams& params);

    // Envelope of an FFT spectrum of N/2 + 1 bins: N/2 + 1 linear magnitudes into
    // output (whose capacity must hold them), floored at 2^-23.
    void estimate(const AlignedComplexVector& spectrum, AlignedFloatVector& output);
    void estimate_from_magnitude(const AlignedFloatVector& mags, AlignedFloatVector& output);

    // Cepstral order used for a frame with the current f0.
    int frame_order() const;

    // Frees every vector.
    void release();

    ~SpectralEnvelope() { release(); }

private:
    SpectralEnvelope() = default;

    bool floor_from_spectrum(const std::complex<float>* spectrum);
    void finish_estimate(bool nan, bool groups_ready, AlignedFloatVector& output);

    // The steps of finish_estimate, in their order.
    struct EdgeReach {
        bool edges;  // whether the edges are pulled to a local level (edge weights given)
        int b_edge;  // last tap of the edge kernel
        int c_edge;  // last edge weight, -1 without edges
    };
    const float* frame_lifter(int o);
    EdgeReach log_spectrum_near_edges(int n);
    void pull_edges_to_local_level(int n, const EdgeReach& edge);
    void decimate_by_maxima(bool nan, bool groups_ready, int n, int m, const EdgeReach& edge);
    void smooth_cepstrally(const float* lifter, int h_count, int m, int m_size);
    void envelope_on_full_grid(int m, int m_size, AlignedFloatVector& output);

    // The lifters of the frame orders met so far, one after another in lifter_store
    // (lifter_offsets[o]: where order o's starts, -1 if not built), all for the default
    // order lifter_base_order.
    std::vector<std::int64_t> lifter_offsets;
    std::vector<float> lifter_store;
    int lifter_base_order = -1;
};

}  // namespace lurvanto
