#!/usr/bin/env bash
# Installs what the tests need, then runs every test: the C++ tests (plain, with
# the AVX-512 and APX variants emulated on AVX2, and under AddressSanitizer/
# UndefinedBehaviorSanitizer) and the Python tests against every interpreter
# found (python3, and python3.13 where the machine has it).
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
emulate_args=()
if [ ${#pip_extra[@]} -gt 0 ]; then
  python3 -m pip install -q --disable-pip-version-check "${pip_extra[@]}"
  emulate_args+=("-DFPS_SIMDE_INCLUDE_DIR=$(python3 -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')/cmeel.prefix/include")
fi
export PATH="$(python3 -c 'import sysconfig; print(sysconfig.get_path("scripts"))'):$PATH"

# ---- C++ tests ----
cmake -S . -B build/ctest -G Ninja -DLURVANTO_TESTS=ON -DLURVANTO_BENCH=ON >/dev/null
cmake --build build/ctest -j "$jobs"
ctest --test-dir build/ctest --output-on-failure -j "$jobs"

# The AVX-512 and APX variants compiled for AVX2, their 512-bit instructions
# emulated: their code runs here whatever this processor has.
cmake -S . -B build/emulated -G Ninja -DLURVANTO_TESTS=ON -DLURVANTO_EMULATE_WIDE=ON ${emulate_args[@]+"${emulate_args[@]}"} >/dev/null
cmake --build build/emulated -j "$jobs"
ctest --test-dir build/emulated --output-on-failure -j "$jobs"
# Wherever this processor runs a variant natively, the emulated build gives
# the same bits (on an AVX-512 machine: the 512-bit variants too).
build/ctest/tests/cpp/variant_results >build/variant-results-native.txt
build/emulated/tests/cpp/variant_results >build/variant-results-emulated.txt
if differing=$(grep -vxF -f build/variant-results-emulated.txt build/variant-results-native.txt); then
  echo "native and emulated results differ:" >&2
  echo "$differing" >&2
  exit 1
fi
echo "== native and emulated results identical for the variants run natively here:" \
     $(cut -d' ' -f1 build/variant-results-native.txt | sort -u)

# -O1 keeps the instrumented FFT kernels quick to compile; assertions stay on.
cmake -S . -B build/sanitize -G Ninja -DLURVANTO_TESTS=ON -DLURVANTO_SANITIZE=ON \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The APX variant compiled with APX encodings where a compiler has them.  No
# processor here runs them: the library is built that way and its objects are
# checked, APX encodings in the APX objects and in no other variant's.
if command -v clang++-19 >/dev/null; then
  cmake -S . -B build/apx-encoded -G Ninja -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
        -DLURVANTO_TESTS=ON >/dev/null
  cmake --build build/apx-encoded -j "$jobs" --target fps
  ctest --test-dir build/apx-encoded -R '^VariantInstructionSet[.]' --output-on-failure
fi

# ---- Python tests ----
if ls tests/python/test_*.py >/dev/null 2>&1; then
  for py in "${pythons[@]}"; do
    echo "== Python tests with $("$py" --version)"
    "$py" -m pip install -q --disable-pip-version-check --no-build-isolation "$root"
    (cd /tmp && "$py" -m pytest -q "$root/tests/python")
  done
fi

# ---- fuzz harnesses: replay every kept input and fuzz each entry point briefly ----
bash tools/fuzz.sh --smoke
