"""Outputs of a fixed set of transform and f0 calls against stored reference outputs.

The reference (tests/python/data/transform_reference.npz, written by
transform_reference.py) holds the middle of each output as the engine computed it before
its loops were vectorised.  Speed work may change rounding, never the sound: every
signal stays within a relative RMS error of SIGNAL_TOLERANCE of its reference, and
every f0 track keeps its frame times and voicing decisions, with f0 values within
F0_TOLERANCE (relative).  A change of the algorithm (another window, lag, gain or
kernel) moves the outputs by far more: such a change regenerates the reference on
purpose.
"""
import numpy as np
import pytest

import lurvanto
from transform_reference import DATA, F0_CALLS, SECONDS, TRANSFORM_CALLS, middle, signal, track_middle

SIGNAL_TOLERANCE = 1e-4
F0_TOLERANCE = 1e-5

REFERENCE = np.load(DATA)


def relative_rms_error(y, ref):
    return float(np.sqrt(np.mean((y.astype(np.float64) - ref) ** 2) / np.mean(ref.astype(np.float64) ** 2)))


def check_track(track, ref):
    assert track.shape == ref.shape
    np.testing.assert_array_equal(track[:, 0], ref[:, 0])  # frame times
    np.testing.assert_array_equal(track[:, 2], ref[:, 2])  # voicing decisions
    np.testing.assert_allclose(track[:, 1], ref[:, 1], rtol=F0_TOLERANCE, atol=0)


@pytest.mark.parametrize("name", list(TRANSFORM_CALLS))
def test_transform_output_matches_reference(name):
    fs, curves, options = TRANSFORM_CALLS[name]
    y, _stats, track = lurvanto.import_transform(signal(fs), fs, curves, **options)
    ref = REFERENCE[name]
    got = middle(np.asarray(y), fs)
    assert got.shape == ref.shape
    assert relative_rms_error(got, ref) <= SIGNAL_TOLERANCE
    if options.get("output_f0"):
        check_track(track_middle(track, SECONDS), REFERENCE[name + "_track"])


@pytest.mark.parametrize("name", list(F0_CALLS))
def test_f0_track_matches_reference(name):
    fs, options = F0_CALLS[name]
    check_track(track_middle(lurvanto.import_estimation_f0(signal(fs), fs, **options), SECONDS), REFERENCE[name])
