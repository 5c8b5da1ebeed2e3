#!/usr/bin/env bash
# Runs examples/voice_demo.py: bash tools/demo.sh [in.wav [out.wav]]
#
# The module is installed with pip for the interpreter named by PYTHON (default
# python3; best a virtual environment's, see the README) the first time, and again
# only when its sources change or the installed copy is gone: a stamp in
# build/demo/ holds a hash of the sources and the installed file it gave.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
PYTHON=${PYTHON:-python3}

die() {
  echo "demo.sh: $*" >&2
  exit 2
}

[ $# -le 2 ] || die "usage: bash tools/demo.sh [in.wav [out.wav]]"
# The arguments are checked before anything is installed; voice_demo.py reads the file.
if [ $# -ge 1 ]; then
  [ -e "$1" ] || die "$1: no such file"
  [ -f "$1" ] || die "$1: not a regular file"
  [ -r "$1" ] || die "$1: cannot be read (permission denied)"
fi
if [ $# -ge 2 ]; then
  out_dir=$(dirname -- "$2")
  [ -d "$out_dir" ] || die "$2: cannot be written (no directory $out_dir)"
fi
command -v "$PYTHON" >/dev/null 2>&1 || die "no Python interpreter $PYTHON (name one with PYTHON=/path/to/python)"
# The interpreter's own path, so that a relative PYTHON=.venv/bin/python works from any directory.
PYTHON=$("$PYTHON" -c 'import sys; print(sys.executable)') || die "$PYTHON does not run"

sources_hash() {
  (cd "$root" && find CMakeLists.txt pyproject.toml module engine fftlib -type f -print0 |
    LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)
}
# The installed module's file, size and modification time ("" when it does not import).
installed_module() {
  (cd / && "$PYTHON" -c 'import os, lurvanto; s = os.stat(lurvanto.__file__); print(lurvanto.__file__, s.st_size, s.st_mtime_ns)' 2>/dev/null) || true
}

prefix=$("$PYTHON" -c 'import sys; print(sys.prefix)')
stamp="$root/build/demo/installed-$(printf '%s' "$prefix" | sha256sum | cut -c1-16)"
sources=$(sources_hash)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sources $(installed_module)" ]; then
  if [ -f "$stamp" ]; then
    echo "demo.sh: reinstalling lurvanto for $PYTHON ($prefix): its sources or the installed copy changed;" \
      "only what changed is compiled" >&2
  else
    echo "demo.sh: installing lurvanto for $PYTHON ($prefix); the first build compiles every C++ source" >&2
  fi
  needed="nanobind scikit-build-core numpy"
  command -v cmake >/dev/null 2>&1 || needed="$needed cmake"
  command -v ninja >/dev/null 2>&1 || needed="$needed ninja"
  # shellcheck disable=SC2086
  "$PYTHON" -m pip install -q --disable-pip-version-check $needed
  # Without build isolation the build tree under build/ is reused by the next install.
  "$PYTHON" -m pip install -q --disable-pip-version-check --no-build-isolation "$root"
  module=$(installed_module)
  [ -n "$module" ] || die "lurvanto was installed for $PYTHON but does not import"
  mkdir -p "$root/build/demo"
  echo "$sources $module" >"$stamp"
fi
exec "$PYTHON" "$root/examples/voice_demo.py" "$@"
