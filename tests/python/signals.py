"""Test signals shared by the Python tests: harmonic tones and synthetic vowels."""
import math

import numpy as np


def harmonic_tone(f0, fs, seconds, n_harm=12, amp=0.3, top=0.45, phase_seed=None):
    """Harmonics k * f0 (k = 1..n_harm) below top * fs with amplitudes amp / k.

    The phases are 0.3 k, or uniform random ones drawn from phase_seed.
    """
    t = np.arange(int(seconds * fs)) / fs
    rng = None if phase_seed is None else np.random.default_rng(phase_seed)
    x = np.zeros_like(t)
    for k in range(1, n_harm + 1):
        if k * f0 < top * fs:
            phase = 0.3 * k if rng is None else rng.uniform(0, 2 * np.pi)
            x += np.sin(2 * np.pi * k * f0 * t + phase) / k
    return (amp * x).astype(np.float32)


def three_formant_vowel(f0, fs, seconds=0.8, vibrato=0.01):
    """A harmonic source through three formant resonances, with slight vibrato."""
    t = np.arange(int(seconds * fs)) / fs
    inst = f0 * (1 + vibrato * np.sin(2 * np.pi * 5 * t))
    phase = 2 * np.pi * np.cumsum(inst) / fs
    formants = [(730.0, 90.0, 1.0), (1090.0, 110.0, 0.6), (2440.0, 170.0, 0.3)]
    x = np.zeros_like(t)
    for k in range(1, int(fs / 2 / (f0 * (1 + vibrato)))):
        gain = sum(a / (1 + ((k * f0 - fc) / bw) ** 2) for fc, bw, a in formants) + 0.01
        x += gain * np.sin(k * phase)
    return (0.5 * x / np.abs(x).max()).astype(np.float32)


def one_formant_vowel(f0, fs, seconds, formant=700.0, bandwidth=100.0):
    """Pulse train through one two-pole resonator: a vowel with a single formant."""
    n = int(seconds * fs)
    src = np.zeros(n)
    period = fs / f0
    src[(np.arange(0, n / period) * period).astype(int)] = 1.0
    r = math.exp(-math.pi * bandwidth / fs)
    a1 = -2 * r * math.cos(2 * math.pi * formant / fs)
    a2 = r * r
    y = np.zeros(n)
    for i in range(n):
        y[i] = src[i] - a1 * (y[i - 1] if i >= 1 else 0.0) - a2 * (y[i - 2] if i >= 2 else 0.0)
    return (0.3 * y / np.max(np.abs(y))).astype(np.float32)
