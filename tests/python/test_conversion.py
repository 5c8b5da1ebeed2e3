"""Argument conversion of the processing functions: every input layout gives
what its C-ordered float32 copy gives; refused inputs raise the right errors;
results are fresh float32 arrays."""
import numpy as np
import pytest

import lurvanto
from dlpack_capsule import capsule

FS = 16000.0


def _levels(s):
    return list(lurvanto.import_estimate_channel_levels(s, FS, 2, 0.01, 0.005))


BODIES = {
    "ola": lambda s: [lurvanto.import_ola(s, FS)],
    "f0": lambda s: [lurvanto.import_estimation_f0(s, FS, f0_min=100)],
    "levels": _levels,
}


def _voice(n, seed=1):
    t = np.arange(n) / FS
    rng = np.random.default_rng(seed)
    return (np.sin(2 * np.pi * 180 * t) + 0.5 * np.sin(2 * np.pi * 360 * t)
            + 0.05 * rng.standard_normal(n))


def _misaligned(a):
    """A copy of a whose storage starts one byte past an aligned address."""
    b = np.frombuffer(bytearray(a.nbytes + 1), dtype=a.dtype, offset=1, count=a.size).reshape(a.shape)
    b[...] = a
    return b


BASE = _voice(2400).reshape(1200, 2)
WIDE = _voice(6000, seed=2).reshape(1200, 5)
LAYOUTS = {
    "c_order_2d": BASE.astype(np.float32),
    "fortran_2d": np.asfortranarray(BASE.astype(np.float32)),
    "column_slice": WIDE.astype(np.float32)[:, 1:4:2],
    "reversed": BASE.astype(np.float32).ravel()[::-1],
    "every_third": WIDE.astype(np.float32).ravel()[::3],
    "3d_negative_middle_stride": BASE.astype(np.float32).reshape(40, 30, 2)[:, ::-1, :],
    "extent_one_axes": BASE.astype(np.float32).reshape(1, 2400, 1),
    "transposed_1_by_n": BASE.astype(np.float32).ravel()[None, :].T,
    "float64": BASE,
    "float64_fortran": np.asfortranarray(BASE),
    "float64_reversed_slice": WIDE[::-1, ::2],
    "zero_d_float32": np.array(0.25, dtype=np.float32),
    "zero_d_float64": np.array(0.1),
    "misaligned_float32": _misaligned(BASE.astype(np.float32)),
    "misaligned_float32_reversed": _misaligned(BASE.astype(np.float32))[::-1],
    "misaligned_float64": _misaligned(BASE),
    "misaligned_zero_d": _misaligned(np.array(0.25, dtype=np.float32)),
    "empty": np.empty((0, 2), dtype=np.float32),
    "empty_float64": np.empty(0),
    "host_dlpack_capsule": None,  # built per test: capsules are single-use
}


@pytest.mark.parametrize("body", sorted(BODIES))
@pytest.mark.parametrize("layout", sorted(LAYOUTS))
def test_layout_equals_c_ordered_float32_copy(body, layout):
    view = LAYOUTS[layout]
    if view is None:
        reference = BASE.astype(np.float32)
        view = capsule(reference, device_type=1)
    else:
        reference = np.ascontiguousarray(view, dtype=np.float32)
    got = BODIES[body](view)
    want = BODIES[body](reference)
    assert len(got) == len(want)
    for g, w in zip(got, want):
        assert isinstance(g, np.ndarray) and g.dtype == np.float32 and g.ndim == 1
        np.testing.assert_array_equal(g, w)
    if layout.startswith("empty"):
        assert all(g.shape == (0,) for g in got)


def test_row_major_reading_of_a_fortran_array():
    a = np.arange(8, dtype=np.float32).reshape(4, 2) + 1
    levels, _ = lurvanto.import_estimate_channel_levels(np.asfortranarray(a), 1000.0, 8, 0.001, 0.001)
    # one frame of one sample per channel: level of channel c is |x_c| / mean
    expected = a.ravel() / np.float32(np.abs(a.ravel()).mean())
    np.testing.assert_allclose(levels, expected, rtol=1e-6)


REFUSED_ELEMENT_TYPES = [np.int16, np.int32, np.int64, np.uint8, np.bool_,
                         np.complex64, np.complex128, np.float16]

REFUSED_SIGNALS = (
    [(f"dtype_{np.dtype(t).name}", lambda t=t: np.ones(64, dtype=t), RuntimeError,
      "^Only float32 or float64 types supported.$") for t in REFUSED_ELEMENT_TYPES]
    + [
        ("empty_int16", lambda: np.empty(0, np.int16), RuntimeError,
         "^Only float32 or float64 types supported.$"),
        ("int_memory_buffer", lambda: memoryview(bytearray(64)).cast("i"), RuntimeError,
         "Only float32"),
        ("read_only", lambda: _read_only(np.ones(64, np.float32)), TypeError, "incompatible"),
        ("list", lambda: [1.0, 2.0], TypeError, "incompatible"),
        ("none", lambda: None, TypeError, "incompatible"),
        ("str", lambda: "signal", TypeError, "incompatible"),
        ("bytes", lambda: b"\0" * 64, TypeError, "incompatible"),  # read-only buffer
        ("device_array", lambda: capsule(np.ones(64), device_type=2), TypeError, "host"),
        ("2**31_elements", lambda: np.lib.stride_tricks.as_strided(
            np.ones(1, np.float32), shape=(2 ** 31,), strides=(0,)), ValueError, "2\\^31"),
        ("2**32_elements_2d", lambda: np.lib.stride_tricks.as_strided(
            np.ones(1, np.float32), shape=(2 ** 16, 2 ** 16), strides=(0, 0)), ValueError, "2\\^31"),
    ])


def _read_only(a):
    a.flags.writeable = False
    return a


@pytest.mark.parametrize("body", sorted(BODIES))
@pytest.mark.parametrize("name, make, exc, match", REFUSED_SIGNALS, ids=[r[0] for r in REFUSED_SIGNALS])
def test_refused_signals(body, name, make, exc, match):
    with pytest.raises(exc, match=match):
        BODIES[body](make())


x64 = np.ones(64, np.float32)

REFUSED_CALLS = [
    ("ola_fs_str", lambda: lurvanto.import_ola(x64, "16000")),
    ("ola_fs_none", lambda: lurvanto.import_ola(x64, None)),
    ("ola_no_fs", lambda: lurvanto.import_ola(x64)),
    ("ola_extra_positional", lambda: lurvanto.import_ola(x64, FS, 441)),
    ("ola_signal_by_keyword", lambda: lurvanto.import_ola(FS, signal=x64)),
    ("f0_fs_huge_int", lambda: lurvanto.import_estimation_f0(x64, 10 ** 400)),
    ("f0_no_arguments", lambda: lurvanto.import_estimation_f0()),
    ("levels_channels_float", lambda: lurvanto.import_estimate_channel_levels(x64, FS, 2.0, 0.01, 0.005)),
    ("levels_channels_2**40", lambda: lurvanto.import_estimate_channel_levels(x64, FS, 2 ** 40, 0.01, 0.005)),
    ("levels_channels_2**31", lambda: lurvanto.import_estimate_channel_levels(x64, FS, 2 ** 31, 0.01, 0.005)),
    ("levels_channels_none", lambda: lurvanto.import_estimate_channel_levels(x64, FS, None, 0.01, 0.005)),
    ("levels_channels_letters", lambda: lurvanto.import_estimate_channel_levels(x64, FS, "two", 0.01, 0.005)),
    ("levels_window_str", lambda: lurvanto.import_estimate_channel_levels(x64, FS, 2, "0.01", 0.005)),
    ("levels_keyword", lambda: lurvanto.import_estimate_channel_levels(x64, FS, 2, 0.01, hop=0.005)),
    ("levels_four_arguments", lambda: lurvanto.import_estimate_channel_levels(x64, FS, 2, 0.01)),
]


@pytest.mark.parametrize("name, call", REFUSED_CALLS, ids=[c[0] for c in REFUSED_CALLS])
def test_refused_arguments(name, call):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        call()


class _Half:
    def __float__(self):
        return 0.005


class _Two:
    def __index__(self):
        return 2


@pytest.mark.parametrize("fs, channels, hop", [
    (16000, 2, 0.005),               # int sample rate
    (np.float32(16000), 2, 0.005),
    (16000.0, True, 0.005),          # True counts one channel
    (16000.0, "2", 0.005),           # int() of a digit string
    (16000.0, np.int64(2), 0.005),
    (16000.0, _Two(), _Half()),      # __index__ and __float__
])
def test_accepted_argument_kinds(fs, channels, hop):
    ch = int(channels)
    got = lurvanto.import_estimate_channel_levels(BASE.astype(np.float32), fs, channels, 0.01, hop)
    want = lurvanto.import_estimate_channel_levels(BASE.astype(np.float32), 16000.0, ch, 0.01, 0.005)
    for g, w in zip(got, want):
        np.testing.assert_array_equal(g, w)


def test_sample_rate_narrowed_to_single_precision():
    # 0.1 s at fs 1000.1 (single: 1000.0999755859375): the frame times show fs
    x = np.ones(3000, np.float32)
    _, times = lurvanto.import_estimate_channel_levels(x, 1000.1, 1, 0.01, 0.005)
    fs32 = np.float32(1000.1)
    assert times[0] == np.float32(np.float32(10) * np.float32(0.5)) / fs32


@pytest.mark.parametrize("body", sorted(BODIES))
def test_results_own_their_storage(body):
    signal = BASE.astype(np.float32)
    first = BODIES[body](signal)
    second = BODIES[body](signal.copy())
    for a, b in zip(first, second):
        assert a.size > 0
        assert not np.shares_memory(a, signal)
        assert not np.shares_memory(a, b)
        assert a.flags.writeable and a.flags.c_contiguous
        keep = b.copy()
        a[:] = 123.0  # writing into one result leaves the other untouched
        np.testing.assert_array_equal(b, keep)
    del signal
    again = BODIES[body](BASE.astype(np.float32))
    for b, c in zip(second, again):
        np.testing.assert_array_equal(b, c)
