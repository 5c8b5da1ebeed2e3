"""examples/voice_demo.py and tools/demo.sh: the WAV files a user gives, one-line messages for
the rest, and the printed pitch ratio."""
import contextlib
import importlib.util
import io
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import wave

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
DEMO = ROOT / "examples" / "voice_demo.py"

spec = importlib.util.spec_from_file_location("voice_demo", DEMO)
voice_demo = importlib.util.module_from_spec(spec)
spec.loader.exec_module(voice_demo)

FS = 22050


def wav_bytes(samples, tag, bits, extensible=False):
    """A RIFF/WAVE file of interleaved integer codes or floats (tag 1 PCM, 3 float)."""
    channels = samples.shape[1]
    width = bits // 8
    if tag == 3:
        data = samples.astype("<f%d" % width).tobytes()
    elif bits == 8:
        data = (samples + 128).astype(np.uint8).tobytes()
    elif bits == 24:
        codes = samples.astype("<i4").reshape(-1)
        data = b"".join(struct.pack("<i", int(c))[:3] for c in codes)
    else:
        data = samples.astype("<i%d" % width).tobytes()
    block = channels * width
    if extensible:
        fmt = struct.pack("<HHIIHHHHIH14s", 0xFFFE, channels, FS, FS * block, block, bits, 22, bits, 0, tag,
                          b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71")
    else:
        fmt = struct.pack("<HHIIHH", tag, channels, FS, FS * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def test_read_wav_matches_the_standard_library_reader(tmp_path):
    # 16- and 24-bit files written by the standard library's wave module.
    rng = np.random.default_rng(1)
    for width in (2, 3):
        codes = rng.integers(-(1 << (8 * width - 1)), 1 << (8 * width - 1), size=(500, 2))
        path = tmp_path / ("std%d.wav" % width)
        with wave.open(str(path), "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(width)
            w.setframerate(FS)
            if width == 2:
                w.writeframes(codes.astype("<i2").tobytes())
            else:
                w.writeframes(b"".join(struct.pack("<i", int(c))[:3] for c in codes.reshape(-1)))
        x, fs = voice_demo.read_wav(str(path))
        assert fs == FS
        np.testing.assert_allclose(x, codes.mean(axis=1) / float(1 << (8 * width - 1)), atol=1e-6)


@pytest.mark.parametrize("tag, bits", [(1, 8), (1, 16), (1, 24), (1, 32), (3, 32), (3, 64)])
@pytest.mark.parametrize("channels", [1, 2])
@pytest.mark.parametrize("extensible", [False, True])
def test_read_wav_formats(tmp_path, tag, bits, channels, extensible):
    t = np.arange(300) / FS
    wave_ = 0.5 * np.sin(2 * np.pi * 440 * t)
    both = np.stack([wave_, -0.25 * wave_][:channels], axis=1)
    full = 1 << (bits - 1)
    samples = both if tag == 3 else np.round(both * full)
    path = tmp_path / "in.wav"
    path.write_bytes(wav_bytes(samples, tag, bits, extensible))
    x, fs = voice_demo.read_wav(str(path))
    assert fs == FS and x.dtype == np.float32 and x.shape == (300,)
    np.testing.assert_allclose(x, both.mean(axis=1), atol=2.0 / full if tag == 1 else 1e-7)


BAD_FILES = [
    ("missing.wav", None, "no such file"),
    ("folder.wav", "dir", "is a directory"),
    ("text.wav", b"hello, this is not audio\n", "not a WAV file"),
    ("zero.wav", b"", "not a WAV file"),
    ("empty.wav", wav_bytes(np.zeros((0, 2)), 1, 16), "empty WAV file"),
    ("nodata.wav", wav_bytes(np.zeros((0, 1)), 1, 16)[:-8], "empty WAV file"),
    ("adpcm.wav", wav_bytes(np.zeros((10, 1)), 2, 16), "unsupported sample format: format tag 0x0002"),
    ("int12.wav", wav_bytes(np.zeros((10, 1)), 1, 12), "unsupported sample format: 12-bit integer"),
    ("float16.wav", wav_bytes(np.zeros((10, 1)), 3, 16), "unsupported sample format: 16-bit float"),
    ("nan.wav", wav_bytes(np.full((10, 1), np.nan), 3, 32), "not finite"),
    # A chunk whose size runs past the end of the file, hiding the data chunk after it.
    ("longfmt.wav", b"RIFF\x24\0\0\0WAVEfmt \xff\xff\0\0" + struct.pack("<HHIIHH", 1, 1, FS, 2 * FS, 2, 16)
     + b"data\0\0\0\0", "its 'fmt ' chunk declares 65535 bytes, past the end"),
    ("longchunk.wav", wav_bytes(np.zeros((10, 1)), 1, 16).replace(b"data\x14\0\0\0", b"junk\0\0\0\x10"),
     "its 'junk' chunk declares 268435456 bytes, past the end"),
]


@pytest.mark.parametrize("name, content, says", BAD_FILES, ids=[b[0] for b in BAD_FILES])
def test_bad_files_end_in_one_line_naming_them(tmp_path, name, content, says):
    path = tmp_path / name
    if content == "dir":
        path.mkdir()
    elif content is not None:
        path.write_bytes(content)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    run = subprocess.run([sys.executable, str(DEMO), str(path)], capture_output=True, text=True, env=env,
                         timeout=120)
    lines = run.stderr.strip().splitlines()
    assert run.returncode == 2 and run.stdout == ""
    assert len(lines) == 1 and str(path) in lines[0] and says in lines[0], run.stderr


@pytest.mark.parametrize("args, says", [
    (["/nonexistent/voice.wav"], "/nonexistent/voice.wav: no such file"),
    ([str(DEMO), "/nonexistent/out.wav"], "/nonexistent/out.wav: cannot be written"),
    (["a", "b", "c"], "usage"),
])
def test_demo_script_checks_its_arguments_before_installing(args, says):
    run = subprocess.run(["bash", str(ROOT / "tools" / "demo.sh")] + args, capture_output=True, text=True,
                         env=dict(os.environ, PYTHON="/nonexistent/python"), timeout=60)
    lines = run.stderr.strip().splitlines()
    assert run.returncode == 2 and len(lines) == 1 and lines[0].startswith("demo.sh: ") and says in lines[0]


@pytest.mark.parametrize("voice", ["synthesised", "espeak-ng"])
def test_printed_ratios_are_the_requested_factors(tmp_path, voice):
    # The synthesised vowel, and a low speaking voice (about 100 Hz), on which an f0 window
    # of two periods of the lowest f0 read the ratio 1.7 % low.
    argv = ["voice_demo.py"]
    if voice == "espeak-ng":
        if not shutil.which("espeak-ng"):
            pytest.skip("espeak-ng is not installed")
        path = tmp_path / "espeak.wav"
        subprocess.run(["espeak-ng", "-v", "en", "-w", str(path),
                        "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore."],
                       check=True, timeout=60)
        argv.append(str(path))
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        voice_demo.run(argv)
    text = printed.getvalue()
    shift = re.search(r"pitch x1\.5: .*f0 ratio output/input ([0-9.]+)", text)
    stretch = re.search(r"stretch x1\.5: \d+ -> \d+ samples \(ratio ([0-9.]+)\), f0 ratio output/input ([0-9.]+)",
                        text)
    assert float(shift.group(1)) == pytest.approx(1.5, rel=0.01)
    assert float(stretch.group(1)) == pytest.approx(1.5, rel=0.001)
    assert float(stretch.group(2)) == pytest.approx(1.0, rel=0.01)
    assert "relative channel levels" in text and "JSON" in text
