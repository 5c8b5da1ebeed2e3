"""Outputs of a fixed set of transform and f0 calls against stored reference outputs.

The reference (tests/python/data/transform_reference.npz, written by
transform_reference.py) holds the middle of each output as the engine computed it when
the sound was last changed on purpose.  Speed work may change rounding, never the sound.

Tolerances, per output:
* signals: the short-time magnitude spectra (1024-point Hann frames, hop 256) within a
  relative error of SPECTRUM_TOLERANCE, and the waveform within a relative RMS error of
  WAVEFORM_TOLERANCE.  The waveform bound is loose on purpose: the frame-to-frame
  alignment picks an integer lag and a fractional rest, and a rounding-level change near
  a half-sample boundary moves the choice by one sample and the rest by one, which
  changes the waveform by up to about 1e-2 RMS (the magnitude spectra by about 5e-4)
  without changing the sound.  Rounding alone stays near 1e-6 on both measures.
* f0 tracks: frame times and voicing decisions identical, f0 values within F0_TOLERANCE
  (relative).

A change meant to change the sound (other windows, gains, kernels, edge handling)
rewrites the reference on purpose: `python tests/python/transform_reference.py` with
that build installed.
"""
import numpy as np
import pytest

import lurvanto
from transform_reference import DATA, F0_CALLS, SECONDS, TRANSFORM_CALLS, middle, signal, track_middle

SPECTRUM_TOLERANCE = 2e-3
WAVEFORM_TOLERANCE = 3e-2
F0_TOLERANCE = 1e-5

REFERENCE = np.load(DATA)


def relative_rms_error(y, ref):
    y = y.astype(np.float64)
    ref = ref.astype(np.float64)
    return float(np.sqrt(np.sum((y - ref) ** 2) / np.sum(ref ** 2)))


def stft_magnitudes(y, n=1024, hop=256):
    window = np.hanning(n)
    starts = range(0, len(y) - n + 1, hop)
    return np.abs(np.fft.rfft(np.array([y[s:s + n] * window for s in starts], dtype=np.float64), axis=1))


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
    assert relative_rms_error(stft_magnitudes(got), stft_magnitudes(ref)) <= SPECTRUM_TOLERANCE
    assert relative_rms_error(got, ref) <= WAVEFORM_TOLERANCE
    if options.get("output_f0"):
        check_track(track_middle(track, SECONDS), REFERENCE[name + "_track"])


@pytest.mark.parametrize("name", list(F0_CALLS))
def test_f0_track_matches_reference(name):
    fs, options = F0_CALLS[name]
    check_track(track_middle(lurvanto.import_estimation_f0(signal(fs), fs, **options), SECONDS), REFERENCE[name])


def test_tolerances_see_a_small_change_of_the_sound():
    # The spectral bound catches a level change of 0.05 dB and a 3 % change of the
    # envelope scale that the waveform bound alone would let through.
    fs, curves, options = TRANSFORM_CALLS["envelope_16k"]
    ref = REFERENCE["envelope_16k"]
    y = middle(np.asarray(lurvanto.import_transform(signal(fs), fs, curves, **options)[0]), fs)
    assert relative_rms_error(stft_magnitudes(y * 10 ** (0.05 / 20)), stft_magnitudes(ref)) > SPECTRUM_TOLERANCE
    changed = dict(options, esf=options["esf"] * 1.03)
    y = middle(np.asarray(lurvanto.import_transform(signal(fs), fs, curves, **changed)[0]), fs)
    assert relative_rms_error(stft_magnitudes(y), stft_magnitudes(ref)) > SPECTRUM_TOLERANCE
