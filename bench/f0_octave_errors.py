"""Octave errors of import_estimation_f0 on speech, against an autocorrelation reference.

    PYTHONPATH=build/py/module python3 bench/f0_octave_errors.py [voice.wav ...]

Without arguments it synthesises a few espeak-ng voices (when espeak-ng is installed).
For each file it runs the module's f0 estimator (f0 70-800 Hz) and a reference: a
cumulative-mean-normalised difference function with an absolute threshold, which calls
a frame voiced only where the period stands out clearly.  Over the frames both call
voiced it prints the share the module reads an octave or more high (above 1.5 times the
reference) or low (below 2/3), and the median ratio.  An A/B comparison runs this
twice, once per build (PYTHONPATH).
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
import lurvanto  # noqa: E402
from voice_demo import read_wav  # noqa: E402

F0_MIN, F0_MAX = 70.0, 800.0
TEXT = ("The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore, "
        "and the shells she sells are surely seashells.")
VOICES = ["en", "en-us+m3", "de", "fr", "en+f3"]


def reference_f0(x, fs, times, window=0.04, threshold=0.12):
    """Per frame centre: f0 in Hz of the first dip of the normalised difference below the
    threshold (refined parabolically), 0 where there is none or the frame is silent."""
    x = np.asarray(x, np.float64)
    w = int(window * fs)
    lag_min, lag_max = int(fs / F0_MAX), int(fs / F0_MIN) + 1
    out = np.zeros(len(times))
    for i, t in enumerate(times):
        start = int(round(t * fs)) - (w + lag_max) // 2
        seg = np.zeros(w + lag_max)
        lo, hi = max(start, 0), min(start + w + lag_max, len(x))
        if hi > lo:
            seg[lo - start:hi - start] = x[lo:hi]
        if np.sum(seg[:w] ** 2) < 1e-7 * w:
            continue
        d = np.array([np.sum((seg[:w] - seg[lag:lag + w]) ** 2) for lag in range(lag_max + 1)])
        cm = np.ones_like(d)
        cm[1:] = d[1:] * np.arange(1, lag_max + 1) / np.maximum(np.cumsum(d[1:]), 1e-30)
        below = np.nonzero(cm[lag_min:lag_max] < threshold)[0]
        if not len(below):
            continue
        k = lag_min + below[0]
        while k + 1 < lag_max and cm[k + 1] < cm[k]:
            k += 1
        den = cm[k - 1] - 2 * cm[k] + cm[k + 1]
        out[i] = fs / (k + (0.5 * (cm[k - 1] - cm[k + 1]) / den if den > 0 else 0.0))
    return out


def espeak_voices(directory):
    if not shutil.which("espeak-ng"):
        sys.exit("espeak-ng is not installed: name WAV files of speech instead")
    paths = []
    for voice in VOICES:
        path = os.path.join(directory, "espeak_%s.wav" % voice)
        subprocess.run(["espeak-ng", "-v", voice, "-w", path, TEXT], check=True)
        paths.append(path)
    return paths


def main(paths):
    print("%-22s %7s %7s %7s %7s %7s %7s" % ("file", "frames", "voiced", "ref", "high %", "low %", "ratio"))
    for path in paths:
        x, fs = read_wav(path)
        track = lurvanto.import_estimation_f0(x, fs, f0_min=F0_MIN, f0_max=F0_MAX).reshape(-1, 3)
        times, f0, voiced = track[:, 0], track[:, 1], track[:, 2] > 0.5
        ref = reference_f0(x, fs, times)
        both = voiced & (ref > 0)
        r = f0[both] / ref[both]
        print("%-22s %7d %7d %7d %7.1f %7.1f %7.3f" % (os.path.basename(path), len(times), voiced.sum(),
                                                       (ref > 0).sum(), 100 * np.mean(r > 1.5),
                                                       100 * np.mean(r < 2 / 3), np.median(r)))


def run_on_arguments(main):
    """Runs main on the WAV files named on the command line, or else on espeak-ng voices."""
    if len(sys.argv) > 1:
        main(sys.argv[1:])
    else:
        with tempfile.TemporaryDirectory() as tmp:
            main(espeak_voices(tmp))


if __name__ == "__main__":
    run_on_arguments(main)
