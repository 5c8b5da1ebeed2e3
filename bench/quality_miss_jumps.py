"""How the synchronisation's lag jumps relate to import_transform's pitch misses at one pitch factor.

Usage: python bench/quality_miss_jumps.py [--psf 1.189207] [--fs 16000,44100] [--jobs 2]
                                          [--set name=value ...] [--list]

Needs a module built with bench/patches/sync_trace.diff applied (git apply; the patch
prints every frame's synchronisation lag, and the two windows' normalised correlation at
it, to stderr when LURVANTO_SYNC_TRACE is set; never commit it into the engine).  Same
voices, inputs and measure as bench/bench_quality.py, `esp` off, ours only.

At a raised pitch f the continuing lag grows by hop (1 - 1/f) per frame (the frame reads
the input f times faster than it advances); a "jump" is a frame whose lag departs from
that by more than 0.3 periods of the output (the input's f0 times f from Praat's track).
Printed per voice: the misses (beyond 50 cents), the frames and misses within 15 ms of a
jump of 1.5 periods or more, the jumps by their size in periods, and the 90th percentile
of |lag|.  Then, over all voices:
  * misses of 300 cents or more whose output f0 lies within 0.1 octave of fs / |J| for a
    jump J of a frame within 30 ms (the output repeats a stretch of J samples there, a
    periodicity of its own), those where that jump spans 1.5 periods or more (where it
    spans one, the output f0 is right and the input's track is what misses), and the same
    count for 2, 1.5, 0.75 and 0.5 times the output f0 as the chance level;
  * misses under 300 cents that come within 50 cents when the input's f0 is read at
    t + f lag / fs (where the frame's inner window reads the input) instead of t, and the
    hits that miss when read there: whether the lag's time offset explains them;
  * how far the jumps within 15 ms of a small miss (under 300 cents) and of a hit lie
    off a whole number of periods, and, from the trace's correlation, that residual by
    how well the two windows match at the chosen lag.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_quality as bq  # noqa: E402

CHANCE = (2.0, 1.5, 0.75, 0.5)

RUN = """
import sys, numpy as np, lurvanto
x = np.load(sys.argv[1])
r = lurvanto.import_transform(x, float(sys.argv[2]), {}, psf=float(sys.argv[3]), esp=False, output_f0=True,
                              **eval(sys.argv[4]))
np.save(sys.argv[5], np.asarray(r[0]))
np.save(sys.argv[6], np.asarray(r[2]).reshape(-1, 3))
"""


def traced(x, fs, psf, options, folder):
    """(output, frame output times, lags, the lags' correlations) from a run with the trace on (a
    subprocess: stderr)."""
    paths = [os.path.join(folder, n) for n in ("x.npy", "y.npy", "f0.npy")]
    np.save(paths[0], x)
    res = subprocess.run([sys.executable, "-c", RUN, paths[0], str(fs), repr(psf), repr(options), paths[1], paths[2]],
                         env=dict(os.environ, LURVANTO_SYNC_TRACE="1"), capture_output=True, text=True, check=True)
    lines = [line.split()[1:] for line in res.stderr.splitlines() if line.startswith("sync ")]
    if not lines:
        sys.exit("no synchronisation trace: build the module with bench/patches/sync_trace.diff applied")
    track = np.load(paths[2])
    if len(lines) != len(track):
        sys.exit(f"{len(lines)} traced frames against {len(track)} track rows")
    lags = np.array([np.nan if v[0] == "first" else float(v[0]) for v in lines])
    rho = np.array([float(v[1]) if len(v) > 1 else np.nan for v in lines])
    return np.load(paths[1]), track[:, 0], lags, rho


def analyse(job):
    voice, fs, psf, options = job
    pm = bq.load("parselmouth")
    with tempfile.TemporaryDirectory() as folder:
        fs0, raw = bq.speak(*voice, folder)
        x = bq.at_rate(raw, fs0, fs)
        y, t_frames, lags, rho = traced(x, fs, psf, options, folder)
    hop = int(fs * 0.005)
    tx, fx = bq.f0_track(pm, x, fs, 60.0, 500.0)
    fx_voiced = np.where(fx > 0, fx, np.nan)
    period = fs / (psf * np.interp(t_frames, tx, fx_voiced))  # output period at each frame (samples)
    step = np.full(len(lags), np.nan)
    step[1:] = np.diff(lags) - hop * (1.0 - 1.0 / psf)
    jump = step / period  # in periods; NaN where unvoiced or after a first frame

    delay = bq.delay_of(y, x, fs, 1.0)
    ty, t_in, index, f_in, fy, keep = bq.output_frames(pm, y, fs, (tx, fx), psf, 1.0, delay)
    both = keep & (f_in > 0) & (fy > 0)
    cents = np.full(len(fy), np.nan)
    cents[both] = 1200.0 * np.log2(fy[both] / (psf * f_in[both]))
    miss = both & (np.abs(np.nan_to_num(cents)) > 50.0)

    big = np.abs(np.nan_to_num(jump)) >= 1.5
    near_big = np.array([np.any(big & (np.abs(t_frames - t) <= 0.015)) for t in ty])
    sizes = np.abs(np.rint(jump[np.isfinite(jump) & (np.abs(jump) > 0.3)]))
    hist = [int(np.sum(sizes == 1)), int(np.sum(sizes == 2)), int(np.sum(sizes == 3)), int(np.sum(sizes >= 4))]

    large = miss & (np.abs(cents) >= 300.0)
    moved = np.abs(np.nan_to_num(step)) > 0.3 * fs / 500.0
    match = {}
    multiple = 0
    listed = []
    for factor in (1.0,) + CHANCE:
        count = 0
        for i in np.flatnonzero(large):
            m = moved & (np.abs(t_frames - ty[i]) <= 0.03)
            hit = np.abs(np.log2(factor * fy[i] * np.abs(step[m]) / fs)) < 0.1
            if hit.any():
                count += 1
                if factor == 1.0 and np.any(np.abs(np.nan_to_num(jump[m][hit])) >= 1.5):
                    multiple += 1
            if factor == 1.0:
                near = step[m]
                best = near[np.argmin(np.abs(np.log2(fy[i] * np.abs(near) / fs)))] if near.size else np.nan
                listed.append((float(t_in[i]), float(psf * f_in[i]), float(fy[i]), float(best),
                               float(best * psf * f_in[i] / fs)))
        match[factor] = count

    k = np.clip(np.searchsorted(t_frames, ty), 0, len(lags) - 1)
    f_read = np.interp(t_in + psf * np.nan_to_num(lags[k]) / fs, tx, fx_voiced)
    ok = both & np.isfinite(f_read)
    moved_cents = np.full(len(fy), np.nan)
    moved_cents[ok] = 1200.0 * np.log2(fy[ok] / (psf * f_read[ok]))
    small = miss & (np.abs(cents) < 300.0)
    # How far each jump falls from a whole number of the input's periods (in periods), taken
    # near small misses and near hits.
    residual = np.abs(jump - np.rint(jump))
    jumped = np.isfinite(jump) & (np.abs(jump) > 0.5)

    def residuals_near(rows):
        out = []
        for i in np.flatnonzero(rows):
            m = jumped & (np.abs(t_frames - ty[i]) <= 0.015)
            out.extend(zip(residual[m].tolist(), rho[m].tolist()))
        return out
    hit = both & ~miss
    return dict(res_small=residuals_near(small), res_hit=residuals_near(hit),
                voice=f"{voice[0]}+{voice[1]}", fs=fs, frames=int(both.sum()), misses=int(miss.sum()),
                near=int((both & near_big).sum()), miss_near=int((miss & near_big).sum()), hist=hist,
                p90=float(np.nanpercentile(np.abs(lags), 90)), large=int(large.sum()), match=match, multiple=multiple, listed=listed,
                small=int(small.sum()), explained=int((small & ok & (np.abs(moved_cents) <= 50.0)).sum()),
                spoiled=int((both & ~miss & ok & (np.abs(moved_cents) > 50.0)).sum()))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--psf", type=float, default=2.0 ** (3.0 / 12.0))
    ap.add_argument("--fs", default="16000,44100")
    ap.add_argument("--set", action="append", default=[], metavar="NAME=VALUE")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--list", action="store_true", help="print the misses of 300 cents or more one by one")
    args = ap.parse_args()
    options = bq.parse_options(args.set)
    rates = [float(f) for f in args.fs.split(",")]
    jobs = [(v, fs, args.psf, options) for fs in rates for v in bq.CHOOSE + bq.HELD]
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(analyse, jobs))

    print(f"psf {args.psf:.4f}, esp off {options or ''}")
    print(f"{'voice':<10} {'fs':>6} {'frames':>6} {'misses':>6} {'near J>=1.5':>11} {'misses there':>12} "
          f"{'J=1':>5} {'2':>4} {'3':>4} {'4+':>4} {'p90 |lag|':>9}")
    for r in rows:
        h = r["hist"]
        print(f"{r['voice']:<10} {r['fs']:6.0f} {r['frames']:6d} {r['misses']:6d} {r['near']:11d} {r['miss_near']:12d} "
              f"{h[0]:5d} {h[1]:4d} {h[2]:4d} {h[3]:4d} {r['p90']:9.0f}")
    total = lambda key: sum(r[key] for r in rows)  # noqa: E731
    hist = np.sum([r["hist"] for r in rows], axis=0)
    print(f"{'all':<10} {'':>6} {total('frames'):6d} {total('misses'):6d} {total('near'):11d} {total('miss_near'):12d} "
          f"{hist[0]:5d} {hist[1]:4d} {hist[2]:4d} {hist[3]:4d}")
    print(f"misses of 300 cents or more: {total('large')}; at a jump's repetition rate: "
          f"{sum(r['match'][1.0] for r in rows)}, of a jump of 1.5 periods or more: {total('multiple')} (chance: "
          + ", ".join(f"{c:g} x f0 {sum(r['match'][c] for r in rows)}" for c in CHANCE) + ")")
    near_small = np.array([p for r in rows for p in r["res_small"]]).reshape(-1, 2)
    near_hit = np.array([p for r in rows for p in r["res_hit"]]).reshape(-1, 2)
    res_small, res_hit = near_small[:, 0], near_hit[:, 0]
    print(f"jumps within 15 ms of a small miss: {len(res_small)}, off a whole number of periods by "
          f"median {np.median(res_small):.3f}, 90th percentile {np.percentile(res_small, 90):.3f} periods; near a hit: "
          f"{len(res_hit)}, median {np.median(res_hit):.3f}, 90th percentile {np.percentile(res_hit, 90):.3f}")
    if np.isfinite(near_hit[:, 1]).any():
        # Whether a jump lands off the period where the two windows match poorly anyway.
        print(f"their normalised correlation at the chosen lag: median {np.nanmedian(near_small[:, 1]):.3f} near small "
              f"misses, {np.nanmedian(near_hit[:, 1]):.3f} near hits; off-period median (count) by correlation:")
        for low, high in ((-1.0, 0.5), (0.5, 0.7), (0.7, 0.85), (0.85, 0.95), (0.95, 1.01)):
            cells = []
            for near in (near_small, near_hit):
                k = (near[:, 1] >= low) & (near[:, 1] < high)
                cells.append(f"{np.median(near[k, 0]):.3f} ({k.sum()})" if k.any() else "- (0)")
            band = f"< {high:.2f}" if low < 0.0 else f"{low:.2f}-{min(high, 1.0):.2f}"
            print(f"  {band:>9}  near small misses {cells[0]:>13}  near hits {cells[1]:>13}")
    if args.list:
        print("misses of 300 cents or more: input time (s), target and output f0 (Hz), the jump within 30 ms "
              "whose rate fs / |J| is nearest the output f0 (samples, Hz, periods of the target)")
        for r in rows:
            for t, target, out, best, periods in r["listed"]:
                print(f"{r['voice']:<10} {r['fs']:6.0f} {t:6.2f} {target:7.1f} {out:7.1f} {best:8.1f} "
                      f"{r['fs'] / abs(best):7.1f} {periods:+6.2f}")
    print(f"misses under 300 cents: {total('small')}; within 50 cents of the input read at t + f lag / fs: "
          f"{total('explained')}; hits that miss when read there: {total('spoiled')}")


if __name__ == "__main__":
    main()
