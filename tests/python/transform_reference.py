"""A fixed set of transform and f0 calls whose outputs are kept as reference data.

`python tests/python/transform_reference.py` (with the module to take as reference
installed) rewrites tests/python/data/transform_reference.npz.  Only the middle of each
output is kept: the first and last EDGE seconds depend on how the signal's ends are
padded, which is not what the reference guards.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from signals import three_formant_vowel  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "transform_reference.npz")
SECONDS = 0.95
EDGE = 0.35


def signal(fs):
    return three_formant_vowel(140.0, fs, SECONDS, vibrato=0.02)


STRETCH = {"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([0.5])}
PITCH_CURVE = {"psfs_ts": np.float32([0.0, 0.95]), "psfs_vs": np.float32([0.8, 1.3])}

# name: (fs, curves, options)
TRANSFORM_CALLS = {
    "defaults_16k": (16000.0, {}, {}),
    "pitch_up_16k": (16000.0, {}, {"psf": 1.5}),
    "pitch_down_16k": (16000.0, {}, {"psf": 0.75}),
    "pitch_up_44k": (44100.0, {}, {"psf": 1.5}),
    "pitch_curve_22k": (22050.0, PITCH_CURVE, {}),
    "stretch_16k": (16000.0, STRETCH, {}),
    "stretch_pitch_16k": (16000.0, STRETCH, {"psf": 0.8}),
    "autotune_16k": (16000.0, {}, {"psf_autotune_enable": True, "output_f0": True}),
    "target_f0_16k": (16000.0, {}, {"set_f0": 200.0}),
    "envelope_16k": (16000.0, {}, {"psf": 1.3, "esf": 1.15}),
    "no_envelope_follow_16k": (16000.0, {}, {"psf": 1.3, "esp": False}),
    "no_eq_16k": (16000.0, {}, {"psf": 1.5, "eq": False}),
    "phase_random_44k": (44100.0, {}, {"psf": 1.4, "phase_rand_std": 0.5}),
}

F0_CALLS = {
    "f0_16k": (16000.0, {}),
    "f0_44k": (44100.0, {"timestep": 441}),
}


def middle(y, fs):
    edge = int(EDGE * fs)
    return y[edge:len(y) - edge]


def track_middle(track, seconds):
    """Rows (time, f0, voicing) of an f0 track whose time lies EDGE away from both ends."""
    rows = np.asarray(track).reshape(-1, 3)
    keep = (rows[:, 0] >= EDGE) & (rows[:, 0] <= seconds - EDGE)
    return rows[keep]


def run_all(lurvanto):
    """Middles of every call's outputs: the signal, and the f0 track where there is one."""
    out = {}
    for name, (fs, curves, options) in TRANSFORM_CALLS.items():
        y, _stats, track = lurvanto.import_transform(signal(fs), fs, curves, **options)
        out[name] = middle(np.asarray(y), fs)
        if options.get("output_f0"):
            out[name + "_track"] = track_middle(track, SECONDS)
    for name, (fs, options) in F0_CALLS.items():
        out[name] = track_middle(lurvanto.import_estimation_f0(signal(fs), fs, **options), SECONDS)
    return out


if __name__ == "__main__":
    import lurvanto

    np.savez_compressed(DATA, **run_all(lurvanto))
    print(f"wrote {DATA} with {lurvanto.__file__}")
