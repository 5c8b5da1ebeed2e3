"""Pitch accuracy of import_transform by inner-window length and pitch factor.

Usage: python bench/scan_inner_window.py [--periods 1,1.25,1.5,1.75,2] [--esp on|off] [--jobs 4]

The voices, rates, pitch factors and the measure (RPA50 against Praat's f0, the output
moved by its own delay) are bench_quality.py's; ours only, the length unchanged.  Each
`winlen_inner` is given in periods of the lowest f0 (55 Hz, the default f0_min), as the
configure step derives its default (1.5 periods).  Prints RPA50 per pitch factor and rate
for every length, then the means over the choosing set, the held-out set and both, and
the share of lost voicing.  The configure step knows psf_max but not the psf option
(it is set after the frame geometry), so one length serves every constant pitch factor.
"""
import argparse
import collections
import concurrent.futures
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_quality as bq  # noqa: E402

F0_MIN = 55.0
RATES = (16000, 44100)


def run_voice(job):
    """[(fs, psf, periods, rpa, lost)] of one voice."""
    voice, periods, esp = job
    import lurvanto
    pm = bq.load("parselmouth")
    with tempfile.TemporaryDirectory() as folder:
        fs0, raw = bq.speak(*voice, folder)
    rows = []
    for fs in RATES:
        x = bq.at_rate(raw, fs0, fs)
        ref = bq.f0_track(pm, x, fs, 60.0, 500.0)
        for psf in bq.PITCH_FACTORS:
            for p in periods:
                options = {"esp": esp, "psf": psf, "winlen_inner": int(np.ceil(p * fs / F0_MIN))}
                y = np.asarray(lurvanto.import_transform(x, fs, {}, **options)[0])
                rpa, lost = bq.scores(pm, y, fs, ref, psf, 1.0, bq.delay_of(y, x, fs, 1.0))
                rows.append((fs, psf, p, rpa, lost))
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--periods", default="1,1.25,1.5,1.75,2")
    ap.add_argument("--esp", default="off", choices=["on", "off"])
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    periods = [float(p) for p in args.periods.split(",")]
    if bq.load("parselmouth") is None:
        sys.exit("praat-parselmouth is needed for the reference f0 and could not be installed")

    voices = bq.CHOOSE + bq.HELD
    cells = collections.defaultdict(list)
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
        for voice, rows in zip(voices, pool.map(run_voice, [(v, periods, args.esp == "on") for v in voices])):
            group = "choose" if voice in bq.CHOOSE else "held"
            for fs, psf, p, rpa, lost in rows:
                cells[(fs, psf, p)].append(rpa)
                for key in (group, "all"):
                    cells[(key, p)].append(rpa)
                cells[("lost", p)].append(lost)

    print(f"esp {args.esp}; RPA50 by winlen_inner in periods of {F0_MIN:g} Hz")
    print(f"{'psf':>6} {'fs':>6} " + " ".join(f"{p:>7g}" for p in periods))
    for psf in bq.PITCH_FACTORS:
        for fs in RATES:
            print(f"{psf:6.3f} {fs:6d} " + " ".join(f"{np.nanmean(cells[(fs, psf, p)]):7.3f}" for p in periods))
    for key, label in (("choose", "mean, choosing"), ("held", "mean, held-out"), ("all", "mean, all"),
                       ("lost", "lost voicing")):
        print(f"{label:<13} " + " ".join(f"{np.nanmean(cells[(key, p)]):7.3f}" for p in periods))


if __name__ == "__main__":
    main()
