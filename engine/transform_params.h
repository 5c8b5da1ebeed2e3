// What the transform driver hands to the transform engine's configure step.
#pragma once

#include "engine/ola_engine.h"
#include "engine/ring_buffer.h"

namespace lurvanto {

// Overlap-add settings (window -1: the configure step decides; hop -1: the default hop)
// followed by the transform's own settings and the three control curves.  The record
// owns its six curve vectors.
struct TransformParams : OlaParams {
    // Inner window in samples, the part of a frame that is synchronised and synthesised;
    // -1: the configure step chooses it.
    int winlen_inner = -1;
    // Upper limit of the pitch factor (ratio); a psfs curve's largest value unless the
    // option psf_max is given.
    float psf_max = 2.0f;
    float f0_min = 55.0f;    // lowest f0 in Hz the f0 analysis and the synchronisation serve
    float f0_max = 1760.0f;  // highest f0 in Hz the f0 estimator searches
    // When set, the configure step creates every FFT plan a frame needs in advance, so
    // that no plan is built while frames are processed.
    bool config_flag = true;
    // Width in Hz of the envelope's smoothing kernel at the spectrum's two edges (DC and
    // half the sample rate).
    float es_dcny_window_bandwidth = 1936.0f;
    // The control curves, knot times in seconds with one value each: stretch values
    // (tsfs), pitch factors (psfs) and target f0s in Hz (set_f0s).
    AlignedFloatVector tsfs_ts, tsfs_vs;
    AlignedFloatVector psfs_ts, psfs_vs;
    AlignedFloatVector set_f0s_ts, set_f0s_vs;

    TransformParams();

    // Each makes the two destination vectors exact copies of (times, values).
    void set_tsfs_curve(const AlignedFloatVector& times, const AlignedFloatVector& values);
    void set_psfs_curve(const AlignedFloatVector& times, const AlignedFloatVector& values);
    void set_set_f0s_curve(const AlignedFloatVector& times, const AlignedFloatVector& values);
};

// Makes dst an exact copy of src: storage of src's count (replaced only when the
// capacity differs), length = src's count, the values copied.
void copy_vector(AlignedFloatVector& dst, const AlignedFloatVector& src);

}  // namespace lurvanto
