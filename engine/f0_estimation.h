// Fundamental-frequency estimation: the per-frame estimator over a spectrum
// and the analyser that runs it over a signal.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "engine/frame_analyser.h"
#include "engine/ring_buffer.h"

namespace lurvanto {

struct F0EstimatorParams {
    float fs = 0.0f;
    int fft_size = 0;
    float f0_min = 0.0f;
    float f0_max = 0.0f;
};

// Decides per spectrum whether a frame is voiced and its f0: the strongest bin
// of the f0 range, the peaks up to 4000 Hz, candidate fundamentals at that
// bin's frequency over 1 .. 16, a stored linear score per candidate order, and
// the upper median of the last three voiced choices.  One estimator serves one
// stream of frames in time order.
class F0Estimator {
public:
    static constexpr int MAX_ORDER = 16;

    // Refuses (std::invalid_argument) parameters for which the estimator's
    // arrays cannot hold a frame's work: a sample rate that is not positive and
    // finite, an FFT size that is not a power of two of at least 32, f0 limits
    // that are not finite with 0 < f0_min <= f0_max, and more harmonics of
    // f0_min below 4000 Hz than the spectrum has bins.
    static void check_params(const F0EstimatorParams& params);
    static std::unique_ptr<F0Estimator> create(const F0EstimatorParams& params);

    // Empties the smoothing history.
    void reset();

    // Linear score of candidate order l (1 .. MAX_ORDER) from its match ratio and coverage.
    static float order_score(int l, float ratio, float cover);
    // order_score in parts, the same operations in the same order: the match ratio's
    // weighted term from its log, and the score from that term and the coverage's log.
    static float ratio_term(int l, float x1);
    static float score_of_terms(int l, float ratio_part, float x2);
    // log10(cover + 1e-6) of order l, remembered per order for each use (0 or 1).
    float coverage_log(int use, int l, float cover);
    // The ratio term of the ratio ceiling per order, and the last coverage and its log per
    // order for the ceiling test (use 0) and for the match (use 1).
    float ceiling_terms[MAX_ORDER + 1] = {};
    struct CoverageLog {
        float cover = NAN;
        float log = 0.0f;
    };
    CoverageLog coverage_logs[2][MAX_ORDER + 1];

    // f0 in Hz (0 when unvoiced) and voicing 1.0 or 0.0 of one spectrum of
    // fft_size/2 + 1 bins.
    void estimate(const AlignedComplexVector& spectrum, float& f0, float& voicing);
    // The step of estimate that matches the harmonics of the candidates f_star / l to the
    // first `peaks` entries of peak_freqs and peak_amps (amplitudes adding up to `total`):
    // fills match_ratio, coverage, weighted_f0, matched_amp and candidates.
    void match_candidates(float f_star, int peaks, float total);

    float fs = 0.0f;
    int fft_size = 0;
    float f0_min = 0.0f;
    float f0_max = 0.0f;
    float max_freq = 4000.0f;
    // Magnitudes of the first read_bins bins of the last spectrum, the bins the estimate
    // reads (normalised to the strongest bin of the f0 range once it is found); the
    // bins beyond are not computed.
    AlignedFloatVector magnitudes;
    int read_bins = 0;
    AlignedFloatVector peak_freqs;
    AlignedFloatVector peak_amps;
    AlignedFloatVector peak_shares;  // peak_amps / their total
    AlignedFloatVector match_ratio;
    AlignedIntVector peak_used;
    AlignedFloatVector coverage;
    AlignedFloatVector weighted_f0;
    AlignedFloatVector matched_amp;
    AlignedFloatVector candidates;
    // Test seam: match the harmonics by the plain scan of every peak even when the peaks
    // are in ascending frequency (the faster walk it replaces must agree with it).
    bool scan_every_peak = false;
    // Test seam: estimate matches the harmonics of every candidate order, also those
    // whose score and candidate cannot be chosen (it skips them otherwise, leaving
    // their entries at the initial values; the result is the same).
    bool match_every_order = false;
    SignalRingBuffer recent;
    AlignedFloatVector median_scratch;

private:
    F0Estimator() = default;
    void unvoiced(float& f0, float& voicing);
    float clamp_f0(float v) const;
    float bin_freq(float k) const { return k * fs / static_cast<float>(fft_size); }
    // First bin whose frequency is at least f0_min (fft_size / 2 + 1 when none is).
    int first_f0_bin = 0;
    // The steps of estimate, in order.
    // Top bin of the peak search (the last bin below max_freq, at most the last bin).
    int peak_search_top() const;
    int strongest_bin(const AlignedComplexVector& spectrum, float& max_mag, float& min_mag);
    int find_peaks(int k_top, int k_star, float& f_star);

    // The unused peaks below the current target while the harmonics of an order are
    // matched, in index order.
    AlignedIntVector unused_below;
    // The bins find_peaks decides on.
    AlignedIntVector peak_bins;
    int best_order();
    bool begin_matching(int peaks, float total);
    int harmonic_count(float fc) const;
    void match_order(int l, float fc, int slot, int peaks, bool sorted);
    void match_orders(float f_star, int peaks, float total, bool defer);
    void match_deferred(float med);
    // Orders with a candidate in the last match (match_orders), and the score of an order left at the initial ratio and
    // coverage, once computed.
    bool order_matched[MAX_ORDER + 1] = {};
    // Orders match_orders left unmatched; the scores it computed; each order's
    // slot in candidates and its fc; the peaks and their order for the deferred ones.
    bool order_deferred[MAX_ORDER + 1] = {};
    bool score_known[MAX_ORDER + 1] = {};
    float order_scores[MAX_ORDER + 1] = {};
    int order_slot[MAX_ORDER + 1] = {};
    float order_fc[MAX_ORDER + 1] = {};
    int match_peaks = 0;
    bool match_sorted = false;
    float idle_score[MAX_ORDER + 1] = {};
    bool idle_score_known[MAX_ORDER + 1] = {};
    float smoothed_choice(float v);
};

// Pitch class of a frequency: semitones above C (A4 = `a4` Hz is class 9),
// reduced into [0, 12).  0 for a frequency that is not positive.
float pitch_class(float f0, float a4 = 440.0f);

// Frames a signal and estimates one (time, f0, voicing) result per frame, with
// the frame's pitch class alongside, and keeps the Blackman window's dB
// spectrum at eight times the FFT size.
class F0Analyser : public FrameAnalyser {
public:
    F0Analyser() = default;
    ~F0Analyser() override = default;

    void process_frame(AlignedFloatVector& frame, AnalysisFrameFlags& flags, std::int64_t position) override;
    void reset() override;

    // Window default ceil(2 fs / f0_min), the base configure, the FFT size
    // 2 * 2^ceil(log2 winlen) with its plans, the unit-sum Blackman window and
    // its dB spectrum, the estimator.  Refuses what FrameAnalyser::configure
    // and F0Estimator::check_params refuse, and windows above 2^18 samples
    // (the window spectrum's FFT of 16 times that stays cached).
    static F0Analyser* configure(FrameAnalyserParams& params, F0Analyser* analyser);

    int fft_size = 0;
    AlignedFloatVector weighted_frame;
    std::unique_ptr<F0Estimator> estimator;
    AlignedComplexVector spectrum;
    float bins_per_hz = -1.0f;
    AlignedFloatVector window_db;
    std::vector<float> times;
    std::vector<float> f0s;
    std::vector<float> pitch_classes;
    std::vector<float> voicings;
};

}  // namespace lurvanto
