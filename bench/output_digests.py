"""Digests of the full outputs of a set of transform and f0 calls, to show that a change keeps every bit.

Usage: python bench/output_digests.py [MODULE_DIR]

Loads the `lurvanto` extension from MODULE_DIR (the directory holding its .so; without
it, the installed one) and prints one sha1 per call over its output signal, its stats
and its f0 track (or the f0 estimate), then one over all of them.  Two builds keep the
same bits when their last lines agree.  The calls run at 8, 16, 22.05 and 44.1 kHz on
bench_transform.py's speech-like signal (3 s), across pitch factors, envelope scaling,
stretch, target f0, autotune and the options that switch stages off.
"""
import hashlib
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from ab_transform import load_module  # noqa: E402
from bench_transform import voice_like  # noqa: E402

STRETCH = {"tsfs_ts": [0.0], "tsfs_vs": [0.5]}
SHORTEN = {"tsfs_ts": [0.0, 2.0], "tsfs_vs": [-0.3, 0.4]}
PITCH_CURVE = {"psfs_ts": [0.0, 3.0], "psfs_vs": [0.7, 1.6]}

# (curves, options) run at every rate
TRANSFORM_CALLS = [
    ({}, {}),
    ({}, {"psf": 1.5}),
    ({}, {"psf": 0.75}),
    ({}, {"psf": 2.0}),
    ({}, {"psf": 1.19}),
    ({}, {"psf": 0.5, "psf_max": 1.0}),
    ({}, {"psf": 1.3, "esf": 1.15}),
    ({}, {"psf": 0.9, "esf": 0.85}),
    ({}, {"psf": 1.3, "esp": False}),
    ({}, {"psf": 1.5, "eq": False}),
    ({}, {"psf": 1.4, "phase_rand_std": 0.5}),
    ({}, {"psf": 1.2, "es_order_cst_f0": 150.0}),
    ({}, {"set_f0": 200.0, "output_f0": True}),
    ({}, {"psf_autotune_enable": True, "output_f0": True}),
    (STRETCH, {}),
    (STRETCH, {"psf": 0.8}),
    (SHORTEN, {"psf": 1.25}),
    (PITCH_CURVE, {"output_f0": True}),
    ({}, {"psf": 1.5, "clipper_knee": 0.3}),
]
F0_OPTIONS = [{}, {"f0_min": 70.0, "f0_max": 600.0}]
RATES = (8000.0, 16000.0, 22050.0, 44100.0)


def load(directory):
    if directory is None:
        import lurvanto

        return lurvanto
    return load_module(directory)


def digest(*parts):
    h = hashlib.sha1()
    for p in parts:
        h.update(p.encode() if isinstance(p, str) else np.ascontiguousarray(p).tobytes())
    return h.hexdigest()


def main():
    module = load(os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None)
    print(f"lurvanto {module.__file__}")
    total = hashlib.sha1()
    for fs in RATES:
        x = voice_like(fs, 3.0, seed=1)
        for curves, options in TRANSFORM_CALLS:
            c = {k: np.float32(v) for k, v in curves.items()}
            y, stats, track = module.import_transform(x, fs, c, **options)
            d = digest(y, stats, track)
            total.update(d.encode())
            print(f"{fs:7.0f} transform {curves} {options} {d}")
        for options in F0_OPTIONS:
            d = digest(module.import_estimation_f0(x, fs, **options))
            total.update(d.encode())
            print(f"{fs:7.0f} f0 {options} {d}")
    print(f"all {total.hexdigest()}")


if __name__ == "__main__":
    main()
