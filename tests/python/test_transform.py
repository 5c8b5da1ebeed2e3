"""import_transform on synthetic signals, measured with numpy alone."""
import json
import math
import re

import numpy as np
import pytest

import lurvanto
from signals import harmonic_tone, one_formant_vowel, three_formant_vowel

STATS_KEYS = ["ola", "sync_nb", "sync_nb_failed", "ps_nb", "ps_nb_over_max",
              "ts_nb_missed_skipped", "ts_nb_buffer_full"]


# ---------------------------------------------------------------- signals

def harmonic_from_phase(phase, fs, n_harm=12, amp=0.3, top=None):
    """Harmonic signal of an instantaneous phase track (radians of the fundamental)."""
    x = np.zeros_like(phase)
    for k in range(1, n_harm + 1):
        x += np.sin(k * phase + 0.3 * k) / k
    return (amp * x).astype(np.float32)


def vowel_from_phase(phase, inst, fs):
    """Harmonics of an instantaneous phase track through three formants, each harmonic's
    gain that of the formants at its instantaneous frequency: the waveform changes as the
    pitch moves, as a voice's does."""
    formants = [(730.0, 90.0, 1.0), (1090.0, 110.0, 0.6), (2440.0, 170.0, 0.3)]
    x = np.zeros_like(phase)
    for k in range(1, int(0.45 * fs / inst.max())):
        gain = sum(a / (1 + ((k * inst - fc) / bw) ** 2) for fc, bw, a in formants) + 0.01
        x += gain * np.sin(k * phase)
    return (0.5 * x / np.abs(x).max()).astype(np.float32)


# ---------------------------------------------------------------- measures

def peak_frequency(x, fs, lo, hi):
    """Frequency of the strongest spectral peak within [lo, hi], refined by a parabola."""
    x = np.asarray(x, dtype=np.float64)
    n = len(x)
    size = 1 << int(math.ceil(math.log2(n * 8)))
    mag = np.abs(np.fft.rfft(x * np.hanning(n), size))
    freqs = np.arange(len(mag)) * fs / size
    band = (freqs >= lo) & (freqs <= hi)
    k = int(np.argmax(np.where(band, mag, 0.0)))
    a, b, c = np.log(mag[k - 1:k + 2] + 1e-30)
    delta = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + delta) * fs / size


def f0_of(x, fs, lo=50.0, hi=1200.0, n_harm=6):
    """f0 of a harmonic signal: the candidate in [lo, hi] whose first harmonics carry the
    most magnitude, refined by the spectral peak of its strongest harmonic."""
    x = np.asarray(x, dtype=np.float64)
    n = len(x)
    size = 1 << int(math.ceil(math.log2(n * 8)))
    mag = np.abs(np.fft.rfft(x * np.hanning(n), size))
    bins = np.arange(len(mag))
    grid = np.arange(lo, hi, 0.25)
    score = np.zeros_like(grid)
    for k in range(1, n_harm + 1):
        pos = k * grid * size / fs
        score += np.where(pos < len(mag) - 1, np.interp(pos, bins, mag), 0.0)
    f = grid[int(np.argmax(score))]
    ks = [k for k in range(1, n_harm + 1) if k * f < 0.48 * fs]
    k = max(ks, key=lambda k: mag[int(round(k * f * size / fs))])
    return peak_frequency(x, fs, k * f * 0.97, k * f * 1.03) / k


def middle(x, fs, margin=0.25):
    m = int(margin * fs)
    return x[m:len(x) - m]


def band_energy(x, fs, lo, hi):
    spec = np.abs(np.fft.rfft(np.asarray(x, dtype=np.float64))) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / fs)
    return float(np.sum(spec[(freqs >= lo) & (freqs < hi)]))


def band_pass(x, fs, lo, hi):
    spec = np.fft.rfft(np.asarray(x, dtype=np.float64))
    freqs = np.fft.rfftfreq(len(x), 1 / fs)
    spec[(freqs < lo) | (freqs >= hi)] = 0
    return np.fft.irfft(spec, len(x))


def correlation(a, b):
    return float(np.dot(a, b) / math.sqrt(np.dot(a, a) * np.dot(b, b)))


def strongest_harmonic(x, fs, f0, lo, hi):
    """Frequency of the harmonic of f0 with the largest amplitude within [lo, hi]."""
    x = np.asarray(x, dtype=np.float64)
    n = len(x)
    size = 1 << int(math.ceil(math.log2(n * 4)))
    mag = np.abs(np.fft.rfft(x * np.hanning(n), size))
    best, best_f = -1.0, None
    k = 1
    while k * f0 <= hi:
        f = k * f0
        if f >= lo:
            b = int(round(f * size / fs))
            m = mag[max(b - 3, 0):b + 4].max()
            if m > best:
                best, best_f = m, f
        k += 1
    return best_f


def transform(x, fs, curves=None, **options):
    out, stats, track = lurvanto.import_transform(x, fs, {} if curves is None else curves, **options)
    return out, json.loads(stats), track


# ---------------------------------------------------------------- identity

@pytest.mark.parametrize("fs", [16000.0, 44100.0])
def test_identity_same_length_aligned_constant_gain(fs):
    rng = np.random.default_rng(1)
    x = harmonic_tone(140.0, fs, 1.5) + (0.02 * rng.standard_normal(int(1.5 * fs))).astype(np.float32)
    y, stats, track = transform(x, fs)
    assert y.dtype == np.float32 and y.shape == x.shape
    assert track.size == 0
    # Cross-correlation peak at lag 0.
    n = len(x)
    size = 1 << int(math.ceil(math.log2(2 * n)))
    xc = np.fft.irfft(np.fft.rfft(y, size) * np.conj(np.fft.rfft(x, size)), size)
    lag = int(np.argmax(xc))
    assert lag == 0 or lag == size  # the peak is at lag 0
    # One gain for the whole signal: block gains agree, and the residual is small.
    core = slice(int(0.05 * fs), n - int(0.05 * fs))
    g = float(np.dot(y[core], x[core]) / np.dot(x[core], x[core]))
    assert 0.9 < g < 1.1
    resid = y[core] - g * x[core]
    assert np.sqrt(np.mean(resid ** 2)) < 0.03 * np.sqrt(np.mean(x[core] ** 2))
    blocks = np.array_split(np.arange(core.start, core.stop), 10)
    gains = [np.dot(y[b], x[b]) / np.dot(x[b], x[b]) for b in blocks]
    assert max(gains) - min(gains) < 0.02
    assert stats["ps_nb"] == 0 and stats["ola"]["nb_output_buffer_overflows"] == 0


# ---------------------------------------------------------------- pitch

@pytest.mark.parametrize("fs", [16000.0, 44100.0])
@pytest.mark.parametrize("psf", [0.5, 0.75, 1.5, 2.0])
def test_pitch_factor_moves_f0(fs, psf):
    x = harmonic_tone(150.0, fs, 1.5)
    y, stats, _ = transform(x, fs, psf=psf)
    assert len(y) == len(x)
    measured = f0_of(middle(y, fs), fs)
    # With esp on, an envelope fine enough to follow the harmonics would comb the lowered
    # spectrum and move its f0 by up to 2 %.
    assert measured == pytest.approx(150.0 * psf, rel=0.015)
    assert stats["ps_nb"] > 0 and stats["ps_nb_over_max"] == 0


def out_of_tone_db(y, fs, f):
    """Energy outside +-8 Hz of f relative to the energy within, in dB (Hann window)."""
    seg = np.asarray(y, dtype=np.float64)
    spec = np.abs(np.fft.rfft(seg * np.hanning(len(seg)))) ** 2
    freqs = np.fft.rfftfreq(len(seg), 1 / fs)
    tone = np.abs(freqs - f) < 8
    return 10 * math.log10(spec[~tone].sum() / spec[tone].sum())


@pytest.mark.parametrize("fs", [16000.0, 44100.0])
@pytest.mark.parametrize("f", [150.0, 220.0])
def test_changes_are_seamless(fs, f):
    # A pure tone stays a pure tone: frames joined with phase jumps or gaps would spread
    # its energy over the spectrum.  (Without envelope correction, which would otherwise
    # keep the tone's own spectral peak where it was.)
    t = np.arange(int(2.0 * fs)) / fs
    x = (0.5 * np.sin(2 * np.pi * f * t)).astype(np.float32)
    core = slice(int(0.4 * fs), int(1.6 * fs))
    for psf in (0.5, 0.75, 1.5, 2.0):
        y, _, _ = transform(x, fs, psf=psf, esp=False)
        assert out_of_tone_db(y[core], fs, f * psf) < -25.0, psf
    for value in (-0.5, 0.5, 1.0):
        y, _, _ = transform(x, fs, {"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([value])})
        assert out_of_tone_db(y[int(0.4 * fs):len(y) - int(0.4 * fs)], fs, f) < -20.0, value


def _edge_signals():
    vowel = three_formant_vowel(150, 16000.0, 1.2)  # starts at 0, stops at full level
    return {
        "vowel": vowel,
        "vowel_cut_mid_period": vowel[377:-211],
        "tone_cut": harmonic_tone(210, 16000.0, 1.2)[53:-97],
    }


# A signal that starts or stops abruptly is as loud in the first and last quarter
# second of the output as in its middle: no click where the input begins or ends.
@pytest.mark.parametrize("psf", [0.7, 1.5, 2.0, 3.0])
@pytest.mark.parametrize("name", ["vowel", "vowel_cut_mid_period", "tone_cut"])
def test_output_edges_are_as_clean_as_the_middle(name, psf):
    fs = 16000.0
    x = _edge_signals()[name]
    y = lurvanto.import_transform(x, fs, {}, psf=psf, psf_max=3.0)[0]
    q = int(0.25 * fs)
    centre = y[len(y) // 2 - q // 2: len(y) // 2 + q // 2]
    rms = lambda a: float(np.sqrt(np.mean(np.square(a, dtype=np.float64))))
    for part in (y[:q], y[-q:]):
        assert np.abs(part).max() <= 1.1 * np.abs(centre).max()
        assert 0.8 * rms(centre) <= rms(part) <= 1.1 * rms(centre)


def test_psf_max_limits_the_factor():
    fs = 16000.0
    x = harmonic_tone(150.0, fs, 1.5)
    y, stats, _ = transform(x, fs, psf=2.0, psf_max=1.5)
    assert f0_of(middle(y, fs), fs) == pytest.approx(225.0, rel=0.015)
    assert stats["ps_nb_over_max"] == stats["ps_nb"] > 0


def test_chirp_track_shifted_at_the_same_times():
    fs = 16000.0
    seconds = 2.0
    t = np.arange(int(seconds * fs)) / fs
    f_start, f_end = 120.0, 240.0
    inst = f_start + (f_end - f_start) * t / seconds
    phase = 2 * np.pi * np.cumsum(inst) / fs
    x = harmonic_from_phase(phase, fs)
    y, _, _ = transform(x, fs, psf=1.5)
    assert len(y) == len(x)
    win = int(0.1 * fs)
    for centre in np.arange(0.3, 1.75, 0.2):
        c = int(centre * fs)
        seg = slice(c - win // 2, c + win // 2)
        expected = 1.5 * (f_start + (f_end - f_start) * centre / seconds)
        assert f0_of(y[seg], fs, 100.0, 600.0) == pytest.approx(expected, rel=0.03)


@pytest.mark.parametrize("fs", [16000.0, 44100.0])
@pytest.mark.parametrize("psf", [1.5, 2.0])
@pytest.mark.parametrize("esp", [False, True])
def test_raised_pitch_follows_a_fast_vibrato(fs, psf, esp):
    # 6 Hz, +-8 %: the f0 moves up to 50 cents per 10 ms, as on speech's fastest glides,
    # where two frames' periods drift apart across the inner window.
    seconds = 1.2
    t = np.arange(int(seconds * fs)) / fs
    inst = 100.0 * (1.0 + 0.08 * np.sin(2 * np.pi * 6.0 * t))
    x = vowel_from_phase(2 * np.pi * np.cumsum(inst) / fs, inst, fs)
    y, _, _ = transform(x, fs, psf=psf, esp=esp)
    track = np.asarray(lurvanto.import_estimation_f0(y, fs)).reshape(-1, 3)
    times, f0s = track[:, 0], track[:, 1]
    keep = (times > 0.15) & (times < seconds - 0.15)
    assert np.all(f0s[keep] > 0)
    cents = 1200.0 * np.abs(np.log2(f0s[keep] / (psf * np.interp(times[keep], t, inst))))
    assert np.mean(cents <= 50.0) >= 0.97
    assert np.median(cents) < 17.0


# ---------------------------------------------------------------- formants

def test_envelope_correction_keeps_the_formant():
    fs = 16000.0
    x = one_formant_vowel(120.0, fs, 1.5, formant=700.0)
    core_in = middle(x, fs)
    assert abs(strongest_harmonic(core_in, fs, 120.0, 300, 2500) - 700.0) < 100
    kept, _, _ = transform(x, fs, psf=1.5)
    moved, _, _ = transform(x, fs, psf=1.5, esp=False)
    f0_out = f0_of(middle(kept, fs), fs, 100, 400)
    assert f0_out == pytest.approx(180.0, rel=0.015)
    assert abs(strongest_harmonic(middle(kept, fs), fs, f0_out, 300, 2500) - 700.0) < 120
    assert abs(strongest_harmonic(middle(moved, fs), fs, f0_out, 300, 2500) - 1050.0) < 120


@pytest.mark.parametrize("esf", [0.7, 1.4])
def test_esf_moves_the_formant(esf):
    fs = 16000.0
    x = one_formant_vowel(100.0, fs, 1.5, formant=700.0)
    y, _, _ = transform(x, fs, esf=esf)
    assert f0_of(middle(y, fs), fs, 60, 300, n_harm=15) == pytest.approx(100.0, rel=0.015)
    # The output envelope at frequency v is the input's at v * esf.
    assert abs(strongest_harmonic(middle(y, fs), fs, 100.0, 300, 2500) - 700.0 / esf) < 110


# ---------------------------------------------------------------- target f0 and autotune

def short_frame_f0s(y, fs, lo, hi, start=0.3, stop=None, frame=0.06, step=0.04):
    stop = len(y) / fs - 0.3 if stop is None else stop
    out = []
    t = start
    while t + frame <= stop:
        a = int(t * fs)
        out.append(f0_of(y[a:a + int(frame * fs)], fs, lo, hi))
        t += step
    return np.array(out)


def test_set_f0_flattens_vibrato():
    fs = 16000.0
    t = np.arange(int(2.0 * fs)) / fs
    inst = 200.0 + 12.0 * np.sin(2 * np.pi * 5.0 * t)
    x = harmonic_from_phase(2 * np.pi * np.cumsum(inst) / fs, fs)
    before = short_frame_f0s(x, fs, 120, 400)
    assert before.max() - before.min() > 15.0
    y, _, _ = transform(x, fs, set_f0=220.0)
    after = short_frame_f0s(y, fs, 120, 400)
    assert np.all(np.abs(after - 220.0) < 0.02 * 220.0)


@pytest.mark.parametrize("options,expected", [
    (dict(psf_autotune_amount_coef=1.0, psf_autotune_snapping_scale="chromatic"), 440.0),
    (dict(psf_autotune_amount_coef=0.5, psf_autotune_snapping_scale="chromatic"), math.sqrt(430.0 * 440.0)),
    (dict(psf_autotune_amount_coef=0.0, psf_autotune_snapping_scale="chromatic"), 430.0),
    (dict(psf_autotune_amount_coef=1.0, psf_autotune_snapping_scale="chromatic",
          psf_autotune_snapping_A4=432.0), 432.0),
    (dict(psf_autotune_amount_coef=1.0, psf_autotune_snapping_key="A",
          psf_autotune_snapping_scale="chord_minor"), 440.0),
    (dict(psf_autotune_amount_coef=1.0, psf_autotune_snapping_key="C",
          psf_autotune_snapping_scale="chord_major"), 391.995),
    # With a target f0 the target is snapped: 230 Hz to A#3, 200 Hz to G3.
    (dict(set_f0=230.0, psf_autotune_amount_coef=1.0, psf_autotune_snapping_scale="chromatic"), 233.082),
    (dict(set_f0=230.0, psf_autotune_amount_coef=0.5, psf_autotune_snapping_scale="chromatic"),
     math.sqrt(230.0 * 233.082)),
    (dict(set_f0=200.0, psf_autotune_amount_coef=1.0, psf_autotune_snapping_key="C",
          psf_autotune_snapping_scale="chord_major"), 195.998),
])
def test_autotune_snaps_to_the_scale(options, expected):
    fs = 16000.0
    x = harmonic_tone(430.0, fs, 1.5, n_harm=6)
    y, _, _ = transform(x, fs, psf_autotune_enable=True, **options)
    assert f0_of(middle(y, fs), fs, 150, 800) == pytest.approx(expected, rel=0.004)


# ---------------------------------------------------------------- time

def warp_integral(times, values, T, steps=200001):
    """Output duration at input time T: rate 1/s linear between knots, numerically."""
    def s(v):
        return np.where(v > 0, 1 + v, 1 / (1 - np.minimum(v, 0)))
    t = np.linspace(0.0, T, steps)
    rate = np.interp(t, times, 1.0 / s(np.asarray(values, dtype=np.float64)))
    return float(np.trapezoid(1.0 / rate, t)) if hasattr(np, "trapezoid") else float(np.trapz(1.0 / rate, t))


@pytest.mark.parametrize("fs", [16000.0, 44100.0])
@pytest.mark.parametrize("value", [-0.5, 0.5, 1.0, -1.0])
def test_constant_stretch_length_and_pitch(fs, value):
    x = harmonic_tone(150.0, fs, 1.2)
    curves = {"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([value])}
    y, stats, _ = transform(x, fs, curves)
    factor = 1 + value if value > 0 else 1 / (1 - value)
    assert abs(len(y) - len(x) / fs * factor * fs) <= 1.0
    assert f0_of(middle(y, fs), fs) == pytest.approx(150.0, rel=0.015)
    assert stats["ola"]["nb_output_buffer_overflows"] == 0


# Outputs shorter than one hop: the frames release the window's latency before the
# output, which came out empty while only the output was counted.
@pytest.mark.parametrize("fs, n, value", [(44100.0, 20, 0.5), (16000.0, 20, 0.5), (44100.0, 20, -0.5),
                                          (1092676.0, 441, 0.5), (1092676.0, 441, -0.5)])
def test_stretch_of_an_input_shorter_than_a_hop(fs, n, value):
    t = np.arange(n) / fs
    x = (0.3 * np.sin(2 * np.pi * 150 * t) + 0.2 * np.sin(2 * np.pi * 450 * t)).astype(np.float32)
    curves = {"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([value])}
    y, _, _ = transform(x, fs, curves)
    factor = 1 + value if value > 0 else 1 / (1 - value)
    assert abs(len(y) - n * factor) <= 1.0
    assert np.all(np.isfinite(y))
    assert np.sqrt(np.mean(np.square(y))) > 0.5 * np.sqrt(np.mean(np.square(x)))


def test_stretch_ramp_length_follows_the_integral():
    fs = 16000.0
    x = harmonic_tone(150.0, fs, 1.5)
    times, values = [0.0, 1.5], [0.0, 1.0]
    curves = {"tsfs_ts": np.float32(times), "tsfs_vs": np.float32(values)}
    y, _, _ = transform(x, fs, curves)
    assert abs(len(y) - warp_integral(times, values, len(x) / fs) * fs) <= 2.0
    assert f0_of(y[int(0.3 * fs):-int(0.3 * fs)], fs) == pytest.approx(150.0, rel=0.015)


@pytest.mark.parametrize("pbf", [0.5, 2.0])
def test_playback_speed_length_and_pitch(pbf):
    fs = 16000.0
    x = harmonic_tone(150.0, fs, 1.5)
    y, _, _ = transform(x, fs, pbf=pbf)
    assert len(y) == math.ceil(len(x) / pbf)
    assert f0_of(middle(y, fs, 0.2), fs) == pytest.approx(150.0, rel=0.015)


# ---------------------------------------------------------------- spectral options

def test_equaliser_restores_band_levels():
    # Harmonics of equal amplitude up to 3.8 kHz, nothing above: raised by 1.5 without
    # envelope correction they reach into the band above 4 kHz, where the input had no
    # level.  The equaliser brings that band back down and keeps the lower band's level.
    fs = 16000.0
    t = np.arange(int(1.5 * fs)) / fs
    x = sum(np.sin(2 * np.pi * k * 200.0 * t + 0.7 * k) for k in range(1, 20)).astype(np.float32) * 0.05
    with_eq, _, _ = transform(x, fs, psf=1.5, esp=False)
    without, _, _ = transform(x, fs, psf=1.5, esp=False, eq=False)
    high_eq = band_energy(middle(with_eq, fs), fs, 4300, 8000)
    high_no = band_energy(middle(without, fs), fs, 4300, 8000)
    assert high_eq < 0.3 * high_no
    low_in = band_energy(middle(x, fs), fs, 0, 3800)
    low_eq = band_energy(middle(with_eq, fs), fs, 0, 3800)
    assert abs(10 * math.log10(low_eq / low_in)) < 2.0


def test_lowered_pitch_rolls_off_the_top():
    fs = 16000.0
    rng = np.random.default_rng(3)
    x = (harmonic_tone(150.0, fs, 1.5, n_harm=50) + 0.05 * rng.standard_normal(int(1.5 * fs))).astype(np.float32)
    flat, _, _ = transform(x, fs, psf=0.6, ps_lowpass_slope=0.0)
    default, _, _ = transform(x, fs, psf=0.6)
    steep, _, _ = transform(x, fs, psf=0.6, ps_lowpass_slope=-0.2)
    top = [band_energy(y, fs, 5500, 8000) for y in (flat, default, steep)]
    assert top[0] > 3 * top[1] > 3 * top[2]
    low = [band_energy(y, fs, 0, 3000) for y in (flat, default, steep)]
    assert max(low) < 1.2 * min(low)


@pytest.mark.parametrize("psf,top", [(1.25, 7500.0), (1.5, 7000.0), (2.0, 6000.0)])
def test_raised_pitch_does_not_alias(psf, top):
    # A tone that the factor moves beyond half the sample rate is removed before the
    # resampling instead of folding back to fs - psf * top.
    fs = 16000.0
    t = np.arange(int(1.5 * fs)) / fs
    x = (0.2 * np.sin(2 * np.pi * 1000.0 * t) + 0.2 * np.sin(2 * np.pi * top * t)).astype(np.float32)
    y, _, _ = transform(x, fs, psf=psf, esp=False, eq=False)
    m = middle(y, fs)
    spec = np.abs(np.fft.rfft(m.astype(np.float64))) ** 2
    freqs = np.fft.rfftfreq(len(m), 1 / fs)
    def density(centre):
        return spec[(freqs >= centre - 30) & (freqs < centre + 30)].mean()
    assert 10 * np.log10(density(fs - psf * top) / density(1000.0 * psf)) < -40.0


@pytest.mark.parametrize("curves,psf,limited", [
    ({}, 0.5, True),
    ({}, 0.8, True),
    ({"psfs_ts": np.float32([0.0]), "psfs_vs": np.float32([0.6])}, 0.6, True),
    ({}, 1.0, False),
], ids=["psf_0.5", "psf_0.8", "curve_0.6", "psf_1"])
def test_lowered_pitch_limits_the_top_band_to_the_level_below(curves, psf, limited):
    # A strong tone in the top 2 % of the band over weak noise.  Before a lowered pitch the
    # spectrum above 0.5 fs - 2 w (w = 1 % of fs) is limited to the mean magnitude of the
    # band below it, so the moved tone comes out near the noise level; at psf 1 it stays.
    fs = 16000.0
    n = int(1.5 * fs)
    t = np.arange(n) / fs
    noise = 0.02 * np.random.default_rng(5).standard_normal(n)
    x = (noise + 0.3 * np.sin(2 * np.pi * 7850.0 * t)).astype(np.float32)
    options = {} if curves else dict(psf=psf)
    y, _, _ = transform(x, fs, curves, esp=False, eq=False, **options)
    m = middle(y, fs)
    tone = 7850.0 * psf
    spec = np.abs(np.fft.rfft(m.astype(np.float64))) ** 2
    freqs = np.fft.rfftfreq(len(m), 1 / fs)
    def density(lo, hi):
        return spec[(freqs >= lo) & (freqs < hi)].mean()
    ratio_db = 10 * np.log10(density(tone - 30, tone + 30) / density(0.8 * tone, 0.95 * tone))
    if limited:
        assert ratio_db < 6.0
    else:
        assert ratio_db > 30.0


def test_phase_randomisation_touches_only_the_top_band():
    fs = 16000.0
    x = harmonic_tone(150.0, fs, 1.5, n_harm=60)
    plain, _, _ = transform(x, fs, psf=1.5)
    rand, _, _ = transform(x, fs, psf=1.5, phase_rand_std=1.0)
    a, b = middle(plain, fs), middle(rand, fs)
    # Below the transition the waveform stays (up to the small lag changes the altered
    # reference brings), above it the phases no longer follow the original.
    assert correlation(band_pass(a, fs, 0, 2500), band_pass(b, fs, 0, 2500)) > 0.9
    assert correlation(band_pass(a, fs, 6000, 7000), band_pass(b, fs, 6000, 7000)) < 0.5
    for lo, hi in ((0, 1000), (1000, 2500)):
        assert abs(10 * math.log10(band_energy(b, fs, lo, hi) / band_energy(a, fs, lo, hi))) < 0.5
    again, _, _ = transform(x, fs, psf=1.5, phase_rand_std=1.0)
    assert np.array_equal(rand, again)


def soft_clip_curve(x, knee, ceiling=0.9921875):
    d = ceiling - knee
    t = np.clip((np.abs(x) - knee) / d, 0.0, 3.0)
    bent = knee + d * (1 - (1 - t / 3) ** 3)
    return np.where(np.abs(x) > knee, np.sign(x) * bent, x)


def test_clipper_follows_its_knee_curve():
    fs = 16000.0
    x = (5.0 * harmonic_tone(150.0, fs, 1.0)).astype(np.float32)
    plain, _, _ = transform(x, fs)
    clipped, _, _ = transform(x, fs, clipper_knee=0.5)
    assert np.max(np.abs(plain)) > 1.5
    assert np.max(np.abs(clipped)) <= 0.9921875
    small = np.abs(plain) <= 0.5
    assert np.array_equal(clipped[small], plain[small])
    assert np.allclose(clipped, soft_clip_curve(plain.astype(np.float64), 0.5), atol=2e-4)
    for off in ("None", 0.0, -0.3):
        y, _, _ = transform(x, fs, clipper_knee=off)
        assert np.array_equal(y, plain)


# ---------------------------------------------------------------- statistics and f0 track

def test_statistics_text_and_invariants():
    fs = 16000.0
    x = harmonic_tone(150.0, fs, 1.0)
    _, text, _ = lurvanto.import_transform(x, fs, {})
    assert text == ('{"ola":{"nb_output_buffer_overflows":0,"nb_imperfect_reconstruction":0},'
                    '"sync_nb":%d,"sync_nb_failed":%d,"ps_nb":0,"ps_nb_over_max":0,'
                    '"ts_nb_missed_skipped":0,"ts_nb_buffer_full":0}'
                    % tuple(json.loads(text)[k] for k in ("sync_nb", "sync_nb_failed")))
    _, text, _ = lurvanto.import_transform(x, fs, {}, psf=3.0)
    assert re.fullmatch(r'\{"ola":\{"nb_output_buffer_overflows":\d+,"nb_imperfect_reconstruction":\d+\},'
                        r'"sync_nb":\d+,"sync_nb_failed":\d+,"ps_nb":\d+,"ps_nb_over_max":\d+,'
                        r'"ts_nb_missed_skipped":0,"ts_nb_buffer_full":0\}', text)
    stats = json.loads(text)
    assert list(stats) == STATS_KEYS
    frames = (len(x) + 0.2 * fs) / 80
    assert 0 < stats["sync_nb"] <= frames
    assert 0 <= stats["sync_nb_failed"] <= stats["sync_nb"]
    assert 0 < stats["ps_nb_over_max"] <= stats["ps_nb"] <= frames


def test_f0_output_track():
    fs = 16000.0
    x = harmonic_tone(150.0, fs, 1.0)
    _, _, track = transform(x, fs, output_f0=True)
    assert track.dtype == np.float32 and track.size % 3 == 0 and track.size > 0
    times, f0s, voicings = track[0::3], track[1::3], track[2::3]
    assert np.all(np.isin(voicings, [0.0, 1.0]))
    assert np.allclose(np.diff(times), 80 / fs, atol=1e-6)
    assert times[0] == 0.0
    voiced = f0s[(voicings == 1.0) & (times > 0.1) & (times < 0.9)]
    assert len(voiced) > 0.9 * np.sum((times > 0.1) & (times < 0.9))
    assert np.allclose(voiced, 150.0, rtol=0.02)
    _, _, none = transform(x, fs, output_f0=False)
    assert none.size == 0 and none.dtype == np.float32


@pytest.mark.parametrize("curves,options,factor", [
    ({}, {}, 1.0),
    ({"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([1.0])}, {}, 2.0),
    ({"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([-1.0])}, {}, 0.5),
    ({}, dict(pbf=0.5), 2.0),
], ids=["unchanged", "stretch_2", "stretch_half", "playback_half"])
def test_f0_track_times_are_output_times(curves, options, factor):
    # The f0 steps from 150 to 250 Hz at input time 0.5 s: on the output time axis the
    # step lies at factor * 0.5 s, and the frames follow each other by one hop.
    fs = 16000.0
    x = np.concatenate([harmonic_tone(150.0, fs, 0.5), harmonic_tone(250.0, fs, 0.5)])
    _, _, track = transform(x, fs, curves, output_f0=True, **options)
    times, f0s = track[0::3], track[1::3]
    assert np.allclose(np.diff(times), 80 / fs, atol=1e-6)
    step = times[np.argmax(f0s > 200.0)]
    assert step == pytest.approx(0.5 * factor, abs=0.02 * factor + 0.01)
    assert times[-1] == pytest.approx(1.0 * factor, abs=0.1)


def test_repeated_calls_are_bitwise_identical():
    fs = 16000.0
    rng = np.random.default_rng(7)
    x = (harmonic_tone(170.0, fs, 1.0) + 0.05 * rng.standard_normal(16000)).astype(np.float32)
    opts = dict(psf=1.3, phase_rand_std=0.5, psf_autotune_enable=True, clipper_knee=0.2)
    curves = {"tsfs_ts": np.float32([0.0, 1.0]), "tsfs_vs": np.float32([0.3, -0.3])}
    first = lurvanto.import_transform(x, fs, curves, **opts)
    second = lurvanto.import_transform(x, fs, curves, **opts)
    assert isinstance(first, list) and len(first) == 3
    assert np.array_equal(first[0], second[0]) and first[1] == second[1]
    as64 = lurvanto.import_transform(x.astype(np.float64), fs, curves, **opts)
    assert np.array_equal(first[0], as64[0])


# ---------------------------------------------------------------- curves

def test_pitch_curve_and_target_curve():
    fs = 16000.0
    x = harmonic_tone(150.0, fs, 2.0)
    curves = {"psfs_ts": np.float32([0.0, 1.0]), "psfs_vs": np.float32([1.0, 1.5])}
    y, _, _ = transform(x, fs, curves)
    assert f0_of(y[int(0.1 * fs):int(0.3 * fs)], fs) == pytest.approx(150.0 * 1.1, rel=0.03)
    assert f0_of(y[int(1.2 * fs):int(1.8 * fs)], fs) == pytest.approx(225.0, rel=0.015)
    curves = {"set_f0s_ts": np.float32([0.0]), "set_f0s_vs": np.float32([180.0])}
    y, _, _ = transform(x, fs, curves)
    assert f0_of(middle(y, fs), fs) == pytest.approx(180.0, rel=0.015)


# ---------------------------------------------------------------- amplitude range

@pytest.mark.parametrize("options", [{}, {"psf": 1.5}, {"psf": 0.7, "es_order_cst_f0": True, "output_f0": True}])
@pytest.mark.parametrize("exponent", [40, 100, 126])
def test_loud_signal_is_transformed_as_its_unit_scale_copy(exponent, options):
    # Far beyond the audio range the frame energies and power spectra would overflow single
    # precision: the output is the unit-scale output times the same power of two.
    fs = 16000.0
    x = three_formant_vowel(150.0, fs, 0.5)
    assert np.abs(x).max() == 0.5
    y, _, track = transform(x, fs, **options)
    loud_y, _, loud_track = transform(x * np.float32(2.0 ** exponent), fs, **options)
    assert np.all(np.isfinite(loud_y))
    np.testing.assert_array_equal(loud_y, y * np.float32(2.0 ** exponent))
    np.testing.assert_array_equal(loud_track, track)


@pytest.mark.parametrize("amplitude", [1e20, 1e30, 1e37, 1e-30, 1e-40, 1e-44])
@pytest.mark.parametrize("psf", [1.0, 1.5, 0.7])
def test_extreme_amplitudes_give_finite_bounded_output(amplitude, psf):
    fs = 16000.0
    x = (harmonic_tone(140.0, fs, 0.5) * np.float32(amplitude / 0.3)).astype(np.float32)
    assert np.all(np.isfinite(x)) and np.abs(x).max() > 0
    y, _, _ = transform(x, fs, psf=psf)
    assert np.all(np.isfinite(y))
    assert np.abs(y).max() <= 2.0 * np.abs(x).max()


@pytest.mark.parametrize("curves, options", [
    ({}, {"pbf": 1e-2}),
    ({}, {"pbf": 1e-12}),
    ({"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([3.0])}, {}),
])
def test_empty_signal_at_a_slow_rate_synthesizes_nothing(curves, options):
    # The flush of an empty input used to repeat frames into the empty output, as many as
    # the rate slows the input down (1e-12: without end).
    y, stats, _ = transform(np.zeros(0, np.float32), 16000.0, curves, **options)
    assert y.size == 0
    assert stats["ola"]["nb_output_buffer_overflows"] == 0
