"""Real-time factor of import_transform: processing time over signal duration.

Usage: python bench/bench_transform.py [seconds]
A factor below 1 means faster than real time; "x real time" is its inverse.
"""
import sys
import time

import numpy as np

import lurvanto


def voice_like(fs, seconds):
    """A vibrato harmonic tone with a little noise: a stand-in for a sung vowel."""
    t = np.arange(int(seconds * fs)) / fs
    f0 = 180.0 + 8.0 * np.sin(2 * np.pi * 5.0 * t)
    phase = 2 * np.pi * np.cumsum(f0) / fs
    x = sum(np.sin(k * phase) / k for k in range(1, 25))
    rng = np.random.default_rng(0)
    return (0.2 * x + 0.01 * rng.standard_normal(len(t))).astype(np.float32)


CONFIGS = [
    ("defaults", {}, {}),
    ("pitch x1.5", {}, {"psf": 1.5}),
    ("stretch x1.5", {"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([0.5])}, {}),
]


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
    print(f"{'fs':>8} {'case':<14} {'audio s':>8} {'cpu s':>8} {'RT factor':>10} {'x real time':>12}")
    for fs in (16000.0, 44100.0):
        x = voice_like(fs, seconds)
        for name, curves, options in CONFIGS:
            lurvanto.import_transform(x[: int(fs)], fs, curves, **options)  # plans built once
            best = float("inf")
            for _ in range(3):
                start = time.perf_counter()
                lurvanto.import_transform(x, fs, curves, **options)
                best = min(best, time.perf_counter() - start)
            factor = best / seconds
            print(f"{fs:8.0f} {name:<14} {seconds:8.1f} {best:8.3f} {factor:10.4f} {1 / factor:12.1f}")


if __name__ == "__main__":
    main()
