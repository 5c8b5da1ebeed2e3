// What the transform driver hands to the transform engine's configure step.
#pragma once

#include "engine/ola_engine.h"
#include "engine/ring_buffer.h"

namespace lurvanto {

// Overlap-add settings (window -1: the configure step decides; hop -1: the default hop)
// followed by the transform's own settings and the three control curves.  The record
// owns its six curve vectors.
struct TransformParams : OlaParams {
    int winlen_inner = -1;
    float psf_max = 2.0f;
    float f0_min = 55.0f;
    float f0_max = 1760.0f;
    // When set, the configure step creates every FFT plan a frame needs in advance, so
    // that no plan is built while frames are processed.
    bool config_flag = true;
    float es_dcny_window_bandwidth = 1936.0f;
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
