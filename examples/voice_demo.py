"""Transforms a voice signal and measures the result.

Usage: python voice_demo.py [in.wav [out.wav]]

Runs the pitch and time transform (an upward shift by a factor of 1.5, then a
1.5x stretch) and measures the f0 of the input and of each output with the f0
estimator (over a window of four periods of its lowest f0), the overlap-add
re-synthesis and the channel levels.  The pitch
ratio is compared frame by frame: the output's f0 over the input's f0 in the
frames where both are voiced with a steady f0.  With a second path the
pitch-shifted signal is written there as 16-bit PCM.

Without an argument a vowel-like voice is synthesised: a harmonic tone whose
f0 glides and carries vibrato, shaped by three formant resonances, between
short stretches of silence.  A WAV file holds 8-, 16-, 24- or 32-bit integer
or 32- or 64-bit float samples, mono, stereo or more channels (mixed down to
mono).  A file that cannot be used ends the run with one line naming it.
"""
import json
import math
import struct
import sys
import wave

import numpy as np


class InputFileError(ValueError):
    """A WAV file the demo cannot use; the text names the file and the fault."""


# Format tags of the fmt chunk.
PCM, IEEE_FLOAT, EXTENSIBLE = 0x0001, 0x0003, 0xFFFE


def _chunks(data):
    """(id, body, declared size) of each RIFF chunk after the WAVE header; a chunk that
    runs past the end of the file is cut there and is the last."""
    pos = 12
    while pos + 8 <= len(data):
        cid, size = struct.unpack_from("<4sI", data, pos)
        yield cid, data[pos + 8:pos + 8 + size], size
        pos += 8 + size + (size & 1)


def read_wav(path):
    """Reads a WAV file: returns (mono float32 samples in [-1, 1), sample rate in Hz).

    Integer samples (8-bit unsigned, 16-, 24- or 32-bit signed) are scaled by their
    full scale, float samples (32 or 64 bits) are taken as they are, and the channels
    are averaged.  Raises InputFileError for a missing or unreadable file, a file
    that is not WAV, one without samples, and sample formats outside that list.
    """
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        raise InputFileError("%s: no such file" % path) from None
    except IsADirectoryError:
        raise InputFileError("%s: is a directory, not a WAV file" % path) from None
    except OSError as e:
        raise InputFileError("%s: cannot be read (%s)" % (path, e.strerror or e)) from None
    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise InputFileError("%s: not a WAV file (no RIFF/WAVE header)" % path)
    fmt = samples = cut = None
    for cid, body, size in _chunks(data):
        if len(body) < size:
            cut = (cid, size)
        if cid == b"fmt " and fmt is None:
            fmt = body
        elif cid == b"data" and samples is None:
            samples = body
    if samples is None and cut is not None:
        # A chunk that declares more bytes than the file holds hides the chunks after it.
        raise InputFileError("%s: not a usable WAV file (its %r chunk declares %d bytes, past the end of the "
                             "file, and no data chunk comes before it)"
                             % (path, cut[0].decode("latin-1"), cut[1]))
    if fmt is None or len(fmt) < 16:
        raise InputFileError("%s: not a usable WAV file (no complete fmt chunk)" % path)
    tag, channels, fs, _, _, bits = struct.unpack_from("<HHIIHH", fmt)
    if tag == EXTENSIBLE and len(fmt) >= 26:
        tag = struct.unpack_from("<H", fmt, 24)[0]  # the first two bytes of the sub-format GUID
    kinds = {(PCM, 8): "u1", (PCM, 16): "<i2", (PCM, 24): "i3", (PCM, 32): "<i4",
             (IEEE_FLOAT, 32): "<f4", (IEEE_FLOAT, 64): "<f8"}
    if (tag, bits) not in kinds:
        what = {PCM: "%d-bit integer" % bits, IEEE_FLOAT: "%d-bit float" % bits}.get(
            tag, "format tag 0x%04x (%d bits)" % (tag, bits))
        raise InputFileError("%s: unsupported sample format: %s (this reader takes 8-, 16-, 24- or 32-bit "
                             "integer and 32- or 64-bit float samples)" % (path, what))
    if channels < 1:
        raise InputFileError("%s: the WAV header declares no channels" % path)
    if fs < 1:
        raise InputFileError("%s: the WAV header declares a sample rate of 0 Hz" % path)
    if samples is None:
        raise InputFileError("%s: empty WAV file (no data chunk)" % path)
    width = bits // 8
    frames = len(samples) // (width * channels)
    if frames == 0:
        raise InputFileError("%s: empty WAV file (no samples)" % path)
    raw = samples[:frames * width * channels]
    kind = kinds[(tag, bits)]
    if kind == "u1":
        x = (np.frombuffer(raw, np.uint8).astype(np.float64) - 128.0) / 128.0
    elif kind == "i3":
        b = np.frombuffer(raw, np.uint8).reshape(-1, 3).astype(np.int32)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        x = np.where(v >= 1 << 23, v - (1 << 24), v) / float(1 << 23)
    elif kind[1] == "i":
        x = np.frombuffer(raw, kind).astype(np.float64) / float(1 << (bits - 1))
    else:
        x = np.frombuffer(raw, kind).astype(np.float64)
        if not np.isfinite(x).all():
            raise InputFileError("%s: holds samples that are not finite numbers" % path)
    return x.reshape(-1, channels).mean(axis=1).astype(np.float32), float(fs)


def write_wav(path, x, fs):
    """Writes x as mono 16-bit PCM, clipped to the 16-bit range."""
    pcm = np.clip(np.round(np.asarray(x, np.float64) * 32767.0), -32768, 32767).astype("<i2")
    try:
        with wave.open(path, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(int(round(fs)))
            w.writeframes(pcm.tobytes())
    except OSError as e:
        raise InputFileError("%s: cannot be written (%s)" % (path, e.strerror or e)) from None


def synthesise_voice(fs=16000.0, seconds=1.6, silence=0.2):
    """A sung /a/-like vowel: returns (signal, true f0 per sample, 0 in the silences)."""
    n = int(seconds * fs)
    t = np.arange(n) / fs
    f0 = 140.0 * (1.0 + 0.25 * t / seconds) * (1.0 + 0.02 * np.sin(2 * np.pi * 5.5 * t))
    phase = 2 * np.pi * np.cumsum(f0) / fs
    formants = [(700.0, 110.0, 1.0), (1220.0, 120.0, 0.5), (2600.0, 160.0, 0.25)]
    signal = np.zeros(n)
    for k in range(1, int(fs / 2 / f0.max())):
        fk = k * f0
        gain = sum(a / (1.0 + ((fk - fc) / bw) ** 2) for fc, bw, a in formants) + 0.02
        signal += gain / k * np.sin(k * phase)
    envelope = np.clip(np.minimum(t, seconds - t) / 0.03, 0.0, 1.0)  # soft onset and release
    signal *= 0.5 * envelope / np.abs(signal).max()
    pad = np.zeros(int(silence * fs))
    truth = np.concatenate([pad, f0, pad])
    return np.concatenate([pad, signal, pad]).astype(np.float32), truth


F0_RANGE = dict(f0_min=70, f0_max=800)  # Hz: the range of speaking and singing voices
# The analysis window in periods of f0_min.  The estimator's default of two periods leaves
# the harmonics of a low voice unresolved, and it reads voices near 100 Hz 1-2 % high
# (bench/demo_f0_window.py); four periods resolve them.
F0_WINDOW_PERIODS = 4


def f0_options(fs):
    """The estimator's options: the f0 range, and a window of F0_WINDOW_PERIODS periods of
    its lowest f0 (in samples)."""
    return dict(F0_RANGE, winlen=int(math.ceil(F0_WINDOW_PERIODS * fs / F0_RANGE["f0_min"])))


def f0_track(lurvanto, x, fs):
    """import_estimation_f0 returns one flat float32 array of (time s, f0 Hz, voicing 0/1)
    triples; returns (times, f0s, voiced) as three arrays."""
    track = lurvanto.import_estimation_f0(x, fs, **f0_options(fs)).reshape(-1, 3)
    return track[:, 0], track[:, 1], track[:, 2] > 0.5


def steady(track, tolerance=0.05):
    """The voiced frames whose f0 is within tolerance of both neighbours' f0: noise that the
    estimator calls voiced has no steady f0, so this leaves it out."""
    _, f0, voiced = track
    prev = np.r_[np.nan, f0[:-1]]
    nxt = np.r_[f0[1:], np.nan]
    with np.errstate(invalid="ignore", divide="ignore"):
        return voiced & (np.abs(prev / f0 - 1) < tolerance) & (np.abs(nxt / f0 - 1) < tolerance)


def frame_ratio(track_in, track_out, time_scale=1.0):
    """Median over frames of f0_out / f0_in where both are voiced with a steady f0: each output
    frame at time t is compared with the input frame nearest to t / time_scale.  Returns
    (ratio, frames)."""
    t_in, f_in, _ = track_in
    t_out, f_out, _ = track_out
    if len(t_in) == 0 or len(t_out) == 0:
        return float("nan"), 0
    hop = float(t_in[1] - t_in[0]) if len(t_in) > 1 else 1.0
    idx = np.round((t_out / time_scale - t_in[0]) / hop).astype(int)
    inside = (idx >= 0) & (idx < len(t_in))
    both = np.zeros(len(t_out), bool)
    both[inside] = steady(track_out)[inside] & steady(track_in)[idx[inside]]
    if not both.any():
        return float("nan"), 0
    return float(np.median(f_out[both] / f_in[idx[both]])), int(both.sum())


def show_transforms(lurvanto, signal, fs, track_in, out_path):
    # import_transform returns [output signal, statistics as JSON text, f0 track (empty
    # unless output_f0=True)].
    shifted, stats, _ = lurvanto.import_transform(signal, fs, {}, psf=1.5)
    ratio, frames = frame_ratio(track_in, f0_track(lurvanto, shifted, fs))
    print("transform, pitch x1.5: %d samples, f0 ratio output/input %.3f (median over %d frames steadily voiced in both)"
          % (len(shifted), ratio, frames))
    # A stretch value v > 0 lengthens the local duration by 1 + v.
    stretch = {"tsfs_ts": [0.0], "tsfs_vs": [0.5]}
    stretched, _, _ = lurvanto.import_transform(signal, fs, stretch)
    scale = len(stretched) / len(signal) if len(signal) else float("nan")
    ratio, frames = frame_ratio(track_in, f0_track(lurvanto, stretched, fs), time_scale=scale)
    print("transform, stretch x1.5: %d -> %d samples (ratio %.3f), f0 ratio output/input %.3f (%d frames)"
          % (len(signal), len(stretched), scale, ratio, frames))
    counters = json.loads(stats)
    shown = ", ".join("%s %s" % (k, v) for k, v in list(counters.items())[:6])
    print("statistics of the pitch shift (JSON, %d counters): %s, ..." % (len(counters), shown))
    if out_path:
        write_wav(out_path, shifted, fs)
        print("pitch-shifted signal written to %s" % out_path)


def run(argv):
    truth = None
    if len(argv) > 3:
        raise InputFileError("usage: voice_demo.py [in.wav [out.wav]]")
    if len(argv) > 1:
        signal, fs = read_wav(argv[1])
        source = argv[1]
    else:
        fs = 16000.0
        signal, truth = synthesise_voice(fs)
        source = "synthesised vowel"
    import lurvanto  # after the input is read, so that a bad file is reported first

    print("lurvanto %s: %s, %.2f s at %g Hz" % (lurvanto.import_version, source, len(signal) / fs, fs))

    track_in = f0_track(lurvanto, signal, fs)
    times, f0, voiced = track_in
    hop = 1000 * (times[1] - times[0]) if len(times) > 1 else 0.0
    print("f0 track (f0 %d-%d Hz, window %.1f ms): %d frames, hop %.1f ms, voiced fraction %s"
          % (F0_RANGE["f0_min"], F0_RANGE["f0_max"], 1000 * f0_options(fs)["winlen"] / fs, len(times), hop,
             "%.2f" % voiced.mean() if len(times) else "-"))
    if voiced.any():
        lo, mid, hi = np.percentile(f0[voiced], [5, 50, 95])
        print("f0 over voiced frames: median %.1f Hz, 5-95 %% range %.1f to %.1f Hz (extremes %.1f, %.1f Hz)"
              % (mid, lo, hi, f0[voiced].min(), f0[voiced].max()))
        if truth is not None:
            idx = np.clip(np.round(times[voiced] * fs).astype(int), 0, len(truth) - 1)
            ref = truth[idx]
            ok = ref > 0
            err = np.abs(f0[voiced][ok] / ref[ok] - 1.0)
            print("f0 against the synthesis: median error %.2f %%, %.0f %% of voiced frames within 3 %%"
                  % (100 * np.median(err), 100 * np.mean(err < 0.03)))

    out = lurvanto.import_ola(signal, fs)
    ref = signal[:len(out)].astype(np.float64)
    diff = out.astype(np.float64) - ref
    snr = 10 * np.log10(max(np.sum(ref ** 2), 1e-300) / max(np.sum(diff ** 2), 1e-300))
    print("overlap-add: %d of %d samples back, max abs error %.2e, SNR %.1f dB"
          % (len(out), len(signal), np.abs(diff).max() if len(out) else 0.0, snr))

    # Channel levels are relative: each channel's RMS over the mean RMS of all channels,
    # frame by frame, so they say how loud the channels are against each other.
    levels, _ = lurvanto.import_estimate_channel_levels(np.stack([signal, 0.5 * signal], axis=1), fs, 2, 0.05, 0.025)
    pairs = levels.reshape(-1, 2)
    pairs = pairs[np.isfinite(pairs).all(axis=1)]
    if len(pairs):
        left, right = pairs[:, 0].mean(), pairs[:, 1].mean()
        print("relative channel levels (RMS over the mean of both) of the voice and the voice at half amplitude: "
              "%.3f and %.3f, a difference of %.2f dB" % (left, right, lurvanto.lin2db(float(right / left))))

    show_transforms(lurvanto, signal, fs, track_in, argv[2] if len(argv) > 2 else None)


def main(argv):
    try:
        run(argv)
    except InputFileError as e:
        print("voice_demo: %s" % e, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
