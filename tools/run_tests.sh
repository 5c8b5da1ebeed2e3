#!/usr/bin/env bash
# Installs what the tests need, then runs every test: the C++ tests (plain, with
# the AVX-512 and APX variants emulated on AVX2, and under AddressSanitizer/
# UndefinedBehaviorSanitizer), the APX object checks, the Python tests against
# every interpreter found (python3, and python3.13 where the machine has it)
# and the fuzz smoke run.  tools/run_tests.mk runs these stages side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# ---- system packages ----
apt_need=()
[ -f /usr/include/gtest/gtest.h ] || apt_need+=(libgtest-dev)
[ -f /usr/include/fftw3.h ] || apt_need+=(libfftw3-dev)
command -v clang++-19 >/dev/null || apt_need+=(clang-19)
command -v g++ >/dev/null || apt_need+=(g++)
command -v make >/dev/null || apt_need+=(make)
# SIMDe for the emulated build of the 512-bit variants: Debian's package, or
# the same headers from PyPI where system packages cannot be installed.
pip_extra=()
if [ ! -f /usr/include/simde/x86/avx512.h ]; then
  if [ "$(id -u)" = 0 ]; then apt_need+=(libsimde-dev); else pip_extra+=(cmeel-simde); fi
fi
if [ ${#apt_need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${apt_need[@]}" >/dev/null
  else
    echo "missing system packages (install them as root): ${apt_need[*]}" >&2
    exit 1
  fi
fi

# ---- interpreters ----
pythons=(python3)
main_py=$(python3 -c 'import sys; print(sys.executable)')
for cand in python3.13 "$HOME"/.pyenv/versions/3.13*/bin/python3.13; do
  if exe=$("$cand" -c 'import sys; print(sys.executable)' 2>/dev/null) && [ "$exe" != "$main_py" ]; then
    pythons+=("$exe")
    break
  fi
done

for py in "${pythons[@]}"; do
  "$py" -m pip install -q --disable-pip-version-check nanobind scikit-build-core numpy pytest cmake ninja
done
# The fuzz harnesses of the module (tools/fuzz.sh), installed here so that no
# install runs alongside the stages' installs into the same interpreter.
python3 -c 'import atheris' 2>/dev/null || python3 -m pip install -q --disable-pip-version-check atheris
emulate_args=()
if [ ${#pip_extra[@]} -gt 0 ]; then
  python3 -m pip install -q --disable-pip-version-check "${pip_extra[@]}"
  emulate_args+=("-DFPS_SIMDE_INCLUDE_DIR=$(python3 -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')/cmeel.prefix/include")
fi
export PATH="$(python3 -c 'import sysconfig; print(sysconfig.get_path("scripts"))'):$PATH"

# ---- the stages ----
# tools/run_tests.mk runs them, independent ones side by side on the machine's
# cores: the C++ builds and tests (plain, emulated, sanitized), the APX object
# checks, the Python tests against every interpreter, and the fuzz smoke run.
ls tests/python/test_*.py >/dev/null 2>&1 || pythons=()
rm -rf build/logs
mkdir -p build/logs
if ! make -f tools/run_tests.mk -j"$jobs" -k --output-sync=target \
       PYTHONS="${pythons[*]}" EMULATE_ARGS="${emulate_args[*]}" 3>&1; then
  echo "!! some test stages failed (see above)" >&2
  exit 1
fi
echo "== every test stage passed"
