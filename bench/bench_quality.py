"""Pitch accuracy of import_transform on speech, beside two reference tools, same inputs, same run.

Usage: python bench/bench_quality.py [--quick] [--voices all|choose|held] [--fs 16000,44100]
                                     [--set name=value ...] [--no-peers] [--jobs 3] [--per-voice]

Inputs: sentences spoken by espeak-ng (`apt-get install espeak-ng` when missing) in several
voices: male and female variants, five languages, pitch settings `-p` from 15 to 85; each
sentence is 3-5 s, resampled from the synthesiser's 22050 Hz to 16 and 44.1 kHz.  The
voices fall into a choosing set and a held-out set (`--voices`), so that a setting chosen
on the first can be checked on the second.

Cases: pitch factors 0.75, 2^(3/12), 1.5 and 2 with the length unchanged, ours with `esp`
on (the default) and off; stretches of 0.75 and 1.5 with the pitch unchanged.

Measure, as a user would: Praat's autocorrelation f0 (PyPI `praat-parselmouth`,
`to_pitch_ac`, 10 ms step) of the input and of the output.  An output frame at time t
stands for the input at t / stretch; the input track is read at its nearest frame.
RPA50 is the share, among frames voiced in both, whose output f0 lies within 50 cents of
psf x the input's f0; "lost" is the share of frames voiced in the input that the output
calls unvoiced.  The first and last 0.1 s are left out.  Each tool's output is moved by
its own constant delay before the comparison, found once per output from the energy
envelopes (within +-60 ms), so a tool's latency does not count against it.

References, with their defaults as a new user would call them: Signalsmith Stretch (PyPI
`python-stretch`) and Rubber Band through PyPI `pedalboard` (`PitchShift` for pitch
factors, `time_stretch` for stretches).  They preserve no formants, so the fair
comparison for pitch factors is with our `esp` off; our defaults (`esp` on) are shown too.
The packages are installed by this script with pip (into the running venv, or the user
site) when missing; the tests never use them.  A reference that cannot be installed or
run shows "-".

`--set name=value` passes extra options to our import_transform (for example
`--set winlen_inner=300`), to compare settings.  `--quick` runs three voices at 16 kHz;
`--jobs` sets how many voices run at once (separate processes; the run measures no time).
Prints one row per tool and case (RPA50 and lost, mean over the voices), then the means
over the pitch-factor cases and over the stretch cases (also per voice set when both run),
and the run time.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

for _var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_var, "1")

import numpy as np
from scipy.io import wavfile
from scipy.signal import resample_poly

import lurvanto

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_transform import load  # noqa: E402 - installs a reference package on first use

SENTENCES = {
    "en-us": "The quick brown fox jumps over the lazy dog, and then runs away into the old forest.",
    "de": "Der schnelle braune Fuchs springt über den faulen Hund und läuft dann in den Wald.",
    "fr": "Le renard brun rapide saute par-dessus le chien paresseux, puis il court dans la forêt.",
    "es": "El rápido zorro marrón salta sobre el perro perezoso y luego corre hacia el bosque.",
    "it": "La volpe marrone veloce salta sopra il cane pigro e poi corre verso il bosco.",
    "nl": "De snelle bruine vos springt over de luie hond en rent dan het bos in.",
    "pt": "A rápida raposa castanha salta sobre o cão preguiçoso e depois corre para a floresta.",
}

# (language, variant, -p pitch 0..99): male and female, low and high, spread over languages.
CHOOSE = [("en-us", "m3", 35), ("en-us", "f2", 60), ("de", "m1", 20), ("fr", "f4", 75), ("es", "m6", 50),
          ("it", "f1", 45)]
HELD = [("nl", "m2", 40), ("pt", "f3", 65), ("de", "m7", 15), ("en-us", "f5", 85), ("fr", "m4", 55),
        ("es", "f1", 30)]

PITCH_FACTORS = [0.75, 2.0 ** (3.0 / 12.0), 1.5, 2.0]
STRETCHES = [0.75, 1.5]
EDGE_S = 0.1
STEP_S = 0.01


def speak(lang, variant, pitch, folder):
    path = os.path.join(folder, f"{lang}_{variant}_{pitch}.wav")
    subprocess.run(["espeak-ng", "-v", f"{lang}+{variant}", "-p", str(pitch), "-w", path, SENTENCES[lang]],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    fs, x = wavfile.read(path)
    x = x.astype(np.float64)
    if x.ndim > 1:
        x = x.mean(axis=1)
    return fs, x


def at_rate(x, fs_in, fs_out):
    g = np.gcd(int(fs_in), int(fs_out))
    y = resample_poly(x, int(fs_out) // g, int(fs_in) // g)
    return (0.5 * y / np.abs(y).max()).astype(np.float32)


def f0_track(pm, x, fs, lo, hi):
    pitch = pm.Sound(np.asarray(x, np.float64), sampling_frequency=fs).to_pitch_ac(
        time_step=STEP_S, pitch_floor=lo, pitch_ceiling=hi)
    return np.asarray(pitch.xs()), pitch.selected_array["frequency"]


def envelope(x, fs, step):
    n = len(x) // step
    e = np.sqrt(np.mean(np.asarray(x[:n * step], np.float64).reshape(n, step) ** 2, axis=1))
    return np.log(e + 1e-4)


def delay_of(y, x, fs, stretch, reach=0.06):
    """Constant delay (s) of y against x warped by stretch: the best match of their
    1 ms log-energy envelopes within +-reach."""
    step = max(int(fs / 1000), 1)
    ex, ey = envelope(x, fs, step), envelope(y, fs, step)
    if stretch != 1.0:
        ex = np.interp(np.arange(int(len(ex) * stretch)) / stretch, np.arange(len(ex)), ex)
    n = min(len(ex), len(ey))
    ex, ey = ex[:n] - ex[:n].mean(), ey[:n] - ey[:n].mean()
    k = int(reach * 1000)
    best, best_d = -np.inf, 0
    for d in range(-k, k + 1):
        a = ey[max(d, 0):n + min(d, 0)]
        b = ex[max(-d, 0):n - max(d, 0)]
        c = float(np.dot(a, b))
        if c > best:
            best, best_d = c, d
    return best_d * step / fs


def output_frames(pm, y, fs, ref_track, psf, stretch, delay):
    """Output y's f0 track read at the input's time: (output time, input time, input frame index,
    input f0, output f0, kept) per output frame, kept where the input time lies inside the
    input's edges."""
    tx, fx = ref_track
    ty, fy = f0_track(pm, y, fs, 60.0 * min(1.0, psf), 500.0 * max(1.0, psf))
    t_in = (ty - delay) / stretch
    keep = (t_in >= EDGE_S) & (t_in <= tx[-1] - EDGE_S)
    index = np.clip(np.rint((t_in - tx[0]) / STEP_S).astype(int), 0, len(fx) - 1)
    return ty, t_in, index, fx[index], fy, keep


def scores(pm, y, fs, ref_track, psf, stretch, delay):
    """(RPA50, lost) of output y against the input's track."""
    _, _, _, f_in, f_out, keep = output_frames(pm, y, fs, ref_track, psf, stretch, delay)
    f_in, f_out = f_in[keep], f_out[keep]
    voiced_in = f_in > 0
    both = voiced_in & (f_out > 0)
    cents = 1200.0 * np.abs(np.log2(np.maximum(f_out[both], 1e-9) / (psf * f_in[both])))
    rpa = float(np.mean(cents <= 50.0)) if both.any() else float("nan")
    lost = float(np.mean(f_out[voiced_in] <= 0)) if voiced_in.any() else float("nan")
    return rpa, lost


def stretch_curve(s):
    """The tsfs value of a constant stretch s (output length / input length)."""
    return np.float32([s - 1.0 if s >= 1.0 else 1.0 - 1.0 / s])


def tools(fs, x, ss, pb, extra):
    """name -> {case: callable giving the output} for every tool."""
    x2 = np.ascontiguousarray(x[None, :])

    def ours(psf=1.0, stretch=1.0, **options):
        curves = {} if stretch == 1.0 else {"tsfs_ts": np.float32([0.0]), "tsfs_vs": stretch_curve(stretch)}
        opts = dict(extra)
        opts.update(options)
        if psf != 1.0:
            opts["psf"] = psf
        return lambda: np.asarray(lurvanto.import_transform(x, fs, curves, **opts)[0])

    def signalsmith(psf=1.0, stretch=1.0):
        def run():
            s = ss.Signalsmith.Stretch()
            s.preset(1, fs)
            s.setTransposeFactor(psf)
            s.setTimeFactor(1.0 / stretch)  # a playback rate
            return np.asarray(s.process(x2))[0]
        return run

    def rubberband(psf=1.0, stretch=1.0):
        if stretch == 1.0:
            board = pb.Pedalboard([pb.PitchShift(semitones=12.0 * np.log2(psf))])
            return lambda: np.asarray(board(x2, fs))[0]
        return lambda: np.asarray(pb.time_stretch(x2, fs, stretch_factor=1.0 / stretch))[0]

    out = {"ours": {}, "ours esp off": {}}
    for psf in PITCH_FACTORS:
        out["ours"][("psf", psf)] = ours(psf)
        out["ours esp off"][("psf", psf)] = ours(psf, esp=False)
    for s in STRETCHES:
        out["ours"][("stretch", s)] = ours(stretch=s)
    for name, module, make in (("signalsmith", ss, signalsmith), ("rubberband", pb, rubberband)):
        if module is None:
            continue
        out[name] = {("psf", psf): make(psf=psf) for psf in PITCH_FACTORS}
        out[name].update({("stretch", s): make(stretch=s) for s in STRETCHES})
    return out


def run_voice(job):
    """Every tool and case on one voice at one rate: [(tool, case, (rpa, lost), delay)]."""
    (lang, variant, pitch), fs, extra, no_peers = job
    pm = load("parselmouth")
    ss = None if no_peers else load("python_stretch")
    pb = None if no_peers else load("pedalboard")
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        fs0, raw = speak(lang, variant, pitch, folder)
    x = at_rate(raw, fs0, fs)
    ref = f0_track(pm, x, fs, 60.0, 500.0)
    for tool, cases in tools(fs, x, ss, pb, extra).items():
        for case, run in cases.items():
            try:
                y = run()
            except Exception as e:  # noqa: BLE001 - a failing tool only blanks its cell
                print(f"  {lang}+{variant} {tool} {case} failed: {e}", flush=True)
                continue
            psf, s = (case[1], 1.0) if case[0] == "psf" else (1.0, case[1])
            d = delay_of(y, x, fs, s)
            rows.append((tool, case, scores(pm, y, fs, ref, psf, s, d), d))
    return rows


def parse_value(text):
    for kind in (int, float):
        try:
            return kind(text)
        except ValueError:
            pass
    return {"true": True, "false": False}.get(text.lower(), text)


def parse_options(items, **base):
    """import_transform's options from NAME=VALUE texts, over base."""
    options = dict(base)
    for item in items:
        name, value = item.split("=", 1)
        options[name] = parse_value(value)
    return options


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--quick", action="store_true", help="three voices of the choosing set at 16 kHz")
    ap.add_argument("--voices", default="all", choices=["all", "choose", "held"])
    ap.add_argument("--fs", default="16000,44100")
    ap.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                    help="an extra option of our import_transform")
    ap.add_argument("--no-peers", action="store_true", help="ours only")
    ap.add_argument("--jobs", type=int, default=3, help="voices processed at once (default 3)")
    ap.add_argument("--per-voice", action="store_true", help="also print every voice's rows")
    args = ap.parse_args()

    extra = parse_options(args.set)
    voices = {"all": CHOOSE + HELD, "choose": CHOOSE, "held": HELD}[args.voices]
    rates = [float(f) for f in args.fs.split(",")]
    if args.quick:
        voices, rates = CHOOSE[:3], [16000.0]

    start = time.time()
    if shutil.which("espeak-ng") is None:
        sys.exit("espeak-ng speaks the inputs and is missing: apt-get install espeak-ng")
    # Installed here once, before the workers import them.
    if load("parselmouth") is None:
        sys.exit("praat-parselmouth is needed for the reference f0 and could not be installed")
    if not args.no_peers:
        load("python_stretch")
        load("pedalboard")

    print(f"lurvanto {lurvanto.__file__}")
    print(f"voices: {args.voices if not args.quick else 'quick'} ({len(voices)}), fs {', '.join(f'{f:g}' for f in rates)}"
          + (f", our extra options {extra}" if extra else ""))
    jobs = [(voice, fs) for voice in voices for fs in rates]
    results = {}  # (tool, case, fs) -> list of (rpa, lost)
    by_set = {}  # (tool, case, fs, voice set) -> list of (rpa, lost)
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
        for (voice, fs), rows in zip(jobs, pool.map(run_voice, [(v, f, extra, args.no_peers) for v, f in jobs])):
            for tool, case, r, d in rows:
                results.setdefault((tool, case, fs), []).append(r)
                by_set.setdefault((tool, case, fs, "choose" if voice in CHOOSE else "held"), []).append(r)
                if args.per_voice:
                    lang, variant, pitch = voice
                    print(f"  {lang}+{variant} p{pitch} {fs:6.0f} {tool:<13} {case[0]} {case[1]:.3f}"
                          f" rpa {r[0]:.3f} lost {r[1]:.3f} delay {1000 * d:+.0f} ms")

    tool_names = ["ours", "ours esp off", "signalsmith", "rubberband"]
    print(f"\n{'case':<16} {'fs':>6} " + " ".join(f"{t:>19}" for t in tool_names))
    print(f"{'':<16} {'':>6} " + " ".join(f"{'rpa50':>9} {'lost':>9}" for _ in tool_names))
    cases = [("psf", p) for p in PITCH_FACTORS] + [("stretch", s) for s in STRETCHES]
    means = {}  # (tool, kind) -> list of per-row means
    for case in cases:
        for fs in rates:
            cells = []
            for tool in tool_names:
                r = results.get((tool, case, fs))
                if not r:
                    cells.append(f"{'-':>9} {'-':>9}")
                    continue
                rpa, lost = np.nanmean([v[0] for v in r]), np.nanmean([v[1] for v in r])
                cells.append(f"{rpa:9.3f} {lost:9.3f}")
                means.setdefault((tool, case[0]), []).append((rpa, lost))
            print(f"{case[0] + ' ' + format(case[1], '.3f'):<16} {fs:6.0f} " + " ".join(cells))
    for kind, label in (("psf", "mean pitch"), ("stretch", "mean stretch")):
        cells = []
        for tool in tool_names:
            m = means.get((tool, kind))
            cells.append(f"{'-':>9} {'-':>9}" if not m else
                         f"{np.mean([v[0] for v in m]):9.4f} {np.mean([v[1] for v in m]):9.4f}")
        print(f"{label:<16} {'':>6} " + " ".join(cells))
    # Per voice set, so that a setting chosen on one set can be checked on the other in one run.
    sets = sorted({key[3] for key in by_set})
    for voice_set in sets if len(sets) > 1 else []:
        for kind, label in (("psf", "pitch"), ("stretch", "stretch")):
            cells = []
            for tool in tool_names:
                rows = [(np.nanmean([v[0] for v in r]), np.nanmean([v[1] for v in r]))
                        for (t, case, fs, vs), r in by_set.items() if t == tool and case[0] == kind and vs == voice_set]
                cells.append(f"{'-':>9} {'-':>9}" if not rows else
                             f"{np.mean([v[0] for v in rows]):9.4f} {np.mean([v[1] for v in rows]):9.4f}")
            print(f"{label + ', ' + voice_set:<16} {'':>6} " + " ".join(cells))
    print(f"\nrun time {time.time() - start:.0f} s")


if __name__ == "__main__":
    main()
