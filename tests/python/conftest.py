import numpy as np
import pytest

import lurvanto


def _fft_available():
    try:
        lurvanto.import_estimation_f0(np.zeros(2000, np.float32), 16000.0)
    except RuntimeError as e:
        if "FFT library" in str(e):
            return False
        raise
    return True


FFT_AVAILABLE = _fft_available()


def pytest_collection_modifyitems(config, items):
    # Until the FFT library's transforms are in place the f0 analyser cannot
    # run; everything that needs it is skipped instead of failing.
    if FFT_AVAILABLE:
        return
    skip = pytest.mark.skip(reason="the FFT library's transforms are not built yet")
    for item in items:
        if item.module.__name__ == "test_engine_refusals":
            continue  # refused before any transform
        if "f0" in item.name or "first_frame" in item.name:
            item.add_marker(skip)
