"""The pitch ratio the voice demo prints, by the f0 estimator's window length.

    PYTHONPATH=build/py/module python3 bench/demo_f0_window.py [voice.wav ...]

Without arguments it synthesises a few espeak-ng voices (when espeak-ng is installed).
For each file it shifts the pitch by 1.5 with import_transform and prints the demo's
frame-by-frame ratio (examples/voice_demo.py, frame_ratio) of the output's f0 over the
input's, with the estimator's window at 2, 3 and 4 periods of the lowest f0 (70 Hz),
and the number of frames compared.  The closer to 1.5, the truer the demo's reading.
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples"))
sys.path.insert(0, HERE)
import lurvanto  # noqa: E402
import voice_demo  # noqa: E402
from f0_octave_errors import run_on_arguments  # noqa: E402

PERIODS = (2, 3, 4)


def track(x, fs, periods):
    winlen = int(np.ceil(periods * fs / voice_demo.F0_RANGE["f0_min"]))
    t = lurvanto.import_estimation_f0(x, fs, winlen=winlen, **voice_demo.F0_RANGE).reshape(-1, 3)
    return t[:, 0], t[:, 1], t[:, 2] > 0.5


def main(paths):
    print("%-22s" % "file" + "".join("%18s" % ("%d periods" % p) for p in PERIODS))
    for path in paths:
        x, fs = voice_demo.read_wav(path)
        shifted, _, _ = lurvanto.import_transform(x, fs, {}, psf=1.5)
        cells = []
        for p in PERIODS:
            ratio, frames = voice_demo.frame_ratio(track(x, fs, p), track(shifted, fs, p))
            cells.append("%18s" % ("%.4f (%d)" % (ratio, frames)))
        print("%-22s" % os.path.basename(path) + "".join(cells))


if __name__ == "__main__":
    run_on_arguments(main)
