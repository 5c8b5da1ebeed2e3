#!/usr/bin/env bash
# The processor seconds of every compile in a build tree, summed by library
# part: how the test command's builds spend their time.
#
#   bench/unit_cpu.sh DIR [CMAKE-OPTION ...]   configure DIR (from scratch) and build it
#   bench/unit_cpu.sh --report LOG             summarise a log written earlier
#
# A compiler launcher appends "<user s> <system s> <object>" per compile to
# DIR/unit_cpu.log; the report prints the twenty costliest units and the sums
# per part (each variant's any-length engine and power-of-two FFT, the engine,
# the tests, the module, the rest).  Builds on every core; the figures are
# processor time, so a busy machine inflates them only a little.
set -euo pipefail

report() {
  sort -rn "$1" | head -20 | awk '{ printf "%8.1f  %s\n", $1 + $2, $3 }'
  echo
  awk '{ t = $1 + $2; f = $3; part = "other"
         if (f ~ /fps_[a-z0-9]+\.dir\/.*anylen/) part = "anylen"
         else if (f ~ /fps_[a-z0-9]+\.dir/) part = "pow2 and kernels"
         else if (f ~ /fps\.dir/) part = "fps core"
         else if (f ~ /(^|\/)tests\//) part = "tests"
         else if (f ~ /(^|\/)engine\//) part = "engine"
         else if (f ~ /(^|\/)module\//) part = "module"
         if (match(f, /fps_[a-z0-9]+\.dir/)) part = part " " substr(f, RSTART + 4, RLENGTH - 8)
         sum[part] += t; total += t }
       END { for (p in sum) printf "%8.1f  %s\n", sum[p], p; printf "%8.1f  all compiles\n", total }' "$1" | sort -rn
}

if [ "${1:-}" = "--report" ]; then
  report "$2"
  exit
fi
[ $# -ge 1 ] || { echo "usage: $0 DIR [CMAKE-OPTION ...] | --report LOG" >&2; exit 2; }
dir=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
launcher=$dir/unit_cpu_launcher.sh
cat >"$launcher" <<'LAUNCH'
#!/usr/bin/env bash
out=""; prev=""
for a in "$@"; do [ "$prev" = "-o" ] && out=$a; prev=$a; done
exec /usr/bin/time -f "%U %S $out" -a -o "$UNIT_CPU_LOG" "$@"
LAUNCH
chmod +x "$launcher"
rm -f "$dir/unit_cpu.log"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" \
      "$@" >/dev/null
UNIT_CPU_LOG=$dir/unit_cpu.log cmake --build "$dir" >/dev/null
report "$dir/unit_cpu.log"
