"""The module's attributes, submodules, info text, constant functions and the
order in which its exec step creates them."""
import json
import subprocess
import sys
import sysconfig
import textwrap

import numpy as np
import pytest

import lurvanto

F = "FPS fpsCore 2026.0.0 (r0xa7ad6ebc) (precision 32b)"
D = "FPS fpsCore 2026.0.0 (r0xa7ad6ebc) (precision 64b)"
TAG = "cp%d%d%s-linux_x86_64" % (*sys.version_info[:2], "t" if sysconfig.get_config_var("Py_GIL_DISABLED") else "")

REGISTRATION_ORDER = [
    "import_version", "eoi", "uneoi", "import_info_str", "float32", "float64",
    "db2lin", "lin2db", "import_transform", "import_ola", "import_estimation_f0",
    "import_estimate_channel_levels",
]


def test_registration_order():
    names = [k for k in vars(lurvanto) if not k.startswith("__")]
    expected = [k for k in REGISTRATION_ORDER if k in names]
    assert names == expected
    # everything but the transform is always there
    assert set(REGISTRATION_ORDER) - set(names) <= {"import_transform"}


def test_version():
    assert lurvanto.import_version == "0.82.5"
    assert type(lurvanto.import_version) is str


def test_info_text_line_by_line():
    text = lurvanto.import_info_str
    assert text.count("\n") == 19
    lines = text.split("\n")
    i6, i8 = " " * 6, " " * 8
    expected = [
        '{"rezazeri":{      "version": "d0f08d",',
        i6,
        i6 + '"plan_access": "protected",',
        i6 + '"implementations": {',
        i8 + '"FPS_SINGLE": "%s",' % F,
        i8 + '"FPS_DOUBLE": "%s",' % D,
        i8 + '"FFTREAL_SINGLE": "FFTReal 2.11 (precision 32b)",',
        i8 + '"FFTREAL_DOUBLE": "FFTReal 2.11 (precision 64b)",',
        i8 + '"eol": "eol"',
        i6 + "},",
        i6 + '"precisions": [',
        i8 + '"single",',
        i8 + '"double",',
        i8 + '"eol"',
        i6 + "],",
        i6 + '"default_FFTPlanSingle": "%s",' % F,
        i6 + '"default_FFTPlanDouble": "%s",' % D,
        i6 + '"default_FFTPlan": "%s",' % F,
        i6 + '"default_precision": "single"',
    ]
    assert lines[:19] == expected
    last = lines[19]
    head = '},"ssl": {"version":"OpenSSL 3.6.2 7 Apr 2026"},"app":"'
    tail = '","build_arch":"%s","version":"0.82.5"}' % TAG
    assert last.startswith(head) and last.endswith(tail)


def test_info_text_is_json_with_keys_in_order():
    info = json.loads(lurvanto.import_info_str)
    assert list(info) == ["rezazeri", "ssl", "app", "build_arch", "version"]
    assert info["build_arch"] == TAG
    assert info["version"] == lurvanto.import_version
    assert info["rezazeri"]["implementations"]["FPS_SINGLE"] == F
    assert info["rezazeri"]["default_FFTPlan"] == F
    assert info["app"] and '"' not in info["app"]


@pytest.mark.parametrize("name, doc, size, eps, lo, hi", [
    ("float32", "This is float32 sub-module.", 4,
     1.1920928955078125e-07, 1.1754943508222875e-38, 3.4028234663852886e+38),
    ("float64", "This is float64 sub-module.", 8,
     2.220446049250313e-16, 2.2250738585072014e-308, 1.7976931348623157e+308),
])
def test_limit_submodules(name, doc, size, eps, lo, hi):
    sub = getattr(lurvanto, name)
    assert sub.__doc__ == doc
    assert sub.__name__ == "lurvanto." + name
    assert sys.modules["lurvanto." + name] is sub
    assert type(sub.size) is int and sub.size == size
    for attr, value in (("eps", eps), ("min", lo), ("max", hi)):
        got = getattr(sub, attr)
        assert type(got) is float and got == value, attr
    assert [k for k in vars(sub) if not k.startswith("__")] == ["size", "eps", "min", "max"]
    info = np.finfo(np.float32 if size == 4 else np.float64)
    assert (sub.eps, sub.min, sub.max) == (float(info.eps), float(info.tiny), float(info.max))


F32 = lambda v: float(np.float32(v))


@pytest.mark.parametrize("func, arg, expected", [
    ("db2lin", 20.0, 10.0),
    ("db2lin", -20.0, 0.10000000149011612),
    ("db2lin", 0.0, 1.0),
    ("db2lin", 40, 100.0),  # an int converts
    ("db2lin", float("-inf"), 0.0),
    ("db2lin", float("inf"), float("inf")),
    ("db2lin", 1e300, float("inf")),  # beyond single precision: infinity
    ("lin2db", 10.0, 20.0),
    ("lin2db", -10.0, 20.0),
    ("lin2db", 0.5, F32(20.0 * np.log10(np.float32(0.5)))),
    ("lin2db", 0.0, float("-inf")),
    ("lin2db", True, 0.0),
    ("lin2db", float("inf"), float("inf")),
])
def test_decibel_conversions(func, arg, expected):
    got = getattr(lurvanto, func)(arg)
    assert type(got) is float
    assert got == expected


def test_decibel_conversions_are_single_precision():
    for x in np.linspace(-90, 30, 97):
        assert lurvanto.db2lin(x) == F32(np.float32(10.0) ** (np.float32(x) * np.float32(0.05)))
    assert lurvanto.lin2db(0.1) == F32(np.float32(20) * np.log10(np.float32(0.1)))
    assert np.isnan(lurvanto.db2lin(float("nan")))
    assert np.isnan(lurvanto.lin2db(float("nan")))


def test_no_op_functions():
    assert lurvanto.eoi() is None
    assert lurvanto.uneoi() is None


@pytest.mark.parametrize("call", [
    lambda: lurvanto.eoi(1),
    lambda: lurvanto.uneoi(x=1),
    lambda: lurvanto.db2lin(x=1.0),
    lambda: lurvanto.db2lin(),
    lambda: lurvanto.db2lin(1.0, 2.0),
    lambda: lurvanto.lin2db("1.0"),
    lambda: lurvanto.lin2db(None),
    lambda: lurvanto.db2lin(10 ** 400),
])
def test_type_errors(call):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        call()


TRANSFORM_OPTIONS = ["winlen_inner", "timestep", "f0_min", "f0_max", "psf_max", "es_dcny_window_bandwidth", "pbf",
                     "verbose", "esf", "esp", "es_it_max", "psf", "ps_lowpass_slope", "set_f0", "psf_autotune_enable",
                     "psf_autotune_snapping_A4", "psf_autotune_snapping_key", "psf_autotune_snapping_scale",
                     "psf_autotune_amount_coef", "psf_autotune_retune_delay", "clipper_knee", "eq",
                     "phase_rand_transition_low", "phase_rand_transition_high", "phase_rand_std", "output_f0",
                     "es_order_cst_f0"]


@pytest.mark.parametrize("name, words", [
    ("import_transform", TRANSFORM_OPTIONS + ["tsfs_ts", "psfs_vs", "set_f0s_ts", "Returns a list", "JSON",
                                              "reshape(-1, 3)", "Hz", "seconds"]),
    ("import_ola", ["winlen", "timestep", "fs * 0.01", "Returns"]),
    ("import_estimation_f0", ["first_frame_at_t0", "winlen", "timestep", "f0_min=55.0", "f0_max=1760.0",
                              "reshape(-1, 3)", "3 * n"]),
    ("import_estimate_channel_levels", ["channels", "relative", "RMS", "seconds", "tuple"]),
    ("db2lin", ["decibels", "10 ** (db / 20)"]),
    ("lin2db", ["decibels", "20 * log10"]),
    ("eoi", ["returns None"]),
    ("uneoi", ["returns None"]),
])
def test_help_texts_describe_arguments_options_and_results(name, words):
    doc = getattr(lurvanto, name).__doc__
    missing = [w for w in words if w not in doc]
    assert not missing, (name, missing)


def test_doc_and_signature_texts():
    assert "(arg: float, /) -> float" in lurvanto.db2lin.__doc__
    assert "(arg0: ndarray[], arg1: float, arg2: int, arg3: float, arg4: float, /) -> tuple" in \
        lurvanto.import_estimate_channel_levels.__doc__
    for name in ("import_ola", "import_estimation_f0"):
        if hasattr(lurvanto, name):
            doc = getattr(lurvanto, name).__doc__
            assert "(arg0: ndarray[], arg1: float, /, **kwargs) -> numpy.ndarray[dtype=float32]" in doc


def test_second_import_is_the_same_module():
    import importlib
    assert importlib.import_module("lurvanto") is lurvanto
    assert importlib.import_module("lurvanto.float64") is lurvanto.float64


def test_refused_in_a_sub_interpreter():
    script = textwrap.dedent("""
        try:
            import _interpreters as si
        except ImportError:
            import _xxsubinterpreters as si
        import lurvanto
        code = ("try:\\n    import lurvanto\\n    r = 'imported'\\n"
                "except ImportError as e:\\n    r = 'ImportError: ' + str(e)\\n"
                "raise RuntimeError(r)\\n")
        iid = si.create()
        if hasattr(si, 'exec'):
            print(si.exec(iid, code).msg)
        else:
            try:
                si.run_string(iid, code)
            except Exception as e:
                print(e)
        si.destroy(iid)
    """)
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stderr
    assert "ImportError: module lurvanto does not support loading in subinterpreters" in r.stdout
