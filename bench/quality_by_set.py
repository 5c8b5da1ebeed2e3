"""Per voice set and case, the RPA50 of every tool from a `bench_quality.py --per-voice` log.

Usage: python bench/quality_by_set.py LOG [--summary NAME]

Prints, for the choosing and the held-out voices, one row per pitch case and rate with each
tool's mean RPA50 over the set's voices.  `--summary NAME` prints instead one line for a
variant of ours: the `esp`-off RPA50 per pitch case and rate over both sets, the `esp`-off
mean over the pitch cases on the choosing set, the held-out set and both, the defaults' mean,
the stretches' mean and the `esp`-off lost voicing (the columns of the variant tables in
bench/results/sync_window_by_psf.md).
"""
import argparse
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_quality import CHOOSE  # noqa: E402

ROW = re.compile(r"\s+(\S+) p(\d+)\s+(\d+) (ours esp off|ours|signalsmith|rubberband)\s+(psf|stretch) (\S+)"
                 r" rpa (\S+) lost (\S+)")
TOOLS = ["ours esp off", "ours", "signalsmith", "rubberband"]


def read(path):
    """(set, tool, kind, value, fs) -> [(rpa, lost)] over the voices."""
    chosen = {f"{lang}+{variant}" for lang, variant, _ in CHOOSE}
    cells = collections.defaultdict(list)
    with open(path) as f:
        for line in f:
            m = ROW.match(line)
            if m:
                voice, _, fs, tool, kind, value, rpa, lost = m.groups()
                voice_set = "choose" if voice in chosen else "held"
                cells[(voice_set, tool, kind, value, fs)].append((float(rpa), float(lost)))
    return cells


def mean(cells, keys, i=0):
    rows = [sum(v[i] for v in cells[k]) / len(cells[k]) for k in keys if cells.get(k)]
    return sum(rows) / len(rows) if rows else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("log")
    ap.add_argument("--summary", metavar="NAME")
    args = ap.parse_args()
    cells = read(args.log)
    rates = sorted({k[4] for k in cells}, key=float)
    factors = sorted({k[3] for k in cells if k[2] == "psf"}, key=float)
    stretches = sorted({k[3] for k in cells if k[2] == "stretch"}, key=float)
    sets = ["choose", "held"]
    if args.summary:
        off = [mean(cells, [(s, "ours esp off", "psf", p, fs) for s in sets]) for p in factors for fs in rates]
        per_set = [mean(cells, [(s, "ours esp off", "psf", p, fs) for p in factors for fs in rates]) for s in sets]
        on = mean(cells, [(s, "ours", "psf", p, fs) for s in sets for p in factors for fs in rates])
        st = mean(cells, [(s, "ours", "stretch", v, fs) for s in sets for v in stretches for fs in rates])
        lost = mean(cells, [(s, "ours esp off", "psf", p, fs) for s in sets for p in factors for fs in rates], 1)
        print(f"{args.summary:<44} " + " ".join(f"{c:.3f}" for c in off)
              + f"  {per_set[0]:.4f} {per_set[1]:.4f} {sum(per_set) / 2:.4f}  {on:.4f} {st:.4f} {lost:.4f}")
        return
    tools = [t for t in TOOLS if any(k[1] == t for k in cells)]
    for s in sets:
        print(f"{s:<6} {'psf':>5} {'fs':>6} " + " ".join(f"{t:>12}" for t in tools))
        for p in factors:
            for fs in rates:
                print(f"{'':<6} {float(p):5.3f} {fs:>6} "
                      + " ".join(f"{mean(cells, [(s, t, 'psf', p, fs)]):12.4f}" for t in tools))


if __name__ == "__main__":
    main()
