#!/usr/bin/env bash
# Builds the FFT library of one revision as a shared object for bench_ab, and
# the driver itself:
#   bench/ab_build.sh OUT NAME SOURCE [cmake arguments...]
# SOURCE is a git revision of this repository (exported with git archive) or a
# source directory (a worktree as it is, uncommitted changes included).  The
# result is OUT/NAME.so; OUT/bench_ab is the driver.  Example:
#   bench/ab_build.sh /tmp/ab old main && bench/ab_build.sh /tmp/ab new .
#   taskset -c 2 /tmp/ab/bench_ab /tmp/ab/old.so /tmp/ab/new.so --orders 6-20
set -euo pipefail
out=$1 name=$2 source=$3
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ -d "$source" ]; then
  src=$(cd "$source" && pwd)
else
  src="$out/$name-src"
  rm -rf "$src"
  mkdir -p "$src"
  git -C "$root" archive "$source" | tar -x -C "$src"
fi
cmake -S "$src" -B "$out/$name-build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$out/$name-build" -j"${AB_JOBS:-3}" --target fps
c++ -shared -o "$out/$name.so" -Wl,--whole-archive "$out/$name-build/fftlib/libfps.a" -Wl,--no-whole-archive \
    -Wl,-Bsymbolic
c++ -O2 -std=c++20 -I"$root/fftlib/include" "$root/bench/bench_ab.cpp" -o "$out/bench_ab"
