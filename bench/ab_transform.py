"""Interleaved A/B of import_transform between two builds of the module, same inputs.

Usage: python bench/ab_transform.py OLD_DIR NEW_DIR [rounds] [seconds] [case ...]

OLD_DIR and NEW_DIR each hold a built `lurvanto` extension (the directory put on
PYTHONPATH).  Every round starts one process per build, in alternating order (old, new,
old, new, ...; the order flips every round), and each process times every case a few
times on the signal of bench_transform.py (CPU seconds of the process, best of its
calls).  A third column times the old build against itself (old, old): the same-code
control, whose ratios show the spread of the machine.

Prints per case the ratios new/old (and old/old) at the 25th percentile and the median
of the per-round ratios (below 1: the new build is faster), and, once per case, whether
both builds gave bit-identical outputs.

Cases are named "<fs> <name>", e.g. "16000 pitch x1.5"; without names every case of
bench_transform.py runs (transform only).
"""
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

CASES = {
    "defaults": ({}, {}),
    "pitch x1.5": ({}, {"psf": 1.5}),
    "pitch x0.75": ({}, {"psf": 0.75}),
    "stretch x1.5": ({"tsfs_ts": [0.0], "tsfs_vs": [0.5]}, {}),
}

CHILD = r"""
import hashlib, json, sys, time
sys.path.insert(0, sys.argv[1])
sys.path.insert(0, sys.argv[2])
import numpy as np
import lurvanto
from bench_transform import voice_like
seconds, calls = float(sys.argv[3]), int(sys.argv[4])
cases = json.loads(sys.argv[5])
out = {}
signals = {}
for key, (fs, curves, options) in cases.items():
    if fs not in signals:
        signals[fs] = voice_like(fs, seconds)
    x = signals[fs]
    c = {k: np.float32(v) for k, v in curves.items()}
    y = lurvanto.import_transform(x, fs, c, **options)[0]
    best = 1e300
    for _ in range(calls):
        t0 = time.process_time()
        lurvanto.import_transform(x, fs, c, **options)
        best = min(best, time.process_time() - t0)
    out[key] = [best, hashlib.sha1(np.ascontiguousarray(y).tobytes()).hexdigest()]
print(json.dumps(out))
"""


def run(module_dir, seconds, calls, cases):
    cmd = [sys.executable, "-c", CHILD, module_dir, HERE, str(seconds), str(calls), json.dumps(cases)]
    return json.loads(subprocess.run(cmd, check=True, capture_output=True, text=True).stdout)


def quantile(values, q):
    v = sorted(values)
    return v[min(len(v) - 1, int(q * (len(v) - 1) + 0.5))]


def main():
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 10.0
    names = sys.argv[5:]
    cases = {}
    for fs in (16000.0, 44100.0):
        for name, (curves, options) in CASES.items():
            key = f"{fs:.0f} {name}"
            if not names or key in names:
                cases[key] = (fs, curves, options)
    ratios = {key: [] for key in cases}
    control = {key: [] for key in cases}
    same = {key: True for key in cases}
    for r in range(rounds):
        order = [("old", old), ("new", new), ("ctl", old)]
        if r % 2:
            order.reverse()
        got = {tag: run(path, seconds, 3, cases) for tag, path in order}
        for key in cases:
            ratios[key].append(got["new"][key][0] / got["old"][key][0])
            control[key].append(got["ctl"][key][0] / got["old"][key][0])
            same[key] = same[key] and got["new"][key][1] == got["old"][key][1]
    print(f"{'case':<20} {'new/old p25':>11} {'p50':>7} {'ctl p25':>8} {'p50':>7}  outputs")
    for key in cases:
        print(f"{key:<20} {quantile(ratios[key], 0.25):11.3f} {statistics.median(ratios[key]):7.3f} "
              f"{quantile(control[key], 0.25):8.3f} {statistics.median(control[key]):7.3f}  "
              f"{'identical' if same[key] else 'DIFFER'}")


if __name__ == "__main__":
    main()
