#!/usr/bin/env bash
# What `pip install .` costs a user, revision against revision: each SOURCE (a
# git revision of this repository, exported with git archive, or a source
# directory as it is) is installed into a fresh venv, the installs one after
# the other and in turn ROUNDS times, and each prints its processor seconds
# (user + system of pip and everything it ran) and its wall time.
#   bench/install_cost.sh [ROUNDS] SOURCE...
# Example, on two cores:  taskset -c 0,1 bench/install_cost.sh 2 main .
set -euo pipefail
rounds=1
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then rounds=$1; shift; fi
[ $# -gt 0 ] || { echo "usage: $0 [ROUNDS] SOURCE..." >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
srcs=()
for source in "$@"; do
  if [ -d "$source" ]; then
    srcs+=("$(cd "$source" && pwd)")
  else
    src="$work/src-${#srcs[@]}"
    mkdir -p "$src"
    git -C "$root" archive "$source" | tar -x -C "$src"
    srcs+=("$src")
  fi
done
printf '%-24s %6s %10s %8s\n' source round cpu_s wall_s
for round in $(seq "$rounds"); do
  for i in "${!srcs[@]}"; do
    rm -rf "$work/venv" "$work/build"
    python3 -m venv "$work/venv"
    # A build directory of its own: nothing of an earlier build is reused.
    /usr/bin/time -f '%U %S %e' -o "$work/time" \
      "$work/venv/bin/pip" install -q --disable-pip-version-check -C build-dir="$work/build" "${srcs[$i]}" \
      >"$work/log" 2>&1 ||
      { cat "$work/log" >&2; exit 1; }
    read -r user sys wall <"$work/time"
    printf '%-24s %6s %10.0f %8.0f\n' "$(basename "${@:$((i + 1)):1}")" "$round" "$(echo "$user + $sys" | bc)" "$wall"
  done
done
