"""The Python snippet of README.md's "Run the main job" section runs as written, and what its
comments say holds."""
import contextlib
import io
import pathlib
import re

import numpy as np
import pytest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def main_job_snippet():
    text = README.read_text(encoding="utf-8")
    section = text.split("## Run the main job", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"```python\n(.*?)```", section, re.S)
    assert len(blocks) == 1, "the main-job section holds one Python snippet"
    return blocks[0]


@pytest.fixture(scope="module")
def ran():
    code = main_job_snippet()
    scope = {"__name__": "readme_snippet"}
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        exec(compile(code, str(README), "exec"), scope)
    return scope, printed.getvalue().splitlines()


def test_snippet_results_are_what_its_comments_say(ran):
    scope, lines = ran
    assert len(lines) == 4
    signal = scope["signal"]
    out, stats, f0_track = scope["out"], scope["stats"], scope["f0_track"]
    assert isinstance(stats, str) and len(out) == len(signal) and f0_track.size == 0
    assert lines[0].split()[0] == "16000" and int(lines[0].split()[1]) > 0 and lines[0].split()[2] == "0"
    assert float(lines[1]) == pytest.approx(1.5, abs=1e-3)
    assert float(lines[2]) == pytest.approx(150.0, rel=0.01)
    assert scope["track"].shape[1] == 3
    assert [float(v) for v in lines[3].strip("[] ").split()] == pytest.approx([4 / 3, 2 / 3], abs=1e-3)
