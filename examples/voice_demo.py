"""Transforms a voice signal and measures the result.

Usage: python voice_demo.py [file.wav [out.wav]]

Runs the pitch and time transform (an upward shift of a fifth, then a 1.5x
stretch), and measures the f0 of the input and of each output with the f0
estimator, the overlap-add re-synthesis and the channel levels.  With a second
path the pitch-shifted signal is written there as 16-bit PCM.

Without an argument a vowel-like voice is synthesised: a harmonic tone whose
f0 glides and carries vibrato, shaped by three formant resonances, between
short stretches of silence.  A WAV file (8-, 16-, 24- or 32-bit PCM, any
channel count, mixed down to mono) is read with the standard library.
"""
import sys
import wave

import numpy as np

import lurvanto


def synthesise_voice(fs=16000.0, seconds=1.6, silence=0.2):
    """A sung /a/-like vowel: returns (signal, true f0 per sample)."""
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


def read_wav(path):
    with wave.open(path, "rb") as w:
        fs, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
        raw = w.readframes(w.getnframes())
    if width == 1:
        x = (np.frombuffer(raw, np.uint8).astype(np.float32) - 128.0) / 128.0
    elif width == 2:
        x = np.frombuffer(raw, "<i2").astype(np.float32) / 32768.0
    elif width == 3:
        b = np.frombuffer(raw, np.uint8).reshape(-1, 3).astype(np.int32)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        x = (np.where(v >= 1 << 23, v - (1 << 24), v) / float(1 << 23)).astype(np.float32)
    elif width == 4:
        x = np.frombuffer(raw, "<i4").astype(np.float32) / 2147483648.0
    else:
        raise SystemExit("unsupported sample width: %d bytes" % width)
    return x.reshape(-1, channels).mean(axis=1).astype(np.float32), float(fs)


def write_wav(path, x, fs):
    pcm = np.clip(np.round(np.asarray(x, np.float64) * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(int(round(fs)))
        w.writeframes(pcm.tobytes())


def median_f0(x, fs):
    track = lurvanto.import_estimation_f0(x, fs, f0_min=70, f0_max=800).reshape(-1, 3)
    voiced = track[:, 2] > 0.5
    return float(np.median(track[voiced, 1])) if voiced.any() else float("nan")


def show_transforms(signal, fs, out_path):
    f0_in = median_f0(signal, fs)
    shifted, stats, _ = lurvanto.import_transform(signal, fs, {}, psf=1.5)
    print("transform, pitch x1.5: %d samples, median f0 %.1f -> %.1f Hz (ratio %.3f)"
          % (len(shifted), f0_in, median_f0(shifted, fs), median_f0(shifted, fs) / f0_in))
    # A stretch value v > 0 lengthens the local duration by 1 + v.
    stretch = {"tsfs_ts": np.array([0.0], np.float32), "tsfs_vs": np.array([0.5], np.float32)}
    stretched, _, _ = lurvanto.import_transform(signal, fs, stretch)
    print("transform, stretch x1.5: %d -> %d samples (ratio %.3f), median f0 %.1f Hz"
          % (len(signal), len(stretched), len(stretched) / len(signal), median_f0(stretched, fs)))
    print("statistics of the pitch shift: %s" % stats.replace("\n", " ")[:200])
    if out_path:
        write_wav(out_path, shifted, fs)
        print("pitch-shifted signal written to %s" % out_path)


def main(argv):
    truth = None
    if len(argv) > 1:
        signal, fs = read_wav(argv[1])
        source = argv[1]
    else:
        fs = 16000.0
        signal, truth = synthesise_voice(fs)
        source = "synthesised vowel"
    print("lurvanto %s: %s, %.2f s at %g Hz" % (lurvanto.import_version, source, len(signal) / fs, fs))

    track = lurvanto.import_estimation_f0(signal, fs, f0_min=70, f0_max=800).reshape(-1, 3)
    times, f0, voiced = track[:, 0], track[:, 1], track[:, 2] > 0.5
    print("f0 track: %d frames, hop %.1f ms" % (len(track), 1000 * (times[1] - times[0]) if len(times) > 1 else 0))
    print("voiced fraction: %.2f" % voiced.mean() if len(track) else "voiced fraction: -")
    if voiced.any():
        print("f0 median over voiced frames: %.1f Hz (range %.1f to %.1f Hz)"
              % (np.median(f0[voiced]), f0[voiced].min(), f0[voiced].max()))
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
    snr = 10 * np.log10(np.sum(ref ** 2) / max(np.sum(diff ** 2), 1e-300))
    print("overlap-add: %d of %d samples back, max abs error %.2e, SNR %.1f dB"
          % (len(out), len(signal), np.abs(diff).max() if len(out) else 0.0, snr))

    levels, _ = lurvanto.import_estimate_channel_levels(np.stack([signal, 0.5 * signal], axis=1), fs, 2, 0.05, 0.025)
    voiced_levels = levels.reshape(-1, 2)
    voiced_levels = voiced_levels[np.isfinite(voiced_levels).all(axis=1)]
    if len(voiced_levels):
        print("channel levels of (voice, voice at -6 dB): %.3f, %.3f (gain %.2f dB)"
              % (voiced_levels[:, 0].mean(), voiced_levels[:, 1].mean(),
                 lurvanto.lin2db(float(voiced_levels[:, 1].mean() / voiced_levels[:, 0].mean()))))

    show_transforms(signal, fs, argv[2] if len(argv) > 2 else None)


if __name__ == "__main__":
    main(sys.argv)
