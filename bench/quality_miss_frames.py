"""Where import_transform's pitch misses fall at one pitch factor, frame by frame, beside the best peer's.

Usage: python bench/quality_miss_frames.py [--psf 1.189207] [--fs 16000,44100] [--esp on|off]
                                           [--set name=value ...] [--jobs 2] [--shifts] [--list]

Same voices, inputs, tracks and measure as bench/bench_quality.py (Praat's autocorrelation
f0, RPA50 within 50 cents of psf x the input's f0), ours and Signalsmith Stretch on the same
input.  Per voice: the frames voiced in the input and in both outputs, ours' and the peer's
misses, how many misses the two share, and ours' misses sorted by kind and by where they
fall in the input's track:
  octave  600 cents or more off; mid 300-600; small under 300 (split by sign: "low" is
          ours below the target);
  onset   within the first 3 frames (30 ms) of a voiced run of the input; "offset" within
          the last 3; "glide" elsewhere with an input slope above 30 cents per frame;
          "steady" the rest;
  quiet   (beside those) an input level under a third of the voice's median voiced level
          over 10 ms; the last column counts all such frames.
The peer's misses are sorted the same way ("p-" columns).  For the small misses on
glides, "late" counts those whose error has the sign of following the input late (below
the target on a rise, above it on a fall).  `--list` prints ours' missed frames one by one.
`--shifts` also prints, per tool, RPA50 with the output's track moved by -30 ... +30 ms
after the energy alignment: a pitch track that runs late or early against the output's
own energy shows as a best shift away from 0.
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

SHIFTS_MS = (-30, -20, -10, 0, 10, 20, 30)


def frames(pm, y, x, fs, fx, tx, psf, shift_s=0.0):
    """(input index, input f0, output f0, keep) of each output frame."""
    delay = bq.delay_of(y, x, fs, 1.0) + shift_s
    _, _, index, f_in, fy, keep = bq.output_frames(pm, y, fs, (tx, fx), psf, 1.0, delay)
    return index, f_in, fy, keep


def cents_off(f_out, f_in, psf):
    return 1200.0 * np.log2(np.maximum(f_out, 1e-9) / (psf * np.maximum(f_in, 1e-9)))


def by_time(index, values, n):
    """Output frames' values placed at their input frame (the last one wins)."""
    out = np.full(n, np.nan)
    out[index] = values
    return out


def analyse(job):
    voice, fs, psf, options, shifts = job
    pm = bq.load("parselmouth")
    ss = bq.load("python_stretch")
    with tempfile.TemporaryDirectory() as folder:
        fs0, raw = bq.speak(*voice, folder)
    x = bq.at_rate(raw, fs0, fs)
    tx, fx = bq.f0_track(pm, x, fs, 60.0, 500.0)
    n = len(fx)
    voiced = fx > 0
    # Position of every input frame within its voiced run.
    since_start = np.zeros(n, int)
    to_end = np.zeros(n, int)
    for i in range(n):
        since_start[i] = since_start[i - 1] + 1 if i and voiced[i - 1] and voiced[i] else 0
    for i in range(n - 1, -1, -1):
        to_end[i] = to_end[i + 1] + 1 if i < n - 1 and voiced[i + 1] and voiced[i] else 0
    # Level of the input around each track frame (10 ms), against the voice's median voiced level.
    half = int(0.005 * fs)
    centre = np.rint(tx * fs).astype(int)
    level = np.array([np.sqrt(np.mean(np.square(x[max(c - half, 0):c + half], dtype=np.float64))) for c in centre])
    quiet = level < np.median(level[voiced]) / 3.0
    cents_in = np.where(voiced, 1200.0 * np.log2(np.maximum(fx, 1e-9)), np.nan)
    slope = np.gradient(cents_in)

    outputs = {"ours": np.asarray(lurvanto.import_transform(x, fs, {}, psf=psf, **options)[0])}
    s = ss.Signalsmith.Stretch()
    s.preset(1, fs)
    s.setTransposeFactor(psf)
    outputs["peer"] = np.asarray(s.process(np.ascontiguousarray(x[None, :])))[0]

    err = {}
    for name, y in outputs.items():
        index, f_in, f_out, keep = frames(pm, y, x, fs, fx, tx, psf)
        both = keep & (f_in > 0) & (f_out > 0)
        e = np.full(len(f_out), np.nan)
        e[both] = cents_off(f_out[both], f_in[both], psf)
        err[name] = by_time(index[both], e[both], n)
    shift_rows = {}
    if shifts:
        for name, y in outputs.items():
            row = []
            for ms in SHIFTS_MS:
                index, f_in, f_out, keep = frames(pm, y, x, fs, fx, tx, psf, ms / 1000.0)
                both = keep & (f_in > 0) & (f_out > 0)
                row.append(float(np.mean(np.abs(cents_off(f_out[both], f_in[both], psf)) <= 50.0)))
            shift_rows[name] = row

    common = np.isfinite(err["ours"]) & np.isfinite(err["peer"])
    ours, peer = err["ours"], err["peer"]
    miss = common & (np.abs(ours) > 50.0)
    peer_miss = common & (np.abs(peer) > 50.0)
    size = np.abs(ours)
    onset = since_start < 3
    offset = (to_end < 3) & ~onset
    glide = ~onset & ~offset & (np.abs(np.nan_to_num(slope)) > 30.0)
    steady = ~onset & ~offset & ~glide
    small = miss & (size < 300.0)
    late = small & glide & (np.sign(ours) == -np.sign(np.nan_to_num(slope)))
    row = {
        "frames": int(common.sum()), "ours": int(miss.sum()), "peer": int(peer_miss.sum()),
        "shared": int((miss & peer_miss).sum()),
        "octave": int((miss & (size >= 600.0)).sum()), "mid": int((miss & (size >= 300.0) & (size < 600.0)).sum()),
        "small low": int((small & (ours < 0)).sum()), "small high": int((small & (ours > 0)).sum()),
        "onset": int((miss & onset).sum()), "offset": int((miss & offset).sum()),
        "glide": int((miss & glide).sum()), "steady": int((miss & steady).sum()),
        "late": int(late.sum()), "quiet": int((miss & quiet).sum()), "peer quiet": int((peer_miss & quiet).sum()),
        "quiet frames": int((common & quiet).sum()),
        "peer onset": int((peer_miss & onset).sum()), "peer offset": int((peer_miss & offset).sum()),
        "peer glide": int((peer_miss & glide).sum()), "peer steady": int((peer_miss & steady).sum()),
        "f0": float(np.median(fx[voiced])),
    }
    # Runs of consecutive missed frames (ours).
    runs, length = [], 0
    for m in miss:
        if m:
            length += 1
        elif length:
            runs.append(length)
            length = 0
    if length:
        runs.append(length)
    row["runs"] = runs
    row["list"] = [(float(tx[i]), float(fx[i]), float(slope[i]), int(since_start[i]), int(to_end[i]),
                    float(ours[i]), float(peer[i])) for i in np.flatnonzero(miss)]
    # Median |error| of ours' small misses and of the peer's error on the same frames.
    row["ours small med"] = float(np.median(size[small])) if small.any() else float("nan")
    row["peer there"] = float(np.median(np.abs(peer[small]))) if small.any() else float("nan")
    return voice, fs, row, shift_rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--psf", type=float, default=2.0 ** (3.0 / 12.0))
    ap.add_argument("--fs", default="16000,44100")
    ap.add_argument("--esp", default="off", choices=["on", "off"])
    ap.add_argument("--set", action="append", default=[], metavar="NAME=VALUE")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--shifts", action="store_true")
    ap.add_argument("--list", action="store_true", help="print ours' missed frames")
    args = ap.parse_args()
    options = bq.parse_options(args.set, esp=args.esp == "on")
    rates = [float(f) for f in args.fs.split(",")]
    voices = bq.CHOOSE + bq.HELD
    jobs = [(v, fs, args.psf, options, args.shifts) for fs in rates for v in voices]
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        results = list(pool.map(analyse, jobs))

    print(f"psf {args.psf:.4f}, options {options}; frames voiced in the input and both outputs")
    cols = {"frames": "frames", "ours": "ours", "peer": "peer", "shared": "shared", "octave": "octave",
            "mid": "mid", "small low": "s.low", "small high": "s.high", "onset": "onset", "offset": "offset",
            "glide": "glide", "steady": "steady", "late": "late", "quiet": "quiet", "peer onset": "p-ons",
            "peer offset": "p-off", "peer glide": "p-gli", "peer steady": "p-ste", "peer quiet": "p-qui",
            "quiet frames": "quiet#"}
    print(f"{'voice':<10} {'fs':>6} {'f0':>5} " + " ".join(f"{short:>6}" for short in cols.values()))
    total = {c: 0 for c in cols}
    for voice, fs, row, _ in results:
        name = f"{voice[0]}+{voice[1]}"
        print(f"{name:<10} {fs:6.0f} {row['f0']:5.0f} " + " ".join(f"{row[c]:6d}" for c in cols))
        for c in cols:
            total[c] += row[c]
    print(f"{'all':<10} {'':>6} {'':>5} " + " ".join(f"{total[c]:6d}" for c in cols))
    runs = np.concatenate([np.asarray(r["runs"], int) for _, _, r, _ in results])
    print(f"ours' miss runs: {len(runs)}; frames in runs of 1: {int(np.sum(runs[runs == 1]))}, "
          f"2-3: {int(np.sum(runs[(runs >= 2) & (runs <= 3)]))}, 4+: {int(np.sum(runs[runs >= 4]))}")
    smalls = [(r["ours small med"], r["peer there"]) for _, _, r, _ in results if np.isfinite(r["ours small med"])]
    print(f"small misses: median |error| ours {np.median([a for a, _ in smalls]):.0f} cents, "
          f"peer on the same frames {np.median([b for _, b in smalls]):.0f} cents (medians of the voices' medians)")
    if args.list:
        print("\nours' missed frames: time (s), input f0 (Hz), its slope (cents/frame), frames since the "
              "voiced run's start and to its end, ours' and the peer's error (cents)")
        for voice, fs, row, _ in results:
            for t, f, sl, a, b, eo, ep in row["list"]:
                print(f"{voice[0] + '+' + voice[1]:<10} {fs:6.0f} {t:6.2f} {f:6.1f} {sl:+6.0f} {a:4d} {b:4d} "
                      f"{eo:+7.0f} {ep:+7.0f}")
    if args.shifts:
        print("\nRPA50 by the track's shift after the energy alignment (ms), mean over voices")
        print(f"{'tool':<6} {'fs':>6} " + " ".join(f"{ms:>6d}" for ms in SHIFTS_MS))
        for fs in rates:
            for name in ("ours", "peer"):
                rows = [s[name] for _, f, _, s in results if f == fs]
                print(f"{name:<6} {fs:6.0f} " + " ".join(f"{v:6.3f}" for v in np.mean(rows, axis=0)))


if __name__ == "__main__":
    main()
