"""import_transform keyword options: parsing, defaults, and refusals of bad values.

Every bad option or curve must end in a Python exception: no hang, no crash.  The
refusals run in a child interpreter with a time limit, so a hang or a crash fails the
test instead of stopping the run."""
import json
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import lurvanto
from signals import harmonic_tone

FS = 16000.0


def tone(seconds=0.3):
    t = np.arange(int(seconds * FS)) / FS
    return (0.3 * np.sin(2 * np.pi * 150 * t) + 0.1 * np.sin(2 * np.pi * 450 * t)).astype(np.float32)


@pytest.mark.parametrize("options,error,text", [
    (dict(timestep="abc"), ValueError, "invalid stoi argument"),
    (dict(timestep=3e9), IndexError, "stoi argument out of range"),
    (dict(winlen_inner="x"), ValueError, "invalid stoi argument"),
    (dict(psf=1e60), IndexError, "stof argument out of range"),
    (dict(psf="fast"), ValueError, "invalid stof argument"),
    (dict(f0_min="low"), ValueError, "invalid stof argument"),
    (dict(clipper_knee="none"), ValueError, "invalid stof argument"),
    (dict(es_order_cst_f0="1e60"), IndexError, "stof argument out of range"),
    (dict(verbose="loud"), ValueError, "invalid stoi argument"),
])
def test_parse_failures(options, error, text):
    with pytest.raises(error, match="^" + text + "$"):
        lurvanto.import_transform(tone(), FS, {}, **options)


@pytest.mark.parametrize("options", [
    dict(timestep=256.9),          # read as 256
    dict(f0_min="70 Hz"),          # read as 70
    dict(timestp=12),              # misspelt: ignored
    dict(winlen=99),               # not an option of this function
    dict(clipper_knee=None),       # "None": off
    dict(psf_autotune_amount_coef=1.7, psf_autotune_enable=True),
    dict(psf_autotune_amount_coef=-3, psf_autotune_enable=True),
    dict(psf_autotune_retune_delay=-0.5, psf_autotune_enable=True),
    dict(es_order_cst_f0=180), dict(es_order_cst_f0=True), dict(es_order_cst_f0="180Hz"),
    dict(esp="yes", eq="TRUE"),
    dict(psf_autotune_snapping_key="db", psf_autotune_enable=True),
])
def test_accepted_spellings(options):
    x = tone()
    y, stats, _ = lurvanto.import_transform(x, FS, {}, **options)
    assert len(y) == len(x) and json.loads(stats)["ola"]["nb_output_buffer_overflows"] == 0


def test_integer_options_truncate_and_timestep_sets_the_track_step():
    x = tone(0.5)
    _, _, track = lurvanto.import_transform(x, FS, {}, timestep=100.9, output_f0=True)
    assert np.allclose(np.diff(track[0::3]), 100 / FS, atol=1e-6)


def test_autotune_amount_clamps():
    x = tone(0.6)
    clamped = lurvanto.import_transform(x, FS, {}, psf_autotune_enable=True, psf_autotune_amount_coef=1.7)
    one = lurvanto.import_transform(x, FS, {}, psf_autotune_enable=True, psf_autotune_amount_coef=1.0)
    assert np.array_equal(clamped[0], one[0])
    zero = lurvanto.import_transform(x, FS, {}, psf_autotune_enable=True, psf_autotune_amount_coef=-3)
    assert json.loads(zero[1])["ps_nb"] == 0


# A timestep above the f0 analysis window (582 samples at f0_min 55 Hz) is accepted on
# its own, and the pre-analysis must accept it too.
@pytest.mark.parametrize("frame", [{}, dict(timestep=1000)], ids=["default", "timestep_1000"])
def test_es_order_cst_f0_numbers_and_words(frame):
    x = tone(0.6)
    base = lurvanto.import_transform(x, FS, {}, psf=1.3, **frame)[0]
    as_number = lurvanto.import_transform(x, FS, {}, psf=1.3, es_order_cst_f0=150, **frame)[0]
    as_word = lurvanto.import_transform(x, FS, {}, psf=1.3, es_order_cst_f0="150Hz", **frame)[0]
    false = lurvanto.import_transform(x, FS, {}, psf=1.3, es_order_cst_f0=False, **frame)[0]
    pre = lurvanto.import_transform(x, FS, {}, psf=1.3, es_order_cst_f0=True, **frame)[0]
    other = lurvanto.import_transform(x, FS, {}, psf=1.3, es_order_cst_f0=90, **frame)[0]
    assert np.array_equal(as_word, base) and np.array_equal(false, base)
    # A number other than the tone's own f0 (150 Hz) changes the envelope.
    assert not np.array_equal(other, base)
    # The pre-analysis finds the tone's f0, 150 Hz, as the constant f0.
    assert np.array_equal(pre, as_number)


@pytest.mark.parametrize("finer", [dict(es_order_cst_f0=150), dict(esf=1.2)])
def test_iteration_limit_holds_with_the_finer_envelope(finer):
    # A constant f0 or a formant shift gives the envelope a finer order than a pitch
    # change alone; the iteration limit set before must still apply to it.
    x = tone(0.6)
    one = lurvanto.import_transform(x, FS, {}, psf=1.3, es_it_max=1, **finer)[0]
    five = lurvanto.import_transform(x, FS, {}, psf=1.3, es_it_max=5, **finer)[0]
    assert not np.array_equal(one, five)


def test_pre_analysis_takes_the_upper_median_of_the_voiced_f0s():
    # Silence, then tones whose f0s give the envelope the cepstral orders 36, 53 and 25
    # (half the sample rate over f0).  In ascending order the middle voiced frame lies in
    # the first tone; in frame order it lies in the second, among all frames (silence
    # counted as 0) in the second too, and the mean lies between the first and the third.
    parts = [(0.0, 1.0), (8000 / 36, 0.6), (8000 / 53, 0.5), (8000 / 25, 0.5)]
    x = np.concatenate([harmonic_tone(f0, FS, seconds) if f0 else np.zeros(int(seconds * FS), np.float32)
                        for f0, seconds in parts])

    def run(value):
        return lurvanto.import_transform(x, FS, {}, psf=1.3, es_order_cst_f0=value)[0]

    pre = run(True)
    assert np.array_equal(pre, run(8000 / 36))
    for other in (8000 / 53, 8000 / 25, 229.4):
        assert not np.array_equal(pre, run(other))


def test_psfs_curve_maximum_is_the_default_limit():
    x = tone(0.6)
    curves = {"psfs_ts": np.float32([0.0, 0.2, 0.4]), "psfs_vs": np.float32([0.8, 3.0, 1.2])}
    stats = json.loads(lurvanto.import_transform(x, FS, curves)[1])
    assert stats["ps_nb_over_max"] == 0
    stats = json.loads(lurvanto.import_transform(x, FS, curves, psf_max=1.5)[1])
    assert stats["ps_nb_over_max"] > 0


def test_pbf_with_tsfs_capacity_from_pbf():
    x = tone(1.0)
    curves = {"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([0.0])}
    y = lurvanto.import_transform(x, FS, curves, pbf=2.0)[0]
    assert len(y) <= len(x) // 2


def test_tsfs_single_knot_length_uses_the_single_precision_duration():
    x = np.zeros(48000, dtype=np.float32)
    y = lurvanto.import_transform(x, 44100.0, {"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([0.0])})[0]
    assert len(y) in (48000, 48001)


BAD_CASES = [
    # (options, curves) -> must raise
    ("dict(timestep=0)", "{}"),
    ("dict(timestep=-5)", "{}"),
    ("dict(winlen_inner=0)", "{}"),
    ("dict(winlen_inner=-3)", "{}"),
    ("dict(winlen_inner=10, timestep=80)", "{}"),
    ("dict(timestep=100000000)", "{}"),
    ("dict(psf=0)", "{}"),
    ("dict(psf=-1.5)", "{}"),
    ("dict(psf='nan')", "{}"),
    ("dict(psf='inf')", "{}"),
    ("dict(psf_max=0)", "{}"),
    ("dict(psf_max=-2)", "{}"),
    ("dict(psf_max='nan')", "{}"),
    ("dict(psf_max=1e7)", "{}"),
    ("dict(esf='nan')", "{}"),
    ("dict(esf='inf')", "{}"),
    ("dict(psf_autotune_enable=True, psf_autotune_amount_coef='nan')", "{}"),
    ("dict(psf_autotune_enable=True, psf_autotune_snapping_A4=0)", "{}"),
    ("dict(psf_autotune_enable=True, psf_autotune_snapping_A4=-440)", "{}"),
    ("dict(psf_autotune_enable=True, psf_autotune_snapping_A4='nan')", "{}"),
    ("dict(psf_autotune_enable=True, set_f0='inf')", "{}"),
    ("dict(psf_autotune_enable=True, psf_autotune_retune_delay='nan')", "{}"),
    ("dict(psf_autotune_enable=True, psf_autotune_snapping_scale='dorian')", "{}"),
    ("dict(clipper_knee=0.9921875)", "{}"),
    ("dict(clipper_knee=2)", "{}"),
    ("dict(clipper_knee='nan')", "{}"),
    ("dict(psf=1.5, phase_rand_std=1e30)", "{}"),
    ("dict(psf=1.5, phase_rand_std='inf')", "{}"),
    ("dict(phase_rand_transition_low='nan')", "{}"),
    ("dict(ps_lowpass_slope='-inf')", "{}"),
    ("dict(pbf=0)", "{}"),
    ("dict(pbf=-1)", "{}"),
    ("dict(pbf='nan')", "{}"),
    ("dict(pbf='inf')", "{}"),
    ("dict(pbf=1e-9)", "{}"),
    ("dict(es_it_max=0)", "{}"),
    ("dict(f0_min=0)", "{}"),
    ("dict(f0_min=500, f0_max=100)", "{}"),
    ("dict(es_dcny_window_bandwidth=-5)", "{}"),
    ("dict()", "{'tsfs_ts': np.float32([0.0]), 'tsfs_vs': np.float32([1e30])}"),
    ("dict()", "{'tsfs_ts': np.float32([0.0, 0.1]), 'tsfs_vs': np.float32([1e6, 1e6])}"),
    ("dict()", "{'tsfs_ts': np.float32([0.0]), 'tsfs_vs': np.float32([np.inf])}"),
    ("dict()", "{'tsfs_ts': np.float32([0.0, 0.1, 0.2]), 'tsfs_vs': np.float32([0.5])}"),
    ("dict()", "{'psfs_ts': np.float32([0.0, 0.1]), 'psfs_vs': np.float32([1.2])}"),
    ("dict()", "{'psfs_ts': np.float32([0.0]), 'psfs_vs': np.float32([])}"),
    ("dict()", "{'psfs_ts': np.float32([0.0]), 'psfs_vs': np.float32([0.0])}"),
    ("dict()", "{'psfs_ts': np.float32([0.0]), 'psfs_vs': np.float32([-1.0])}"),
    ("dict()", "{'psfs_ts': np.float32([0.0]), 'psfs_vs': np.float32([np.nan])}"),
    ("dict()", "{'set_f0s_ts': np.float32([0.0, 0.1]), 'set_f0s_vs': np.float32([200.0])}"),
    ("dict()", "{'set_f0s_ts': np.float32([0.0]), 'set_f0s_vs': np.float32([np.inf])}"),
    ("dict()", "{'tsfs_ts': np.float32([0.0, 0.2]), 'tsfs_vs': np.float32([0.0, 0.0]),"
               " 'psfs_ts': np.float32([0.0]), 'psfs_vs': np.float32([1.5])}"),
]


def test_bad_options_and_curves_raise_without_hang_or_crash():
    script = textwrap.dedent("""
        import json, sys
        import numpy as np
        import lurvanto
        cases = json.loads(sys.argv[1])
        t = np.arange(4800) / 16000.0
        x = (0.3 * np.sin(2 * np.pi * 150 * t)).astype(np.float32)
        results = []
        for opts, curves in cases:
            try:
                lurvanto.import_transform(x, 16000.0, eval(curves), **eval(opts))
                results.append("no exception")
            except Exception as e:
                results.append(type(e).__name__ + ": " + str(e))
        print(json.dumps(results))
    """)
    proc = subprocess.run([sys.executable, "-c", script, json.dumps(BAD_CASES)],
                          capture_output=True, text=True, timeout=300)
    assert proc.returncode == 0, proc.stderr
    results = json.loads(proc.stdout)
    for (opts, curves), outcome in zip(BAD_CASES, results):
        assert outcome.split(":")[0] in ("ValueError", "IndexError", "OverflowError", "MemoryError"), \
            (opts, curves, outcome)


def test_failed_call_leaves_no_state_behind():
    x = tone()
    good = lurvanto.import_transform(x, FS, {}, psf=1.2)
    with pytest.raises(ValueError):
        lurvanto.import_transform(x, FS, {}, psf=1.2, clipper_knee=5)
    again = lurvanto.import_transform(x, FS, {}, psf=1.2)
    assert np.array_equal(good[0], again[0]) and good[1] == again[1]


@pytest.mark.parametrize("fs", [0.0, -16000.0, float("nan"), float("inf")])
def test_bad_sample_rates(fs):
    with pytest.raises(ValueError):
        lurvanto.import_transform(tone(), fs, {})


def test_empty_and_short_inputs():
    for n in (0, 1, 50, 400):
        x = np.ones(n, dtype=np.float32) * 0.1
        y, stats, track = lurvanto.import_transform(x, FS, {}, output_f0=True)
        assert len(y) == n and y.dtype == np.float32
        assert track.size % 3 == 0
