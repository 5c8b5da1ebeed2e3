#!/usr/bin/env bash
# Installs the module and runs the example on a synthesised voice.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f examples/voice_demo.py ]; then
  echo "The Python module is not there yet: only the FFT library and its tests are built so far."
  exit 0
fi
python3 -m pip install -q --disable-pip-version-check nanobind scikit-build-core numpy
python3 -m pip install -q --disable-pip-version-check .
python3 examples/voice_demo.py "$@"
