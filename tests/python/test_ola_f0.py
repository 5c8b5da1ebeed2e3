"""import_ola re-synthesises its input; import_estimation_f0 tracks the f0 of
voiced signals with the documented frame grid."""
import math

import numpy as np
import pytest

import lurvanto
from signals import harmonic_tone, three_formant_vowel


# The f0 tests' tone: eight harmonics up to fs/2 with random phases.
F0_TONE = {"n_harm": 8, "top": 0.5, "phase_seed": 0}


def track(signal, fs, **options):
    out = lurvanto.import_estimation_f0(signal, fs, **options)
    assert out.dtype == np.float32 and out.ndim == 1 and out.size % 3 == 0
    return out.reshape(-1, 3)


# ---------------------------------------------------------------- overlap-add

@pytest.mark.parametrize("fs, options", [
    (8000.0, {}),
    (16000.0, {}),
    (44100.0, {}),
    (48000.0, {}),
    (16000.0, {"winlen": 400, "timestep": 100}),
    (16000.0, {"winlen": 512, "timestep": 256}),
    (22050.0, {"winlen": 1023, "timestep": 31}),
    (44100.0, {"winlen": 2048, "timestep": 512}),
    (8000.0, {"winlen": 3, "timestep": 1}),
])
def test_ola_returns_its_input(fs, options):
    x = three_formant_vowel(150.0, fs, seconds=0.3) + harmonic_tone(97.0, fs, 0.3, **{**F0_TONE, "phase_seed": 3})
    y = lurvanto.import_ola(x, fs, **options)
    assert y.dtype == np.float32 and y.shape == x.shape
    np.testing.assert_allclose(y, x, rtol=0, atol=2e-6 * np.abs(x).max())


@pytest.mark.parametrize("n", [0, 1, 5, 79, 80, 81, 160, 1000])
def test_ola_never_returns_more_than_its_input(n):
    x = np.linspace(-1, 1, n, dtype=np.float32)
    y = lurvanto.import_ola(x, 16000.0)
    assert y.dtype == np.float32 and y.ndim == 1 and y.size <= n
    np.testing.assert_allclose(y, x[:y.size], atol=1e-6)
    if n == 0:
        assert y.shape == (0,)


@pytest.mark.parametrize("options, same_as", [
    ({"winlen": 441.9}, {"winlen": 441}),              # "441.9" reads as 441
    ({"winlen": "300 samples"}, {"winlen": 300}),
    ({"winlen": "300\0junk"}, {"winlen": 300}),         # texts end at a NUL
    ({"timestp": 3}, {}),                              # misspelt: ignored
    ({"f0_min": 1000, "first_frame_at_t0": False}, {}),  # keys of another function: ignored
])
def test_ola_option_texts(options, same_as):
    x = harmonic_tone(220.0, 44100.0, 0.1, **F0_TONE)
    np.testing.assert_array_equal(lurvanto.import_ola(x, 44100.0, **options),
                                  lurvanto.import_ola(x, 44100.0, **same_as))


class _Unprintable:
    def __str__(self):
        return 1 / 0


@pytest.mark.parametrize("func", ["import_ola", "import_estimation_f0"])
@pytest.mark.parametrize("options, exc, text", [
    ({"winlen": "abc"}, ValueError, "invalid stoi argument"),
    ({"winlen": 3e9}, IndexError, "stoi argument out of range"),
    ({"timestep": None}, ValueError, "invalid stoi argument"),
    ({"winlen": "\ud800"}, UnicodeEncodeError, "surrogate"),
    ({"anything": _Unprintable()}, ZeroDivisionError, "division by zero"),  # str() fails: every keyword is converted
])
def test_option_parse_errors(func, options, exc, text):
    x = np.zeros(4000, np.float32)
    with pytest.raises(exc, match=text):
        getattr(lurvanto, func)(x, 16000.0, **options)


def test_f0_real_option_errors():
    x = np.zeros(4000, np.float32)
    with pytest.raises(ValueError, match="invalid stof argument"):
        lurvanto.import_estimation_f0(x, 16000.0, f0_min="low")
    with pytest.raises(IndexError, match="stof argument out of range"):
        lurvanto.import_estimation_f0(x, 16000.0, f0_max=1e300)


# ---------------------------------------------------------------- f0 grid

def frame_count(n, window, hop, lead_in):
    length = lead_in + n
    return 0 if length < window else (length - window) // hop + 1


@pytest.mark.parametrize("fs, n, options, window, hop", [
    (44100.0, 803, {}, 1604, 220),        # defaults: ceil(2 fs / 55), fs * 0.005
    (44100.0, 802, {}, 1604, 220),        # one short of the first frame
    (44100.0, 20000, {}, 1604, 220),
    (16000.0, 5000, {"f0_min": 100}, 320, 80),
    (16000.0, 5000, {"f0_min": "70 Hz"}, 458, 80),
    (16000.0, 5000, {"winlen": 500, "timestep": 123}, 500, 123),
    (16000.0, 5000, {"first_frame_at_t0": False, "f0_min": 100}, 320, 80),
    (16000.0, 319, {"first_frame_at_t0": False, "f0_min": 100}, 320, 80),
    (16000.0, 0, {}, 582, 80),
])
def test_f0_frame_count_and_times(fs, n, options, window, hop):
    x = harmonic_tone(200.0, fs, n / fs + 1e-9, **F0_TONE)[:n]
    assert x.size == n
    out = track(x, fs, **options)
    lead = (window - 1) // 2 if options.get("first_frame_at_t0", True) else 0
    count = frame_count(n, window, hop, lead)
    assert out.shape == (count, 3)
    expected_times = (np.arange(count) * hop).astype(np.float32) / np.float32(fs)
    np.testing.assert_array_equal(out[:, 0], expected_times)
    assert set(np.unique(out[:, 2])) <= {0.0, 1.0}
    assert np.all(out[out[:, 2] == 0.0, 1] == 0.0)


@pytest.mark.parametrize("value, lead_in", [
    (False, False), (0, False), ("yes", False), ("TRUE", False),
    (1, True), (1.0, True), (True, True), ("true", True),
])
def test_first_frame_at_t0_texts(value, lead_in):
    fs, n = 16000.0, 4000
    out = track(harmonic_tone(200.0, fs, 0.25, **F0_TONE), fs, f0_min=100, first_frame_at_t0=value)
    assert out.shape[0] == frame_count(n, 320, 80, 159 if lead_in else 0)


# ---------------------------------------------------------------- f0 values

def voiced_f0(out, skip=3):
    body = out[skip:-skip]
    assert body.shape[0] > 0
    assert body[:, 2].mean() > 0.9, "most frames of a steady tone are voiced"
    return body[body[:, 2] == 1.0, 1]


@pytest.mark.parametrize("fs", [16000.0, 44100.0])
@pytest.mark.parametrize("f0, options", [
    # the default window spans two periods of 55 Hz: lower tones ask for a
    # lower f0_min, which lengthens the window
    (60.0, {"f0_min": 40}),
    (65.0, {"f0_min": 40}),
    (82.0, {}), (98.0, {}), (147.0, {}), (220.0, {}), (330.0, {}), (523.0, {}),
    (880.0, {}), (1046.0, {}), (1200.0, {}), (1400.0, {}), (1500.0, {}),
])
def test_f0_of_harmonic_tones(fs, f0, options):
    est = voiced_f0(track(harmonic_tone(f0, fs, 0.6, **F0_TONE), fs, **options))
    np.testing.assert_allclose(est, f0, rtol=0.01)


@pytest.mark.parametrize("fs", [16000.0, 44100.0])
@pytest.mark.parametrize("f0", [110.0, 196.0, 262.0, 440.0])
def test_f0_of_a_synthetic_vowel(fs, f0):
    est = voiced_f0(track(three_formant_vowel(f0, fs), fs, f0_min=70, f0_max=800))
    assert abs(np.median(est) / f0 - 1) < 0.01
    assert np.all(np.abs(est / f0 - 1) < 0.03)  # within the vibrato, no octave jumps


def test_f0_of_silence_is_unvoiced():
    out = track(np.zeros(8000, np.float32), 16000.0)
    assert out.shape[0] > 0
    assert np.all(out[:, 1:] == 0.0)


def test_f0_follows_a_doubling():
    fs = 16000.0
    x = np.concatenate([harmonic_tone(150.0, fs, 0.5, **F0_TONE), harmonic_tone(300.0, fs, 0.5, **F0_TONE)])
    out = track(x, fs, f0_min=80)
    t, f, v = out[:, 0], out[:, 1], out[:, 2] == 1.0
    low = f[v & (t > 0.1) & (t < 0.4)]
    high = f[v & (t > 0.6) & (t < 0.9)]
    assert abs(np.median(high) / np.median(low) - 2.0) < 0.02


def test_f0_float64_equals_float32_copy():
    x = three_formant_vowel(180.0, 16000.0, seconds=0.4).astype(np.float64) * (1 + 1e-9)
    np.testing.assert_array_equal(track(x, 16000.0), track(x.astype(np.float32), 16000.0))


@pytest.mark.parametrize("exponent", [40, 80, 126])
def test_f0_of_a_loud_signal_is_that_of_its_unit_scale_copy(exponent):
    # Far beyond the audio range the analysis's single-precision energies would overflow:
    # the track is the unit-scale one (a loud tone stays voiced at its f0).
    x = three_formant_vowel(180.0, 16000.0, seconds=0.4)
    assert np.abs(x).max() == 0.5
    loud = track(x * np.float32(2.0 ** exponent), 16000.0)
    np.testing.assert_array_equal(loud, track(x, 16000.0))
    assert abs(np.median(voiced_f0(loud)) / 180.0 - 1) < 0.01
