#!/usr/bin/env bash
# Builds single-precision FFTW 3 from Debian's source package with the SIMD families an AVX2-only
# processor runs (SSE2, AVX, AVX2+FMA) and without AVX-512, so that bench_rfft can time our AVX2 path
# against the best FFTW such a processor has, also on a machine with AVX-512 (FFTW picks its widest
# codelets at run time, so the full build runs 512-bit code here).
# Same source and flags as the shared FFTW build, minus --enable-avx512, plus a shared library: the
# benchmark loads it with dlopen beside the statically linked full build without symbol clashes.
# Usage: build-fftw-avx2.sh PREFIX   (then configure with -DLURVANTO_FFTW_AVX2_PREFIX=PREFIX).
# Needs root for apt; takes a few minutes.
set -euo pipefail
prefix=${1:?usage: build-fftw-avx2.sh PREFIX}
[ -f "$prefix/lib/libfftw3f.so" ] && { echo "already built in $prefix"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists"
# A private deb-src list made from the machine's own sources, so the system's apt setup stays untouched.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" > "$work/parts/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$work/parts/plain.list" || true
fi
aptsrc=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/parts" -o Dir::State::Lists="$work/lists")
apt-get "${aptsrc[@]}" update -qq
(cd "$work" && apt-get "${aptsrc[@]}" source --download-only fftw3 >/dev/null 2>&1)
tar -C "$work" -xzf "$work"/fftw3_*.orig.tar.gz
src=$(ls -d "$work"/fftw-3*/ | head -1)
simd=(--enable-sse2 --enable-avx --enable-avx2 --enable-fma)
(cd "$src" && ./configure -q --enable-single "${simd[@]}" --enable-shared --disable-fortran --disable-doc \
   --prefix="$prefix" CFLAGS="-O3" >/dev/null && make -j"${JOBS:-2}" >/dev/null && make install >/dev/null)
echo "FFTW built in $prefix with ${simd[*]} (no AVX-512)"
