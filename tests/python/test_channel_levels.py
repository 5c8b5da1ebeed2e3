"""import_estimate_channel_levels: relative per-channel RMS levels per frame."""
import numpy as np
import pytest

import lurvanto

levels_of = lurvanto.import_estimate_channel_levels


def _stereo(n_frames, left=0.25, right_factor=2.0):
    sign = np.where(np.arange(n_frames) % 2 == 0, -1.0, 1.0).astype(np.float32)
    x = np.empty((n_frames, 2), np.float32)
    x[:, 0] = np.float32(left) * sign
    x[:, 1] = np.float32(right_factor) * x[:, 0]
    return x


def test_worked_stereo_example():
    levels, times = levels_of(_stereo(20).ravel(), 1000.0, 2, 0.01, 0.005)
    assert levels.dtype == np.float32 and times.dtype == np.float32
    np.testing.assert_array_equal(times, np.float32([0.005, 0.010, 0.015]))
    np.testing.assert_array_equal(levels, np.float32([2 / 3, 4 / 3] * 3))


@pytest.mark.parametrize("elements, channels, n_frames", [
    (40, 2, 3),
    (41, 2, 3),   # a trailing incomplete group is ignored
    (16, 2, 0),   # shorter than the window: two empty arrays
    (20, 2, 1),
    (0, 2, 0),
    (60, 3, 3),
    (10, 1, 1),
])
def test_frame_counts(elements, channels, n_frames):
    x = (np.arange(elements, dtype=np.float32) % 7) + 1
    levels, times = levels_of(x, 1000.0, channels, 0.01, 0.005)
    assert times.shape == (n_frames,)
    assert levels.shape == (n_frames * channels,)
    np.testing.assert_allclose(times, (5 + 5 * np.arange(n_frames)) / 1000.0, rtol=1e-6)


def test_shape_frames_by_channels_reads_as_interleaved():
    x = _stereo(41)  # (41, 2): L = 41
    a = levels_of(x, 1000.0, 2, 0.01, 0.005)
    b = levels_of(x.ravel(), 1000.0, 2, 0.01, 0.005)
    for g, w in zip(a, b):
        np.testing.assert_array_equal(g, w)
    assert a[1].shape == (7,)


def test_levels_against_a_double_precision_reference():
    rng = np.random.default_rng(5)
    ch, fs = 4, 8000.0
    x = (rng.standard_normal((3000, ch)) * np.float32([0.1, 0.5, 1.0, 2.0])).astype(np.float32)
    levels, times = levels_of(x, fs, ch, 0.025, 0.01)
    win, hop = 200, 80
    n = (3000 - win) // hop + 1
    assert times.shape == (n,)
    ref = np.empty((n, ch))
    for i in range(n):
        rms = np.sqrt((x[i * hop:i * hop + win].astype(np.float64) ** 2).mean(axis=0))
        ref[i] = rms / rms.mean()
    np.testing.assert_allclose(levels.reshape(n, ch), ref, rtol=2e-5)
    np.testing.assert_allclose(levels.reshape(n, ch).mean(axis=1), 1.0, rtol=1e-5)
    np.testing.assert_allclose(times, (win / 2 + hop * np.arange(n)) / fs, rtol=1e-6)


def test_mono_is_one_and_silence_or_a_sub_sample_window_is_nan():
    x = np.sin(np.arange(400, dtype=np.float32) * np.float32(0.2)) + np.float32(0.1)
    mono, _ = levels_of(x, 1000.0, 1, 0.02, 0.01)
    assert mono.size > 0 and np.all(mono == 1.0)
    quiet, _ = levels_of(np.zeros(80, np.float32), 1000.0, 2, 0.01, 0.005)
    assert quiet.size > 0 and np.all(np.isnan(quiet))
    tiny, times = levels_of(x, 1000.0, 2, 0.0005, 0.005)  # window of 0 samples
    assert tiny.size > 0 and np.all(np.isnan(tiny))
    assert times[0] == 0.0


@pytest.mark.parametrize("fs, channels, win, hop", [
    (1000.0, 0, 0.01, 0.005),       # no channel: was a division by zero
    (1000.0, -2, 0.01, 0.005),
    (1000.0, 2, 0.01, 0.0005),      # hop under one sample: was a division by zero
    (1000.0, 2, 0.01, 0.0),
    (1000.0, 2, 0.01, -1.0),
    (0.0, 2, 0.01, 0.005),
    (1000.0, 2, -0.01, 0.005),      # negative window: was a write past the result
    (1000.0, 2, -1e9, 0.005),
    (1000.0, 2, float("nan"), 0.005),
    (1000.0, 2, 0.01, float("nan")),
    (float("nan"), 2, 0.01, 0.005),
])
def test_refused_settings(fs, channels, win, hop):
    x = np.ones(4000, np.float32)
    with pytest.raises(ValueError):
        levels_of(x, fs, channels, win, hop)


@pytest.mark.parametrize("win, hop, n_frames", [
    (1e30, 0.005, 0),        # a window longer than any signal
    (float("inf"), 0.005, 0),
    (0.01, 1e30, 1),         # a hop longer than any signal: the first frame only
    (0.01, float("inf"), 1),
])
def test_huge_windows_and_hops(win, hop, n_frames):
    levels, times = levels_of(np.ones(400, np.float32), 1000.0, 2, win, hop)
    assert times.shape == (n_frames,) and levels.shape == (2 * n_frames,)


@pytest.mark.parametrize("scale", [2.0 ** 64, 2.0 ** 100, 2.0 ** 126])
def test_loud_frames_give_the_levels_of_their_unit_scale_copy(scale):
    # Sums of squares of such frames overflow single precision; the levels are relative,
    # so a loud frame gives those of its copy at unit scale, and frames straddling the
    # step from quiet to loud those of a double-precision reference.
    fs, ch, win, hop = 1000.0, 3, 50, 20
    rng = np.random.default_rng(3)
    x = (rng.standard_normal((3000, ch)) * np.float32([0.1, 0.5, 1.0])).astype(np.float32)
    x /= np.abs(x).max()
    want, want_times = levels_of(x, fs, ch, win / fs, hop / fs)
    loud = x.copy()
    loud[1000:] *= np.float32(scale)
    levels, times = levels_of(loud, fs, ch, win / fs, hop / fs)
    np.testing.assert_array_equal(times, want_times)
    levels, want = levels.reshape(-1, ch), want.reshape(-1, ch)
    n = levels.shape[0]
    ref = np.empty((n, ch))
    for i in range(n):
        rms = np.sqrt((loud[i * hop:i * hop + win].astype(np.float64) ** 2).mean(axis=0))
        ref[i] = rms / rms.mean()
    np.testing.assert_allclose(levels, ref, rtol=2e-5)
    starts = np.arange(n) * hop
    same = (starts + win <= 1000) | (starts >= 1000)
    np.testing.assert_array_equal(levels[same], want[same])
