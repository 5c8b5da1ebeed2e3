#!/usr/bin/env bash
# Coverage-guided fuzzing of every entry point.
#
#   tools/fuzz.sh [--smoke | --quick] [SECONDS] [HARNESS ...]
#   tools/fuzz.sh [--quick] --merge HARNESS DIR ...
#
# Harnesses: fps (the FFT library's public functions, libFuzzer, every variant
# this processor runs; fps-emulated as well where the build has the emulated
# wide variants) and the module's transform, ola, f0, levels and convert
# (atheris).  Each runs SECONDS (default 60) over its kept corpus in
# tests/fuzz/corpus/<harness>, adding the new inputs it finds there.  A finding
# stops that harness and leaves its input in build/fuzz/findings/.
# --smoke replays every kept input and fuzzes each harness for a few seconds
# without changing the corpus (what the test command runs), in a build of its
# own (build/fuzz-smoke) whose FFT library compiles at -O0.  Where the build
# offers the emulated wide variants, that one tree, emulated, serves fps-emulated
# and the module's harnesses, and fps runs only on processors with AVX-512:
# elsewhere fps-emulated runs every variant fps would.
# The fuzz build runs everything under AddressSanitizer and UndefinedBehaviorSanitizer;
# --quick uses a build with the coverage instrumentation only (build/fuzz-quick), several
# times as many executions per second, for long runs.
# FUZZ_FORK=N runs N worker processes per harness (libFuzzer's -fork) sharing its corpus.
# --merge folds the inputs of other corpus directories (long runs elsewhere) into the kept
# corpus of HARNESS, minimised: the fewest inputs that together reach every edge the kept
# corpus and the directories reach (libFuzzer's -set_cover_merge=1 with -use_counters=0:
# edges, not hit counts, so the smoke's replay stays short); fps is weighed in the emulated
# build, so the wide variants count.  Inputs with names of their own (findings) always stay.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

smoke=0
quick=0
merge=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
if [ "${1:-}" = "--quick" ]; then quick=1; shift; fi
if [ "${1:-}" = "--merge" ]; then merge=1; shift; fi
seconds=60
if [ $merge = 0 ] && [[ "${1:-}" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
smoke_opts=()
if [ $smoke = 1 ]; then
  # A fixed seed, and a generous bound per call for loaded machines (hangs still end at -timeout).
  seconds=${FUZZ_SMOKE_SECONDS:-4}
  smoke_opts=(-seed=1)
  export FUZZ_TIME_BASE_S=${FUZZ_TIME_BASE_S:-15}
elif [ -n "${FUZZ_FORK:-}" ]; then
  smoke_opts=(-fork="$FUZZ_FORK")
fi
merge_dirs=()
if [ $merge = 1 ]; then
  [ $# -ge 2 ] || { echo "usage: $0 [--quick] --merge HARNESS DIR ..." >&2; exit 2; }
  harness=$1; shift
  for d in "$@"; do merge_dirs+=("$(cd "$d" && pwd)"); done
  # fps inputs are weighed in the emulated build, where every variant runs.
  [ "$harness" = fps ] && grep -q LURVANTO_EMULATE_WIDE CMakeLists.txt && harness=fps-emulated
  set -- "$harness"
fi
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(fps fps-emulated transform ola f0 levels convert)

command -v clang++-19 >/dev/null || { echo "fuzz.sh needs clang-19 (libFuzzer)" >&2; exit 1; }
python3 -c 'import atheris' 2>/dev/null ||
  python3 -m pip install -q --disable-pip-version-check atheris
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
parallel=(-j "$jobs")
# Not through the jobserver of a make that started this (tools/run_tests.mk):
# ninja takes no job beyond its first from make 4.3's.
unset MAKEFLAGS MFLAGS

build=build/fuzz
sanitizers=address,undefined
smoke_build=()
# The smoke run's build compiles the FFT library at -O0 (tests/fuzz/CMakeLists.txt).
if [ $smoke = 1 ]; then build=build/fuzz-smoke; smoke_build=(-DFUZZ_SMOKE_BUILD=ON); fi
runtime=asan_with_fuzzer.so  # the runtime preloaded into Python for the module's harnesses
if [ $quick = 1 ]; then build=build/fuzz-quick; sanitizers=; runtime=ubsan_with_fuzzer.so; fi

configure() {  # build dir, extra CMake options
  local dir=$1; shift
  cmake -S tests/fuzz -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ_SANITIZERS="$sanitizers" ${smoke_build[@]+"${smoke_build[@]}"} \
        "$@" >/dev/null
}

# The emulated wide variants: the SIMDe headers from Debian, or else from PyPI.
emulation=()
if grep -q LURVANTO_EMULATE_WIDE CMakeLists.txt; then
  emulation=(-DLURVANTO_EMULATE_WIDE=ON)
  [ -f /usr/include/simde/x86/avx512.h ] ||
    emulation+=("-DFPS_SIMDE_INCLUDE_DIR=$(python3 -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')/cmeel.prefix/include")
fi
# The trees: plain (fps), emulated (fps-emulated) and the module's; in the
# smoke run the emulated one has the module too.  A tree's options follow from
# its roles, so every harness configures it the same way.
plain=$build
emulated=$build-emulated
module_tree=$build
if [ $smoke = 1 ] && [ ${#emulation[@]} -gt 0 ]; then
  plain=$build-native
  emulated=$build
fi
configure_tree() {  # build dir
  local dir=$1 options=()
  [ "$dir" = "$emulated" ] && options+=("${emulation[@]}")
  [ "$dir" = "$module_tree" ] && options+=(-DLURVANTO_MODULE=ON -DPython_EXECUTABLE="$(command -v python3)")
  configure "$dir" ${options[@]+"${options[@]}"}
}
if [ $smoke = 1 ] && [ "$emulated" = "$build" ] && [ $# -eq 0 ] && ! grep -qw avx512f /proc/cpuinfo; then
  kept=()
  for h in "${harnesses[@]}"; do [ "$h" = fps ] || kept+=("$h"); done
  harnesses=("${kept[@]}")
fi

findings=$root/build/fuzz/findings
mkdir -p "$findings"
status=0

# Merge mode: minimise the kept corpus and the given directories into a fresh one,
# keep the named inputs, and put it in place of the kept corpus.
merge_into() {  # corpus, command...
  local corpus=$1; shift
  local fresh f
  fresh=$(mktemp -d)
  "$@" -set_cover_merge=1 -use_counters=0 -timeout=60 -rss_limit_mb=3072 "$fresh" "$corpus" "${merge_dirs[@]}" \
    >"$findings/merge.log" 2>&1 ||
    { tail -20 "$findings/merge.log" >&2; rm -rf "$fresh"; return 1; }
  for f in "$corpus"/*; do
    [ -e "$f" ] || continue
    [[ $(basename "$f") =~ ^[0-9a-f]{40}$ ]] && continue
    rm -f "$fresh/$(sha1sum "$f" | cut -d' ' -f1)"
    cp "$f" "$fresh/"
  done
  echo "$(basename "$corpus"): $(ls "$corpus" | wc -l) kept inputs + ${#merge_dirs[@]} directories -> $(ls "$fresh" | wc -l)"
  rm -rf "$corpus"
  mv "$fresh" "$corpus"
  chmod 755 "$corpus"
}

run_libfuzzer() {  # name, binary, corpus
  local name=$1 bin=$2 corpus=$3 scratch
  if [ $merge = 1 ]; then merge_into "$corpus" "$bin"; return; fi
  scratch=$(mktemp -d)
  local dirs=("$corpus")
  [ $smoke = 1 ] && dirs=("$scratch" "$corpus")
  echo "== $name: ${seconds} s"
  if ! "$bin" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=3072 -print_final_stats=1 \
       -artifact_prefix="$findings/$name-" "${smoke_opts[@]}" "${dirs[@]}" >"$findings/$name.log" 2>&1; then
    echo "!! $name: finding, see $findings/$name.log" >&2
    tail -40 "$findings/$name.log" >&2
    status=1
  fi
  grep -E "^stat::number_of_executed_units|cov: " "$findings/$name.log" | tail -2
  rm -rf "$scratch"
}

run_atheris() {  # target, corpus
  local name=$1 corpus=$2 scratch preload
  preload=$(python3 -c "import atheris, os; print(os.path.join(atheris.path(), '$runtime'))")
  if [ $merge = 1 ]; then
    FUZZ_TARGET=$name PYTHONPATH="$root/$module_tree/lurvanto/module" LD_PRELOAD="$preload" \
      ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
      merge_into "$corpus" python3 "$root/tests/fuzz/fuzz_module.py"
    return
  fi
  scratch=$(mktemp -d)
  local dirs=("$corpus")
  [ $smoke = 1 ] && dirs=("$scratch" "$corpus")
  echo "== $name: ${seconds} s"
  if ! PYTHONPATH="$root/$module_tree/lurvanto/module" LD_PRELOAD="$preload" \
       ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
       python3 "$root/tests/fuzz/fuzz_module.py" "$name" -max_total_time="$seconds" -timeout=60 \
       -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$findings/$name-" "${smoke_opts[@]}" "${dirs[@]}" \
       >"$findings/$name.log" 2>&1; then
    echo "!! $name: finding, see $findings/$name.log" >&2
    grep -v "^ *#[0-9]" "$findings/$name.log" | tail -40 >&2
    status=1
  fi
  grep -E "^stat::number_of_executed_units|cov: " "$findings/$name.log" | tail -2
  rm -rf "$scratch"
}

built=0
for h in "${harnesses[@]}"; do
  corpus=$root/tests/fuzz/corpus/${h%-emulated}
  mkdir -p "$corpus"
  case $h in
    fps)
      configure_tree $plain
      cmake --build $plain ${parallel[@]+"${parallel[@]}"} --target fuzz_fps >/dev/null
      run_libfuzzer fps $plain/fuzz_fps "$corpus" ;;
    fps-emulated)
      # The wide variants on any processor, where the build offers them emulated.
      if [ ${#emulation[@]} -gt 0 ]; then
        configure_tree $emulated
        cmake --build $emulated ${parallel[@]+"${parallel[@]}"} --target fuzz_fps >/dev/null
        run_libfuzzer fps-emulated $emulated/fuzz_fps "$corpus"
      fi ;;
    transform|ola|f0|levels|convert)
      if [ $built = 0 ]; then
        configure_tree $module_tree
        cmake --build $module_tree ${parallel[@]+"${parallel[@]}"} --target lurvanto >/dev/null
        built=1
      fi
      run_atheris "$h" "$corpus" ;;
    *) echo "unknown harness $h" >&2; exit 2 ;;
  esac
done
exit $status
