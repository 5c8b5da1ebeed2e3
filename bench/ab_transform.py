"""Interleaved A/B of import_transform between two builds of the module, same inputs.

Usage: python bench/ab_transform.py [--one-process] OLD_DIR NEW_DIR [rounds] [seconds] [case ...]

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

--one-process loads both builds (and a copy of the old one, the control) into this one
process and alternates single calls of the three round by round (the order flips every
round); the ratios are those of the rounds' calls.  On a loaded machine its control
spreads less than that of separate processes, whose placement and start differ.
"""
import hashlib
import importlib.util
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

CASES = {
    "defaults": ({}, {}),
    "pitch x1.5": ({}, {"psf": 1.5}),
    "pitch x0.75": ({}, {"psf": 0.75}),
    "stretch x1.5": ({"tsfs_ts": [0.0], "tsfs_vs": [0.5]}, {}),
}

CHILD = r"""
import json, sys, time
sys.path.insert(0, sys.argv[1])
sys.path.insert(0, sys.argv[2])
import lurvanto
from ab_transform import case_inputs, output_digest
seconds, calls = float(sys.argv[3]), int(sys.argv[4])
out = {}
for key, fs, x, c, options in case_inputs(json.loads(sys.argv[5]), seconds):
    y = lurvanto.import_transform(x, fs, c, **options)[0]
    best = 1e300
    for _ in range(calls):
        t0 = time.process_time()
        lurvanto.import_transform(x, fs, c, **options)
        best = min(best, time.process_time() - t0)
    out[key] = [best, output_digest(y)]
print(json.dumps(out))
"""


def case_inputs(cases, seconds):
    """Per case: its key, rate, signal (bench_transform.py's, one per rate), curves and options."""
    sys.path.insert(0, HERE)
    import numpy as np

    from bench_transform import voice_like

    signals = {}
    for key, (fs, curves, options) in cases.items():
        if fs not in signals:
            signals[fs] = voice_like(fs, seconds)
        yield key, fs, signals[fs], {k: np.float32(v) for k, v in curves.items()}, options


def output_digest(y):
    import numpy as np

    return hashlib.sha1(np.ascontiguousarray(y).tobytes()).hexdigest()


def run(module_dir, seconds, calls, cases):
    cmd = [sys.executable, "-c", CHILD, module_dir, HERE, str(seconds), str(calls), json.dumps(cases)]
    return json.loads(subprocess.run(cmd, check=True, capture_output=True, text=True).stdout)


def quantile(values, q):
    v = sorted(values)
    return v[min(len(v) - 1, int(q * (len(v) - 1) + 0.5))]


def load_module(directory):
    """The lurvanto extension in `directory`, loaded under its own handle."""
    path = next(os.path.join(directory, f) for f in sorted(os.listdir(directory))
                if f.startswith("lurvanto") and f.endswith(".so"))
    spec = importlib.util.spec_from_file_location("lurvanto", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def one_process(old, new, rounds, seconds, cases):
    """Per case: per-round time ratios new/old and control/old, and whether the outputs agree."""
    with tempfile.TemporaryDirectory() as copy:
        # A second load of the same file would share the first one's handle.
        for f in os.listdir(old):
            if f.startswith("lurvanto") and f.endswith(".so"):
                shutil.copy(os.path.join(old, f), copy)
        modules = {"old": load_module(old), "new": load_module(new), "ctl": load_module(copy)}
        ratios, control, same = {}, {}, {}
        for key, fs, x, c, options in case_inputs(cases, seconds):
            digest = {tag: output_digest(m.import_transform(x, fs, c, **options)[0]) for tag, m in modules.items()}
            same[key] = digest["new"] == digest["old"]
            times = {tag: [] for tag in modules}
            order = ["old", "new", "ctl"]
            for r in range(rounds):
                for tag in (order if r % 2 == 0 else order[::-1]):
                    t0 = time.process_time()
                    modules[tag].import_transform(x, fs, c, **options)
                    times[tag].append(time.process_time() - t0)
            ratios[key] = [n / o for n, o in zip(times["new"], times["old"])]
            control[key] = [n / o for n, o in zip(times["ctl"], times["old"])]
    return ratios, control, same


def separate_processes(old, new, rounds, seconds, cases):
    """Per case: per-round time ratios new/old and control/old, and whether the outputs agree."""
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
    return ratios, control, same


def main():
    args = sys.argv[1:]
    in_one = "--one-process" in args
    args = [a for a in args if a != "--one-process"]
    old, new = os.path.abspath(args[0]), os.path.abspath(args[1])
    rounds = int(args[2]) if len(args) > 2 else 10
    seconds = float(args[3]) if len(args) > 3 else 10.0
    names = args[4:]
    cases = {}
    for fs in (16000.0, 44100.0):
        for name, (curves, options) in CASES.items():
            key = f"{fs:.0f} {name}"
            if not names or key in names:
                cases[key] = (fs, curves, options)
    if in_one:
        ratios, control, same = one_process(old, new, rounds, seconds, cases)
    else:
        ratios, control, same = separate_processes(old, new, rounds, seconds, cases)
    print(f"{'case':<20} {'new/old p25':>11} {'p50':>7} {'ctl p25':>8} {'p50':>7}  outputs")
    for key in cases:
        print(f"{key:<20} {quantile(ratios[key], 0.25):11.3f} {statistics.median(ratios[key]):7.3f} "
              f"{quantile(control[key], 0.25):8.3f} {statistics.median(control[key]):7.3f}  "
              f"{'identical' if same[key] else 'DIFFER'}")


if __name__ == "__main__":
    main()
