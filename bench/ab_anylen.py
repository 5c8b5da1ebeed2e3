"""Interleaved A/B of the any-length engine between two builds of bench_anylen_ab.

Usage: python bench/ab_anylen.py OLD_BIN NEW_BIN [rounds] [variant] [N ...]

Each round runs the old build, the new build and the old build again (the same-code
control), in an order that flips every round, each timing every length for a fraction
of a second (best round of forward+inverse pairs).  Prints per length the ratios
new/old and control/old at the 25th percentile and the median of the rounds (below 1:
the new build is faster), and whether both builds' output digests over 740 lengths
agree.  Pin it (taskset) to quiet cores.
"""
import statistics
import subprocess
import sys

LENGTHS = [480, 1000, 1323, 4410, 44100, 48000, 1021, 65537]


def timings(binary, variant, lengths, seconds=0.25):
    out = subprocess.run([binary, "time", variant, str(seconds)] + [str(n) for n in lengths], check=True,
                         capture_output=True, text=True).stdout
    return {int(a): float(b) for a, b in (line.split() for line in out.splitlines())}


def digest(binary, variant):
    return subprocess.run([binary, "digest", variant], check=True, capture_output=True, text=True).stdout.strip()


def quantile(values, q):
    v = sorted(values)
    return v[min(len(v) - 1, int(q * (len(v) - 1) + 0.5))]


def main():
    old, new = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    variant = sys.argv[4] if len(sys.argv) > 4 else "avx2"
    lengths = [int(a) for a in sys.argv[5:]] or LENGTHS
    ratio = {n: [] for n in lengths}
    control = {n: [] for n in lengths}
    best = {"old": {n: 1e300 for n in lengths}, "new": {n: 1e300 for n in lengths}}
    for r in range(rounds):
        order = [("old", old), ("new", new), ("ctl", old)]
        if r % 2:
            order.reverse()
        got = {tag: timings(path, variant, lengths) for tag, path in order}
        for n in lengths:
            ratio[n].append(got["new"][n] / got["old"][n])
            control[n].append(got["ctl"][n] / got["old"][n])
            best["old"][n] = min(best["old"][n], got["old"][n], got["ctl"][n])
            best["new"][n] = min(best["new"][n], got["new"][n])
    print(f"{'N':>7} {'old ns':>10} {'new ns':>10} {'new/old p25':>11} {'p50':>6} {'ctl p25':>8} {'p50':>6}")
    for n in lengths:
        print(f"{n:7d} {best['old'][n]:10.0f} {best['new'][n]:10.0f} {quantile(ratio[n], 0.25):11.3f} "
              f"{statistics.median(ratio[n]):6.3f} {quantile(control[n], 0.25):8.3f} {statistics.median(control[n]):6.3f}")
    d_old, d_new = digest(old, variant), digest(new, variant)
    print(f"digest old {d_old}\ndigest new {d_new}\n{'identical' if d_old == d_new else 'OUTPUTS DIFFER'}")


if __name__ == "__main__":
    main()
