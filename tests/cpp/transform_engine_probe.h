// Test seam of the transform engine: the internal state the frame tests check.
#pragma once

#include "engine/transform_engine.h"

namespace lurvanto {

struct TransformEngineProbe {
    // The current frame's pitch factor.
    static float pitch_factor(const TransformEngine& e) { return e.pitch_.pitch_factor; }
    // The resampled frame and where the synchronisation took its inner window.
    static const AlignedFloatVector& resampled(const TransformEngine& e) { return e.resampling_.resampled; }
    static int inner_start(const TransformEngine& e) { return e.sync_.inner_start; }
    // The last processed inner window.
    static const AlignedFloatVector& previous_inner(const TransformEngine& e) { return e.sync_.previous_inner; }
    static const BandMaskSet& band_masks(const TransformEngine& e) { return e.eq_.band_masks; }
    // The f0 the envelope estimator was last given.
    static float envelope_f0(const TransformEngine& e) { return e.envelope_.envelope_estimator->f0; }
    // The stretch curve's knots on the output axis.
    static const AlignedFloatVector& tsfs_warped_times(const TransformEngine& e) {
        return e.curves_.tsfs_warped_times;
    }
    // The next deviate of the phase randomisation.
    static float next_deviate(TransformEngine& e) { return e.phase_.normal(e.phase_.rng); }
};

}  // namespace lurvanto
