"""Coverage-guided fuzzing of the module's Python entry points with atheris.

    python3 fuzz_module.py TARGET [libFuzzer options] [corpus dirs]
    FUZZ_TARGET=TARGET python3 fuzz_module.py [libFuzzer options] [corpus dirs]

TARGET is one of transform, ola, f0, levels, convert.  libFuzzer's -merge, -fork
and -jobs run the harness again through the shell as its argv[0] followed by the
options (without the target): argv[0] is therefore this interpreter and file, and
the target is passed on to those runs in FUZZ_TARGET.  The fuzzer's bytes
choose the signal (length, dtype, layout and strides, NaN, infinities, huge
and subnormal values), the control curves and the keyword options (numbers,
texts, objects).  A call may return or raise one of the documented exceptions;
anything else is a finding and stops the run with the input saved: a crash, an
undocumented exception, a call slower than a bound proportional to its input
and output, a call whose peak memory grows beyond a bound proportional to its
input, a result of the wrong type or length, or NaN out of finite input.

Coverage of the native code needs the module of the fuzz build (tests/fuzz/CMakeLists.txt,
see tools/fuzz.sh); with an ordinary build the harness still checks every call.
"""
import json
import math
import os
import re
import resource
import shlex
import sys
import time

import atheris
import numpy as np

import lurvanto

DOCUMENTED = (ValueError, TypeError, MemoryError, OverflowError, IndexError, KeyError, RuntimeError)

# Bounds of one call: time and peak-memory growth grow with the samples in and out.
# The base pays for the largest FFT plans and window spectra a call may set up
# (an f0 window of 2^18 samples: about 1 s, several under the sanitizers).
TIME_BASE_S = float(os.environ.get("FUZZ_TIME_BASE_S", "15.0"))
TIME_PER_SAMPLE_S = 20e-6
MEMORY_BASE_KB = 400 * 1024
MEMORY_PER_SAMPLE_KB = 0.1

# Frame work (frame samples a call processes) beyond which an ola or f0 call is left out.  The
# engine accepts frame settings up to 2^28 frame samples for the lead-in and each second of
# signal (some 20 s, by design: the regular tests check that limit); calls of seconds each
# would leave the fuzzer little time for anything else.
MAX_FRAME_WORK = float(os.environ.get("FUZZ_MAX_FRAME_WORK", 2.0 ** 19))

# Frame work beyond which a transform call is left out, with its frames laid out as the engine
# lays them out (transform_work): input and output samples plus the lead-in, over the hop, times
# the window.  A frame costs some 30 passes over its window (three FFT sizes, the envelope, the
# resampling, the synchronisation); 2^18 frame samples take about 2 ms.  Stretches, playback
# rates and pitch-factor limits that ask for more (the engine accepts up to 2^28 a second)
# are checked by the regular tests.
MAX_TRANSFORM_WORK = float(os.environ.get("FUZZ_MAX_TRANSFORM_WORK", 2.0 ** 18))

SPECIAL = [math.nan, math.inf, -math.inf, 3.4e38, -3.4e38, 1e30, 1e-40, -1e-45, 0.0, -0.0, 1e-30]
AMPLITUDES = [0.5, 1.0, 0.0, 1e-40, 1e-30, 1e-6, 1e6, 1e15, 1e30, 3e38]
RATES = [16000.0, 8000.0, 44100.0, 48000.0, 22050.0, 2000.0, 96000.0, 192000.0, 1.0, 0.0, -16000.0,
         math.nan, math.inf, 1e-30, 3.4e38, 1e9]


# FUZZ_SHOW=1 prints every call (replaying a saved input).
SHOW = bool(os.environ.get("FUZZ_SHOW"))


def _show(a):
    if isinstance(a, np.ndarray):
        return f"array(shape={a.shape}, dtype={a.dtype}, strides={a.strides}, head={a.reshape(-1)[:6]})"
    if isinstance(a, dict):
        return {k: _show(v) for k, v in a.items()}
    return a


class Finding(Exception):
    pass


def pick(fdp, seq):
    return seq[fdp.ConsumeIntInRange(0, len(seq) - 1)]


def make_values(fdp, n):
    """n float64 values: a tone with specials sprinkled in, or raw numbers."""
    mode = fdp.ConsumeIntInRange(0, 3)
    if mode == 0:
        raw = fdp.ConsumeFloatListInRange(n, -2.0, 2.0) if n else []
        x = np.array(raw + [0.0] * (n - len(raw)), dtype=np.float64)
    elif mode == 1:
        raw = fdp.ConsumeFloatList(min(n, 64))
        x = np.resize(np.array(raw or [0.0], dtype=np.float64), n)
    else:
        f = fdp.ConsumeFloatInRange(0.0, 0.5)
        x = np.sin(np.arange(n) * f * 2 * math.pi) * pick(fdp, AMPLITUDES)
        if mode == 3:
            x = x + np.sin(np.arange(n) * 0.013) * 0.3
    for _ in range(fdp.ConsumeIntInRange(0, 3) if n else 0):
        x[fdp.ConsumeIntInRange(0, n - 1)] = pick(fdp, SPECIAL)
    return x


def make_signal(fdp, max_len=4096):
    """(object passed, float32 values in row-major order or None when the object is not a float array)."""
    n = fdp.ConsumeIntInRange(0, 8) if fdp.ConsumeIntInRange(0, 7) == 0 else fdp.ConsumeIntInRange(0, max_len)
    x = make_values(fdp, n)
    kind = fdp.ConsumeIntInRange(0, 15)
    if kind == 0:  # other element types
        dt = pick(fdp, [np.int16, np.int32, np.float16, np.complex64, np.bool_, np.uint8, np.longdouble])
        with np.errstate(all="ignore"):
            return x.astype(dt), None
    if kind == 1:  # not an array
        return pick(fdp, [list(x[:8]), b"\0\0\0\0", "abc", None, 3.0, {"a": 1}]), None
    dtype = np.float64 if fdp.ConsumeBool() else np.float32
    with np.errstate(all="ignore"):
        a = x.astype(dtype)
    if kind == 2 and n:  # 2-d, C or Fortran order, or transposed
        rows = fdp.ConsumeIntInRange(1, 4)
        m = n - n % rows
        a = a[:m].reshape(rows, m // rows)
        if fdp.ConsumeBool():
            a = np.asfortranarray(a)
        if fdp.ConsumeBool():
            a = a.T
    elif kind == 3 and n:  # strided, possibly backwards
        step = pick(fdp, [2, 3, -1, -2, 7])
        a = a[::step]
    elif kind == 4:  # 0-d
        a = np.array(a[0] if n else 0.25, dtype=dtype)
    elif kind == 5 and n:  # misaligned storage
        buf = bytearray(a.nbytes + 1)
        b = np.frombuffer(buf, dtype=dtype, offset=1, count=a.size)
        b[...] = a
        a = b
    elif kind == 6:  # read-only
        a.setflags(write=False)
    elif kind == 7 and n >= 6:  # 3-d with a zero-extent or broadcast axis
        a = np.broadcast_to(a[: n - n % 2].reshape(2, -1)[:, None, :], (2, fdp.ConsumeIntInRange(0, 3), (n - n % 2) // 2))
    values = np.asarray(a, dtype=np.float32).reshape(-1) if a.size else np.zeros(0, np.float32)
    return a, values


OPTION_TEXTS = ["", "abc", "1e999", "-1e999", "nan", "inf", "0x10", " 12 ", "12abc", "true", "False", "None",
                "yes", "1\0junk", "\0", "-0", "2147483648", "-2147483649", "99999999999999999999", "1e-45",
                "C", "F#", "Bb", "H", "major", "minor", "chromatic", "pentatonic", "blues", "é", "1,5"]


def option_value(fdp):
    k = fdp.ConsumeIntInRange(0, 9)
    if k == 0:
        return fdp.ConsumeIntInRange(-4, 4096)
    if k == 1:
        return fdp.ConsumeInt(8)
    if k == 2:
        return fdp.ConsumeRegularFloat()
    if k == 3:
        return pick(fdp, [math.nan, math.inf, -math.inf, 1e-30, 0.0, -1.0, 0.5, 2.0, 1e6, 1e30])
    if k == 4:
        return pick(fdp, OPTION_TEXTS)
    if k == 5:
        return fdp.ConsumeUnicodeNoSurrogates(fdp.ConsumeIntInRange(0, 12))
    if k == 6:
        return fdp.ConsumeBool()
    if k == 7:
        return pick(fdp, [None, [], [1, 2], (3,), object()])
    if k == 8:
        return fdp.ConsumeFloatInRange(0.0, 4.0)
    return fdp.ConsumeIntInRange(1, 2000)


def make_options(fdp, keys):
    opts = {}
    for _ in range(fdp.ConsumeIntInRange(0, 5)):
        key = pick(fdp, keys) if fdp.ConsumeIntInRange(0, 15) else fdp.ConsumeUnicodeNoSurrogates(6)
        opts[key] = option_value(fdp)
    return opts


TRANSFORM_KEYS = ["winlen_inner", "timestep", "f0_min", "f0_max", "psf", "psf_max", "ps_lowpass_slope", "set_f0",
                  "esf", "esp", "es_it_max", "es_dcny_window_bandwidth", "es_order_cst_f0", "pbf",
                  "psf_autotune_enable", "psf_autotune_snapping_A4", "psf_autotune_snapping_key",
                  "psf_autotune_snapping_scale", "psf_autotune_amount_coef", "psf_autotune_retune_delay",
                  "clipper_knee", "eq", "phase_rand_transition_low", "phase_rand_transition_high",
                  "phase_rand_std", "output_f0", "verbose"]
CURVE_NAMES = ["tsfs", "psfs", "set_f0s"]


def make_curve_entry(fdp, times):
    k = fdp.ConsumeIntInRange(0, 7)
    n = fdp.ConsumeIntInRange(0, 6)
    if k == 0:
        return pick(fdp, [b"\0\0\0", b"", None, [0.0, 1.0], "ab", memoryview(b"\0" * 8)])
    if k == 1:
        return np.arange(n * 2, dtype=np.float32)[::2]  # not contiguous
    if k == 2:
        return pick(fdp, [np.arange(n, dtype=np.float64), np.arange(n, dtype=np.int16), [0.5] * n,
                          np.zeros((n, 2), np.float32), np.ones(n, np.complex64)])  # converted or refused
    if times:
        vals = sorted(fdp.ConsumeFloatListInRange(n, -0.5, 3.0)) if fdp.ConsumeBool() else fdp.ConsumeFloatList(n)
    else:
        vals = fdp.ConsumeFloatListInRange(n, 0.0, 4.0) if fdp.ConsumeBool() else fdp.ConsumeFloatList(n)
    with np.errstate(all="ignore"):
        return np.array(vals, dtype=np.float32)


def make_curves(fdp):
    curves = {}
    for name in CURVE_NAMES:
        if fdp.ConsumeIntInRange(0, 3) == 0:
            curves[name + "_ts"] = make_curve_entry(fdp, True)
            if fdp.ConsumeIntInRange(0, 7):
                curves[name + "_vs"] = make_curve_entry(fdp, False)
    if fdp.ConsumeIntInRange(0, 15) == 0:
        curves[fdp.ConsumeUnicodeNoSurrogates(8)] = [0.0]  # refused unless it is a curve key
    return curves


def is_float_array(a, ndim=1):
    return isinstance(a, np.ndarray) and a.dtype == np.float32 and a.ndim == ndim


def bounded_call(func, args, kwargs, samples_in):
    """Runs func; returns its result or None for a documented refusal."""
    if SHOW:
        print(f"call {func.__name__}{tuple(_show(a) for a in args)} {kwargs}", file=sys.stderr)
    rss0 = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    t0 = time.perf_counter()
    result = None
    try:
        result = func(*args, **kwargs)
    except DOCUMENTED:
        pass
    except BaseException as e:  # noqa: BLE001 (anything else is a finding)
        raise Finding(f"undocumented exception {type(e).__name__}: {e}") from e
    elapsed = time.perf_counter() - t0
    samples_out = 0
    if isinstance(result, np.ndarray):
        samples_out = result.size
    elif isinstance(result, (list, tuple)):
        samples_out = sum(r.size for r in result if isinstance(r, np.ndarray))
    limit = TIME_BASE_S + TIME_PER_SAMPLE_S * (samples_in + samples_out)
    if elapsed > limit:
        raise Finding(f"call took {elapsed:.2f} s, bound {limit:.2f} s ({samples_in} samples in, {samples_out} out)")
    grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - rss0
    mem_limit = MEMORY_BASE_KB + MEMORY_PER_SAMPLE_KB * (samples_in + samples_out)
    if grown > mem_limit:
        raise Finding(f"peak memory grew by {grown} kB, bound {mem_limit:.0f} kB")
    return result


FLOAT32_MAX = 3.4028234663852886e38


def _number(v):
    """The option as the engine reads it (its leading number, std::stof of str(v)), a finite
    float32 number or None (so 7.03e305 reads as 7 where an integer is expected, and as
    7.03e305, refused, where a real is)."""
    text = str(v)
    m = re.match(r"[ \t\n\v\f\r]*([+-]?0[xX][0-9a-fA-F]+)", text)
    if m:
        x = float(int(m.group(1), 16))
    else:
        m = re.match(r"[ \t\n\v\f\r]*([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)", text)
        if not m:
            return None
        x = float(m.group(1))
    return x if abs(x) <= FLOAT32_MAX else None


def _integer(v):
    """The option as the engine reads it where an integer is expected (std::stoi of str(v)) or None."""
    m = re.match(r"[ \t\n\v\f\r]*([+-]?[0-9]+)", str(v))
    if not m:
        return None
    x = int(m.group(1))
    return float(x) if -2**31 <= x < 2**31 else None


def frame_work(n, fs, opts, win_key, default_win_s=None, f0_key=None, default_f0_min=55.0):
    """A low estimate of the frame samples a call processes: (signal + window) / hop x window, the
    window from win_key, else default_win_s seconds, else two periods of the lowest f0."""
    if not (math.isfinite(fs) and fs > 0):
        return 0.0
    hop = _integer(opts.get("timestep")) if "timestep" in opts else None
    if not (hop and hop >= 1):
        hop = max(1.0, math.floor(fs * 0.005))
    win = _integer(opts.get(win_key)) if win_key in opts else None
    if not (win and win >= 1):
        if default_win_s is not None:
            win = fs * default_win_s
        else:
            f0_min = _number(opts.get(f0_key)) if f0_key in opts else None
            win = max(2.0 * fs / (f0_min if f0_min and f0_min > 0 else default_f0_min), 2.0 * hop)
    return (n + win) / hop * win


def _curve_words(entry):
    """A curve entry as the module reads it: its real values as float32 (None: refused)."""
    try:
        a = np.asarray(entry)
    except (ValueError, TypeError):
        return None
    if a.ndim > 1 or a.dtype.kind not in "fiu":
        return None
    with np.errstate(all="ignore"):
        return a.ravel().astype(np.float32)


def transform_output_estimate(n, curves, opts):
    """About the output length: n stretched by 1 + the largest stretch value, over the playback rate."""
    out = float(n)
    v = _curve_words(curves.get("tsfs_vs"))
    if "tsfs_ts" in curves and v is not None and v.size:
        top = float(np.max(np.where(np.isnan(v), 0.0, v)))
        out *= 1.0 + max(top, 0.0)
    pbf = _number(opts.get("pbf")) if "pbf" in opts else None
    if pbf and pbf > 0:
        out /= pbf
    return out


# The transform's frame limits (engine/transform_configure.cpp): a window of at most 2^21
# samples, 2^28 frame samples for the lead-in and each second, the resampling reach of 3 samples.
TRANSFORM_MAX_WINDOW = 2 ** 21
TRANSFORM_MAX_FRAME_WORK = 2.0 ** 28


def transform_work(n, fs, curves, opts):
    """The frame samples of a transform call, (input + output + window) / hop x window, with the
    frame laid out as the engine lays it out: the inner window (winlen_inner, else 1.5 periods of
    f0_min, at least two hops), the lag room (half a period of max(f0_min, 20 Hz)) and the room the
    resampling at the pitch-factor limit psf_max reads around it (psf_max: the option, else the
    largest value of the psfs curve, else 2).  0 for settings the engine refuses before any frame."""
    fs = float(np.float32(fs)) if isinstance(fs, float) and abs(fs) <= FLOAT32_MAX else math.nan
    if not (math.isfinite(fs) and fs > 0):
        return 0.0

    def read(key, reader, default):
        return reader(opts[key]) if key in opts else default

    hop = read("timestep", _integer, math.floor(fs * 0.005))
    f0_min = read("f0_min", _number, 55.0)
    if hop is None or hop < 1 or f0_min is None or not f0_min > 0:
        return 0.0
    f0_len = math.ceil(2.0 * fs / f0_min)
    inner = read("winlen_inner", _integer, max(math.ceil(1.5 * fs / f0_min), 2 * hop))
    if f0_len > TRANSFORM_MAX_WINDOW or inner is None or inner < hop:
        return 0.0
    lag = math.ceil(0.5 * fs / max(f0_min, 20.0))
    psf_max = 2.0
    v = _curve_words(curves.get("psfs_vs"))
    t = _curve_words(curves.get("psfs_ts"))
    if t is not None and t.size and v is not None and v.size:
        psf_max = float(np.max(v))
    psf_max = read("psf_max", _number, psf_max)
    if psf_max is None or not (math.isfinite(psf_max) and psf_max > 0):
        return 0.0
    half = inner // 2
    reach = (half + max(lag, hop)) * max(1.0, psf_max) + 3
    if reach >= TRANSFORM_MAX_WINDOW:
        return 0.0
    side = max(hop, lag + 1, math.ceil(reach) - (inner - half) + 1, (f0_len - inner + 1) // 2)
    window = inner + 2 * side
    if window > TRANSFORM_MAX_WINDOW or (fs + 0.5 * window) / hop * window > TRANSFORM_MAX_FRAME_WORK:
        return 0.0
    # The envelope's edge kernel, set up once: a Blackman window of 2 b + 1 points, b the bins of
    # es_dcny_window_bandwidth in the f0 sub-frame's spectrum (at most 2^20), about a frame sample each.
    bandwidth = read("es_dcny_window_bandwidth", _number, 0.0) or 0.0
    f0_fft = 2 * (1 << max(0, f0_len - 1).bit_length())
    kernel = 2.0 * min(max(f0_fft * 1.1 * bandwidth / fs, 0.0), 2.0 ** 20)
    return (n + transform_output_estimate(n, curves, opts) + window) / hop * window + kernel


def finite_input(values):
    return values is not None and bool(np.all(np.isfinite(values)))


def fuzz_transform(data):
    fdp = atheris.FuzzedDataProvider(data)
    # Up to 1024 samples (a few dozen frames, every path of the frame loop) and frame work up to
    # MAX_TRANSFORM_WORK: a millisecond or two a call.
    signal, values = make_signal(fdp, 1024)
    fs = pick(fdp, RATES) if fdp.ConsumeIntInRange(0, 3) == 0 else pick(fdp, RATES[:6])
    curves = make_curves(fdp) if fdp.ConsumeBool() else {}
    opts = make_options(fdp, TRANSFORM_KEYS)
    n = 0 if values is None else values.size
    if transform_work(n, fs, curves, opts) > MAX_TRANSFORM_WORK:
        return
    res = bounded_call(lurvanto.import_transform, (signal, fs, curves), opts, n)
    if res is None:
        return
    if values is None:
        raise Finding(f"accepted a signal of type {type(signal)}")
    if not (isinstance(res, list) and len(res) == 3 and is_float_array(res[0]) and isinstance(res[1], str)
            and is_float_array(res[2]) and res[2].size % 3 == 0):
        raise Finding(f"result of the wrong form: {res!r:.200}")
    json.loads(res[1])
    stretched = any(k.startswith("tsfs_ts") for k in curves) or any(str(k) == "pbf" for k in opts)
    if not stretched and res[0].size != n:
        raise Finding(f"output of {res[0].size} samples for {n} in")
    if finite_input(values) and np.isnan(res[0]).any():
        raise Finding("NaN in the output of a finite input")


def signal_call(data, func, keys, max_len=4096, **window):
    """Calls func(signal, fs, **options) from the fuzzer's bytes: (float32 values, fs, options, result),
    result None for a documented refusal or a call left out for its frame work (window: the
    frame_work arguments)."""
    fdp = atheris.FuzzedDataProvider(data)
    signal, values = make_signal(fdp, max_len)
    fs = pick(fdp, RATES)
    opts = make_options(fdp, keys)
    if frame_work(0 if values is None else values.size, fs, opts, "winlen", **window) > MAX_FRAME_WORK:
        return values, fs, opts, None
    result = bounded_call(func, (signal, fs), opts, 0 if values is None else values.size)
    if result is not None and values is None:
        raise Finding(f"accepted a signal of type {type(signal)}")
    return values, fs, opts, result


def fuzz_ola(data):
    values, fs, opts, y = signal_call(data, lurvanto.import_ola, ["winlen", "timestep"], default_win_s=0.01)
    if y is None:
        return
    n = values.size
    if not is_float_array(y) or y.size > n:
        raise Finding(f"result of the wrong form: {y!r:.200}")
    if finite_input(values):
        peak = float(np.abs(values).max(initial=0))
        if peak < 1e30:
            if np.isnan(y).any():
                raise Finding("NaN in the output of a finite input")
            # With the default frames at an ordinary rate, overlap-add re-synthesis returns its
            # input (elsewhere window sums under 2^-22 are replaced by 1 and counted, by design).
            if opts or not 1000.0 <= fs <= 200000.0:
                return
            err = float(np.abs(y.astype(np.float64) - values[: y.size]).max(initial=0))
            if err > 1e-5 * peak + 1e-37:
                raise Finding(f"re-synthesis differs from the input by {err} (peak {peak})")


def fuzz_f0(data):
    values, _, _, t = signal_call(data, lurvanto.import_estimation_f0,
                                  ["first_frame_at_t0", "winlen", "timestep", "f0_min", "f0_max"], max_len=1536, f0_key="f0_min")
    if t is None:
        return
    if not is_float_array(t) or t.size % 3:
        raise Finding(f"result of the wrong form: {t!r:.200}")
    tr = t.reshape(-1, 3)
    if not np.all(np.isin(tr[:, 2], (0.0, 1.0))):
        raise Finding(f"voicing flags other than 0 and 1: {tr[:5]}")
    if tr.shape[0] > 1 and np.any(np.diff(tr[:, 0]) < 0):
        raise Finding("frame times go backwards")
    if finite_input(values) and np.isnan(t).any():
        raise Finding("NaN in the f0 track of a finite input")


def fuzz_levels(data):
    fdp = atheris.FuzzedDataProvider(data)
    signal, values = make_signal(fdp)
    fs = pick(fdp, RATES)
    channels = pick(fdp, [1, 2, 3, 8, 0, -1, 65536, 65537, 2**31 - 1, 2**31, 2**40, 1.5, "2", None])
    win = pick(fdp, [0.01, 0.02, 0.0, -0.01, 1e-6, 1.0, 100.0, 1e30, math.nan, math.inf, 0.001])
    hop = pick(fdp, [0.005, 0.01, 0.0, -0.005, 1e-6, 1e-4, 1.0, 1e30, math.nan, math.inf])
    n = 0 if values is None else values.size
    res = bounded_call(lurvanto.import_estimate_channel_levels, (signal, fs, channels, win, hop), {}, n)
    if res is None:
        return
    if values is None:
        raise Finding(f"accepted a signal of type {type(signal)}")
    if not (isinstance(res, tuple) and len(res) == 2 and is_float_array(res[0]) and is_float_array(res[1])):
        raise Finding(f"result of the wrong form: {res!r:.200}")
    levels, times = res
    if levels.size != int(channels) * times.size:  # the count is anything int() takes
        raise Finding(f"{levels.size} levels for {times.size} frames of {channels} channels")
    if times.size > 1 and np.any(np.diff(times) <= 0):
        raise Finding("frame times do not increase")
    # Every sample non-silent, windows of a few samples: every level is a number.
    if (finite_input(values) and values.size and fs * win >= 2 and 1e-10 < np.abs(values).min()
            and np.isnan(levels).any()):
        raise Finding("NaN level of a finite, nowhere silent input")


def fuzz_convert(data):
    fdp = atheris.FuzzedDataProvider(data)
    k = fdp.ConsumeIntInRange(0, 4)
    x = (fdp.ConsumeRegularFloat() if k == 0 else pick(fdp, SPECIAL + [1e300, -1e300, 2**200, True])
         if k == 1 else pick(fdp, ["1", None, [1.0], b"1", np.float32(2.0), np.float64(-3.0), 10**400]) if k == 2
         else fdp.ConsumeFloatInRange(-400.0, 400.0))
    for name in ("db2lin", "lin2db"):
        func = getattr(lurvanto, name)
        y = bounded_call(func, (x,), {}, 0)
        if y is None:
            continue
        if not isinstance(y, float):
            raise Finding(f"{name} returned {type(y)}")
        try:
            xf = np.float32(x)
        except (TypeError, ValueError, OverflowError):
            raise Finding(f"{name} accepted {x!r}")
        with np.errstate(all="ignore"):
            want = (np.power(np.float32(10), xf * np.float32(0.05)) if name == "db2lin"
                    else np.float32(20) * np.log10(np.abs(xf)))
        if not (want == y or (math.isnan(want) and math.isnan(y)) or abs(y - want) <= 4e-7 * abs(want)):
            raise Finding(f"{name}({x!r}) = {y}, expected {want}")
    for name in ("eoi", "uneoi"):
        if getattr(lurvanto, name)() is not None:
            raise Finding(f"{name} returned a value")


TARGETS = {"transform": fuzz_transform, "ola": fuzz_ola, "f0": fuzz_f0, "levels": fuzz_levels,
           "convert": fuzz_convert}


def main():
    args = sys.argv[1:]
    name = os.environ.get("FUZZ_TARGET", "")
    if args and args[0] in TARGETS:
        name = args.pop(0)
    if name not in TARGETS:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(TARGETS)}}} [libFuzzer options] [corpus dirs]\n"
                 f"   or: FUZZ_TARGET={{{','.join(TARGETS)}}} {sys.argv[0]} [libFuzzer options] [corpus dirs]")
    # The runs libFuzzer starts for -merge, -fork and -jobs: a shell command of argv[0] and the
    # options, the target from the environment.
    os.environ["FUZZ_TARGET"] = name
    np.seterr(all="ignore")
    command = f"{shlex.quote(sys.executable)} {shlex.quote(os.path.abspath(__file__))}"
    atheris.Setup([command] + args, TARGETS[name])
    atheris.Fuzz()


if __name__ == "__main__":
    main()
