"""Sizes and rates the engine cannot work with reach Python as ValueError:
never a hang (the interpreter lock is held throughout) nor a crash.  Each case
runs in its own interpreter under a timeout."""
import subprocess
import sys
import textwrap

import pytest

CASES = [
    ("ola_window_0", "import_ola(x, 16000.0, winlen=0)"),
    ("ola_hop_0", "import_ola(x, 16000.0, timestep=0)"),
    ("ola_hop_above_window", "import_ola(x, 16000.0, winlen=100, timestep=300)"),
    ("ola_window_1", "import_ola(x, 16000.0, winlen=1, timestep=1)"),
    ("ola_fs_0", "import_ola(x, 0.0)"),
    ("ola_fs_negative", "import_ola(x, -16000.0)"),
    ("ola_fs_nan", "import_ola(x, float('nan'))"),
    ("ola_fs_inf", "import_ola(x, float('inf'))"),
    ("ola_fs_150_default_hop_0", "import_ola(x, 150.0)"),
    ("f0_window_0", "import_estimation_f0(x, 16000.0, winlen=0)"),
    ("f0_hop_0", "import_estimation_f0(x, 16000.0, timestep=0)"),
    ("f0_hop_above_window", "import_estimation_f0(x, 16000.0, winlen=400, timestep=900)"),
    ("f0_fs_0", "import_estimation_f0(x, 0.0)"),
    ("f0_fs_nan", "import_estimation_f0(x, float('nan'))"),
    ("f0_fs_150_default_hop_0", "import_estimation_f0(x, 150.0)"),
    ("f0_min_0", "import_estimation_f0(x, 16000.0, f0_min=0)"),
    ("f0_min_negative", "import_estimation_f0(x, 16000.0, f0_min=-50)"),
    ("f0_min_above_max", "import_estimation_f0(x, 16000.0, f0_min=500, f0_max=200)"),
    ("f0_tiny_window", "import_estimation_f0(x, 16000.0, winlen=8)"),
    ("f0_low_rate", "import_estimation_f0(x, 400.0)"),
    ("levels_no_channel", "import_estimate_channel_levels(x, 16000.0, 0, 0.01, 0.005)"),
    ("levels_sub_sample_hop", "import_estimate_channel_levels(x, 16000.0, 2, 0.01, 1e-6)"),
    ("levels_negative_window", "import_estimate_channel_levels(x, 16000.0, 2, -0.5, 0.005)"),
]

# Refusals whose message must name the argument the caller passed (third column).
NAMED = [
    ("transform_fs_1000", "import_transform(x, 1000.0, {})", "fs"),
    ("transform_f0_min_5000", "import_transform(x, 16000.0, {}, f0_min=5000, f0_max=6000)", "f0_min"),
    ("transform_f0_min_tiny", "import_transform(x, 16000.0, {}, f0_min=0.003)", "f0_min"),
    ("f0_min_tiny", "import_estimation_f0(x, 16000.0, f0_min=0.003)", "f0_min"),
    ("f0_winlen_huge", "import_estimation_f0(x, 16000.0, winlen=10**7)", "winlen"),
    # Work growing with the square of the frame: refused with the smallest timestep accepted.
    ("transform_huge_inner_window", "import_transform(x[:8000], 16000.0, {}, winlen_inner=10**6)", "winlen_inner"),
    ("ola_huge_window", "import_ola(x[:100], 16000.0, winlen=2_000_000)", "timestep to at least"),
    ("ola_huge_window_hop_1", "import_ola(x[:100], 16000.0, winlen=2e7, timestep=1)", "winlen"),
    ("levels_fs_nan", "import_estimate_channel_levels(x, float('nan'), 2, 0.01, 0.005)", "fs must"),
    ("levels_fs_negative", "import_estimate_channel_levels(x, -16000.0, 2, 0.01, 0.005)", "fs must"),
    ("levels_many_channels", "import_estimate_channel_levels(x, 16000.0, 2**31 - 1, 0.01, 0.005)", "channels"),
    ("levels_many_channels_empty_window", "import_estimate_channel_levels(x, 16000.0, 10**8, 0.0, 0.005)",
     "channels"),
]


@pytest.mark.parametrize("name, call, word", [c if len(c) == 3 else (*c, "") for c in CASES + NAMED],
                         ids=[c[0] for c in CASES + NAMED])
def test_refused_with_value_error(name, call, word):
    script = textwrap.dedent(f"""
        import numpy as np
        from lurvanto import *
        x = (np.sin(np.arange(8000) * 0.05) * 0.5).astype(np.float32)
        try:
            {call}
        except ValueError as e:
            print("ValueError:", e)
        else:
            print("accepted")
    """)
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.startswith("ValueError: "), r.stdout
    assert word in r.stdout[len("ValueError: "):], r.stdout
