"""Control curves of import_transform: every real-valued array-like is read by value as
float32; complex, text, object, multi-dimensional and ragged entries, and keys that
name no curve, are refused with a ValueError that names them."""
import numpy as np
import pytest

import lurvanto
from signals import harmonic_tone

FS = 16000.0
X = harmonic_tone(150.0, FS, 0.3)
KNOWN = "tsfs_ts, tsfs_vs, psfs_ts, psfs_vs, set_f0s_ts, set_f0s_vs"


def run(curves):
    return lurvanto.import_transform(X, FS, curves)[0]


@pytest.fixture(scope="module")
def stretched():
    """The float32 results the other spellings must reproduce, by stretch value."""
    return {v: run({"tsfs_ts": np.float32([0.0, 0.1]), "tsfs_vs": np.float32([v, v])}) for v in (0.5, 1.0)}


swapped = np.array([0.5, 0.5], dtype=">f8")  # big-endian float64
strided = np.float64([0.5, -7.0, 0.5, -7.0])[::2]  # not contiguous


@pytest.mark.parametrize("vs, value", [
    (np.float64([0.5, 0.5]), 0.5),      # numpy's default dtype
    (np.float16([0.5, 0.5]), 0.5),
    (np.longdouble([0.5, 0.5]), 0.5),
    (swapped, 0.5),
    (strided, 0.5),
    ([0.5, 0.5], 0.5),                  # a list of floats
    ((0.5, 0.5), 0.5),                  # a tuple
    (np.int64([1, 1]), 1.0),
    (np.int8([1, 1]), 1.0),
    (np.uint16([1, 1]), 1.0),
    ([1, 1], 1.0),                      # a list of ints
], ids=["float64", "float16", "longdouble", "big-endian", "strided", "list", "tuple", "int64", "int8",
        "uint16", "int-list"])
def test_real_curves_are_read_by_value(stretched, vs, value):
    ts = [0, 0.1] if isinstance(vs, list) and isinstance(vs[0], int) else np.float64([0.0, 0.1])
    y = run({"tsfs_ts": ts, "tsfs_vs": vs})
    want = stretched[value]
    assert len(y) == len(want) and abs(len(y) - (1 + value) * len(X)) <= 1
    assert np.array_equal(y, want)


def test_a_number_is_a_one_knot_curve(stretched):
    y = run({"tsfs_ts": 0.0, "tsfs_vs": 0.5})
    assert np.array_equal(y, run({"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([0.5])}))
    assert abs(len(y) - 1.5 * len(X)) <= 1


@pytest.mark.parametrize("name, vs", [("psfs", 1.5), ("set_f0s", 200.0)])
def test_pitch_and_target_curves_convert_too(name, vs):
    want = run({name + "_ts": np.float32([0.0]), name + "_vs": np.float32([vs])})
    assert np.array_equal(run({name + "_ts": [0.0], name + "_vs": np.float64([vs])}), want)


def test_float64_beyond_single_precision_reads_as_infinity():
    with pytest.raises(Exception) as inf32:
        run({"tsfs_ts": np.float32([0.0]), "tsfs_vs": np.float32([np.inf])})
    with pytest.raises(Exception) as big64:
        run({"tsfs_ts": [0.0], "tsfs_vs": np.float64([1e300])})
    assert (big64.type, str(big64.value)) == (inf32.type, str(inf32.value))


@pytest.mark.parametrize("entry, says", [
    (np.complex128([0.5]), "complex"),
    ([0.5 + 0j], "complex"),
    (["0.5"], "real numbers"),
    (b"\0\0\0\0", "real numbers"),
    ([None], "real numbers"),
    ([True], "real numbers"),
    ({}, "real numbers"),
    (np.zeros((2, 1), np.float32), "one-dimensional"),
    ([[0.5], [0.5]], "one-dimensional"),
    ([[0.5], [0.5, 1.0]], "one-dimensional"),   # ragged
], ids=["complex-array", "complex-list", "text", "bytes", "none", "bool", "dict", "2-d", "nested", "ragged"])
@pytest.mark.parametrize("key", ["tsfs_ts", "tsfs_vs", "set_f0s_vs"])
def test_bad_entries_are_refused_by_name(key, entry, says):
    curves = {key[:-3] + "_ts": [0.0], key[:-3] + "_vs": [1.0]}
    if key.startswith("set_f0s"):
        curves[key[:-3] + "_vs"] = [200.0]
    curves[key] = entry
    with pytest.raises(ValueError, match="control curve %s .*%s" % (key, says)):
        run(curves)


@pytest.mark.parametrize("key", ["tsfs_xx", "TSFS_ts", "tsfs", "psf", 3, ("tsfs_ts",)])
def test_unknown_keys_are_refused_with_the_known_ones(key):
    with pytest.raises(ValueError) as e:
        run({"tsfs_ts": [0.0], "tsfs_vs": [0.5], key: [0.0]})
    assert repr(key) in str(e.value) and KNOWN in str(e.value)


def test_pairing_rules():
    # A times entry needs its values entry; a values entry alone is not a curve.
    with pytest.raises(KeyError):
        run({"tsfs_ts": [0.0]})
    assert len(run({"tsfs_vs": [1.0]})) == len(X)
