"""Speed of import_transform and import_estimation_f0 beside reference tools, same input, same run.

Usage: python bench/bench_transform.py [seconds] [repeats]

For every case it prints the median processing time over the repeats (CPU seconds of
the process, so other work on a shared machine counts less than with wall time), the
real-time factor as "x real time" (signal duration over processing time), the reference
tools' times on the same signal, and the ratios reference time / our time (above 1: we
are faster).  The calls of a case alternate round by round (ours, then each reference),
so a slow spell of a shared machine falls on every tool alike, and a ratio is the median
of the rounds' ratios.  The f0 cases are printed a second time in wall-clock seconds (a
tool that runs several threads shows there).

Transform cases, at 16 and 44.1 kHz: defaults, pitch x1.5, pitch x0.75 and a 1.5x
stretch.  References: a phase-vocoder pitch shifter and time stretcher (PyPI
`python-stretch`) and a second one through PyPI `pedalboard` (its `time_stretch`),
both with their defaults, as a new user would call them.

f0 cases, at 16 and 44.1 kHz with a 5 ms hop: the autocorrelation pitch of PyPI
`praat-parselmouth` (`to_pitch` at the same time step, its other defaults) and DIO of
PyPI `pyworld` (same frame period, its defaults).

The reference packages are installed by this script with pip when missing (into the
running venv, or the user site); it never runs in the tests.  A reference that cannot be
installed or run is reported as "-".
Thread counts are pinned to one so that every tool runs on one core.
"""
import importlib
import os
import statistics
import subprocess
import sys
import time

for _var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import numpy as np

import lurvanto

REFERENCES = {
    "python_stretch": "python-stretch",
    "pedalboard": "pedalboard",
    "parselmouth": "praat-parselmouth",
    "pyworld": "pyworld",
}


def load(module):
    """Imports a reference tool, installing its package with pip on first use."""
    try:
        return importlib.import_module(module)
    except ImportError:
        pass
    # Into the running venv, or else the user site, never the interpreter's own.
    in_venv = sys.prefix != getattr(sys, "base_prefix", sys.prefix)
    cmd = [sys.executable, "-m", "pip", "install", "-q"] + ([] if in_venv else ["--user"]) + [REFERENCES[module]]
    try:
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        importlib.invalidate_caches()
        return importlib.import_module(module)
    except Exception:  # noqa: BLE001 - a missing reference only blanks its column
        return None


def voice_like(fs, seconds, seed=0):
    """Speech-like test signal: syllables of a glottal-like harmonic source through three
    moving formants, with pitch glides and vibrato, short noise bursts (fricatives)
    between syllables and short pauses."""
    rng = np.random.default_rng(seed)
    n = int(seconds * fs)
    t = np.arange(n) / fs
    syllable = 0.22
    index = np.floor(t / syllable).astype(int)
    pos = (t % syllable) / syllable
    count = index.max() + 1
    base = rng.uniform(95.0, 230.0, count)
    glide = rng.uniform(-0.25, 0.25, count)
    f0 = base[index] * (1.0 + glide[index] * (pos - 0.5)) * (1.0 + 0.01 * np.sin(2 * np.pi * 5.5 * t))
    vowels = np.array([[730, 1090, 2440], [270, 2290, 3010], [530, 1840, 2480], [570, 840, 2410],
                       [300, 870, 2240], [640, 1190, 2390]], dtype=float)
    formant_index = rng.integers(0, len(vowels), count)
    formants = vowels[formant_index][index]  # (n, 3): held per syllable
    bandwidths = np.array([90.0, 110.0, 170.0])
    phase = 2 * np.pi * np.cumsum(f0) / fs
    voiced = np.zeros(n)
    for k in range(1, int(5000.0 / 95.0) + 1):
        fk = k * f0
        gain = np.zeros(n)
        for j, bw in enumerate(bandwidths):
            gain += (1.0 / (j + 1)) / (1.0 + ((fk - formants[:, j]) / bw) ** 2)
        gain = (gain + 0.02) / k ** 0.5
        gain[fk > 0.45 * fs] = 0.0
        voiced += gain * np.sin(k * phase)
    # Syllable shape: voiced in the middle 70 %, a fricative burst in the first 15 % of
    # every third syllable, silence otherwise; one syllable in seven is a pause.
    shape = np.clip(np.minimum((pos - 0.15) / 0.08, (0.85 - pos) / 0.08), 0.0, 1.0)
    pause = (rng.random(count) < 1.0 / 7.0)[index]
    fricative = ((index % 3) == 0) & (pos < 0.15)
    noise = rng.standard_normal(n)
    noise = noise - np.concatenate(([0.0], noise[:-1])) * 0.9  # tilted towards the top
    x = voiced * shape * ~pause + 0.15 * noise * fricative + 1e-4 * rng.standard_normal(n)
    return (0.5 * x / np.abs(x).max()).astype(np.float32)


def timed(call, clock):
    start = clock()
    call()
    return clock() - start


def transform_cases(fs, x):
    """(name, our call, {reference: call}) for every transform case."""
    stretch_curve = {"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([0.5])}  # 1.5x longer
    ss = load("python_stretch")
    pb = load("pedalboard")
    x2 = np.ascontiguousarray(x[None, :])

    def signalsmith(transpose=1.0, time_factor=1.0):
        if ss is None:
            return None
        def run():
            s = ss.Signalsmith.Stretch()
            s.preset(1, fs)
            s.setTransposeFactor(transpose)
            s.setTimeFactor(time_factor)
            return s.process(x2)
        return run

    def rubber(stretch=1.0, semitones=0.0):
        if pb is None:
            return None
        return lambda: pb.time_stretch(x2, fs, stretch_factor=stretch, pitch_shift_in_semitones=semitones)

    cases = []
    for name, curves, options, factor, time_factor in (
        ("defaults", {}, {}, 1.0, 1.0),
        ("pitch x1.5", {}, {"psf": 1.5}, 1.5, 1.0),
        ("pitch x0.75", {}, {"psf": 0.75}, 0.75, 1.0),
        ("stretch x1.5", stretch_curve, {}, 1.0, 1.5),
    ):
        ours = (lambda c=curves, o=options: lurvanto.import_transform(x, fs, c, **o))
        refs = {
            # The stretcher's time factor is a playback rate: 1 / 1.5 makes the output 1.5x longer.
            "signalsmith": signalsmith(factor, 1.0 / time_factor),
            "rubberband": rubber(1.0 / time_factor, 12.0 * np.log2(factor)),
        }
        cases.append((name, ours, refs))
    return cases


def f0_cases(fs, x, hop_s=0.005):
    pm = load("parselmouth")
    pw = load("pyworld")
    hop = int(round(fs * hop_s))
    x64 = x.astype(np.float64)
    refs = {
        "praat ac": (lambda: pm.Sound(x64, sampling_frequency=fs).to_pitch(time_step=hop / fs)) if pm else None,
        "world dio": (lambda: pw.dio(x64, fs, frame_period=1000.0 * hop / fs)) if pw else None,
    }
    ours = lambda: lurvanto.import_estimation_f0(x, fs, timestep=hop)
    return [(f"f0 hop {1000.0 * hop / fs:.1f} ms", ours, refs)]


def report(fs, seconds, cases, repeats, ref_names, clock=time.process_time):
    for name, ours, refs in cases:
        calls = {"ours": ours}
        for ref in ref_names:
            if refs.get(ref) is None:
                continue
            try:
                refs[ref]()  # also its first-call set-up, before the timed rounds
                calls[ref] = refs[ref]
            except Exception:  # noqa: BLE001
                pass
        ours()  # plans and caches built once
        times = {tool: [] for tool in calls}
        for _ in range(repeats):
            for tool, call in calls.items():
                times[tool].append(timed(call, clock))
        mine = statistics.median(times["ours"])
        cells = [f"{fs:8.0f}", f"{name:<14}", f"{mine:8.3f}", f"{seconds / mine:8.1f}"]
        for ref in ref_names:
            if ref not in times:
                cells += [f"{'-':>10}", f"{'-':>7}"]
                continue
            ratio = statistics.median(t / o for t, o in zip(times[ref], times["ours"]))
            cells += [f"{statistics.median(times[ref]):10.3f}", f"{ratio:7.2f}"]
        print(" ".join(cells), flush=True)


def header(ref_names):
    cols = [f"{'fs':>8}", f"{'case':<14}", f"{'ours s':>8}", f"{'x real':>8}"]
    for ref in ref_names:
        cols += [f"{ref + ' s':>10}", f"{'ratio':>7}"]
    print(" ".join(cols))


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print(f"lurvanto {lurvanto.__file__}")
    print(f"{seconds:g} s of a speech-like signal, median of {repeats} runs; ratio = reference time / our time\n")
    signals = {fs: voice_like(fs, seconds) for fs in (16000.0, 44100.0)}

    print("import_transform")
    header(["signalsmith", "rubberband"])
    for fs, x in signals.items():
        report(fs, seconds, transform_cases(fs, x), repeats, ["signalsmith", "rubberband"])

    print("\nimport_estimation_f0")
    header(["praat ac", "world dio"])
    for fs, x in signals.items():
        report(fs, seconds, f0_cases(fs, x), repeats, ["praat ac", "world dio"])

    print("\nimport_estimation_f0, wall-clock seconds")
    header(["praat ac", "world dio"])
    for fs, x in signals.items():
        report(fs, seconds, f0_cases(fs, x), repeats, ["praat ac", "world dio"], time.perf_counter)


if __name__ == "__main__":
    main()
