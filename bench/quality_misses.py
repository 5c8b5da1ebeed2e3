"""What kind of pitch misses import_transform makes on speech, and where.

Usage: python bench/quality_misses.py [--psf 0.75,1.5,2] [--fs 16000,44100] [--esp on|off]
                                      [--set name=value ...] [--jobs 4]

Same voices, inputs and measure as bench/bench_quality.py (Praat's autocorrelation f0 of
the output against the pitch factor times the input's, 50 cents), ours only, length
unchanged.  Each miss is sorted by its size: an octave or more (at least 600 cents off,
the tracker locking on a subharmonic or a harmonic) or a small deviation (under 300
cents).  Beside them, the input's f0 slope (cents per 10 ms frame, from the input's
track) at the missed frames and at every frame voiced in both: misses on glides show as a
slope well above the overall one.
"""
import argparse
import concurrent.futures
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_quality as bq  # noqa: E402

import lurvanto  # noqa: E402


def misses_of_voice(job):
    """Per pitch factor: (both, misses, octave misses, small misses, slopes at misses, slopes at all)."""
    voice, fs, factors, options = job
    pm = bq.load("parselmouth")
    with tempfile.TemporaryDirectory() as folder:
        fs0, raw = bq.speak(*voice, folder)
    x = bq.at_rate(raw, fs0, fs)
    tx, fx = bq.f0_track(pm, x, fs, 60.0, 500.0)
    cents_in = np.where(fx > 0, 1200.0 * np.log2(np.maximum(fx, 1e-9)), np.nan)
    slope = np.abs(np.gradient(cents_in))
    out = {}
    for psf in factors:
        y = np.asarray(lurvanto.import_transform(x, fs, {}, psf=psf, **options)[0])
        delay = bq.delay_of(y, x, fs, 1.0)
        _, _, index, f_in, fy, keep = bq.output_frames(pm, y, fs, (tx, fx), psf, 1.0, delay)
        both = keep & (f_in > 0) & (fy > 0)
        cents = np.zeros_like(fy)
        cents[both] = 1200.0 * np.abs(np.log2(fy[both] / (psf * f_in[both])))
        miss = both & (cents > 50.0)
        s = slope[index]
        out[psf] = (int(both.sum()), int(miss.sum()), int((miss & (cents >= 600.0)).sum()),
                    int((miss & (cents < 300.0)).sum()), s[miss & np.isfinite(s)], s[both & np.isfinite(s)])
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--psf", default="0.75,1.5,2")
    ap.add_argument("--fs", default="16000,44100")
    ap.add_argument("--esp", default="off", choices=["on", "off"])
    ap.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                    help="an extra option of our import_transform")
    ap.add_argument("--jobs", type=int, default=4, help="voices processed at once")
    args = ap.parse_args()
    options = bq.parse_options(args.set, esp=args.esp == "on")
    factors = [float(p) for p in args.psf.split(",")]
    rates = [float(f) for f in args.fs.split(",")]
    if bq.load("parselmouth") is None:
        sys.exit("praat-parselmouth is needed for the f0 tracks")

    print(f"options {options}; voices {len(bq.CHOOSE + bq.HELD)}")
    print(f"{'psf':>6} {'fs':>6} {'rpa50':>7} {'misses':>7} {'octave':>7} {'small':>6} "
          f"{'slope at misses':>16} {'slope overall':>14}")
    for fs in rates:
        jobs = [(voice, fs, factors, options) for voice in bq.CHOOSE + bq.HELD]
        with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
            results = list(pool.map(misses_of_voice, jobs))
        for psf in factors:
            rows = [r[psf] for r in results]
            both, miss = sum(r[0] for r in rows), sum(r[1] for r in rows)
            octave, small = sum(r[2] for r in rows), sum(r[3] for r in rows)
            at_miss = np.concatenate([r[4] for r in rows])
            overall = np.concatenate([r[5] for r in rows])
            median_miss = f"{np.median(at_miss):.0f}" if at_miss.size else "-"
            print(f"{psf:6.3f} {fs:6.0f} {1.0 - miss / both:7.3f} {miss:7d} {octave:7d} {small:6d} "
                  f"{median_miss:>16} {np.median(overall):14.0f}")


if __name__ == "__main__":
    main()
