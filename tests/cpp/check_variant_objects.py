#!/usr/bin/env python3
"""Checks the instruction encodings in one variant's objects.

Each disassembled instruction is classified by its first bytes (after any
address-size or segment prefix): C4/C5 start a VEX encoding, 62 an EVEX
encoding, D5 a REX2 encoding.  APX encodings are REX2, EVEX in opcode map 4
(the promoted general-purpose instructions) and anything naming the extended
general registers r16 to r31.  Needs a disassembler that decodes APX
(llvm-objdump) where APX encodings may be present.

  check_variant_objects.py --objdump PROG --variant NAME [--forbid vex,evex,apx]
                           [--require apx] [--require-in SOURCE,...] OBJECT...

--require asks for the encodings somewhere in the variant's objects;
--require-in names sources (file names without .cpp) whose objects must each
hold them themselves.
"""
import argparse
import os
import re
import subprocess
import sys
from collections import Counter
from concurrent.futures import ThreadPoolExecutor

# One instruction line: "  1f:\t62 f1 7c 48 58 c1 \tvaddps ...", its bytes after
# any address-size or segment prefix.  (Continuation lines of long instructions
# carry bytes only: the tab and mnemonic after the bytes leave them out.)
LINE_START = r"^ *[0-9a-f]+:[ \t]+(?:(?:67|2e|36|3e|26|64|65) )*"
LINE_END = r"(?: [0-9a-f][0-9a-f])*[ ]*\t.+$"
INSTRUCTION = re.compile(LINE_START + r"([0-9a-f][0-9a-f](?: [0-9a-f][0-9a-f])*)[ ]*\t(.+)$", re.M)
# The same lines, their first two bytes alone (all a kind is told by).
FIRST_BYTES = re.compile(LINE_START + r"([0-9a-f][0-9a-f](?: [0-9a-f][0-9a-f])?)" + LINE_END, re.M)
KIND_BYTES = {
    "vex": r"c[45]",
    "evex": r"62 [0-9a-f][0-35-9abd-f]",
    "apx": r"d5|62 [0-9a-f][4c]",
}
KINDS = {k: re.compile(p) for k, p in KIND_BYTES.items()}
# The first line of each kind.
KIND_LINES = {k: re.compile(LINE_START + "(?:" + p + ")" + LINE_END, re.M) for k, p in KIND_BYTES.items()}
EXTENDED_REGISTER = re.compile(r"%r(?:1[6-9]|2[0-9]|3[01])[dwb]?(?![0-9])")


def classify_lines(listing):
    """Classifies each instruction line: the count, and per kind its first
    instruction and how many there are."""
    count = 0
    found = {}
    for m in INSTRUCTION.finditer(listing):
        count += 1
        code, text = m.group(1), m.group(0).strip()
        kinds = [k for k, pattern in KINDS.items() if pattern.match(code)]
        if EXTENDED_REGISTER.search(text) and "apx" not in kinds:
            kinds.append("apx")
        if "(bad)" in text:
            kinds.append("bad")
        for k in kinds:
            first, many = found.get(k, (text, 0))
            found[k] = (first, many + 1)
    return count, found


def classify(objdump, obj):
    """The number of instructions in obj and, per kind, its first instruction
    of that kind and how many there are."""
    run = subprocess.run([objdump, "-d", obj], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{objdump} failed on {obj}:\n{run.stderr}")
    listing = run.stdout
    # Lines told apart by their text, not their bytes, go line by line.
    if EXTENDED_REGISTER.search(listing) or "(bad)" in listing:
        return classify_lines(listing)
    # Otherwise by the first two bytes of each line, counted in one pass (a
    # fifth of the time of a loop over the lines: the objects of a variant
    # compiled at -O0 under the sanitizers hold about ten million).
    first_bytes = Counter(FIRST_BYTES.findall(listing))
    found = {}
    for kind, pattern in KINDS.items():
        many = sum(n for code, n in first_bytes.items() if pattern.match(code))
        if many:
            found[kind] = (KIND_LINES[kind].search(listing).group(0).strip(), many)
    return sum(first_bytes.values()), found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--variant", required=True)
    ap.add_argument("--forbid", default="")
    ap.add_argument("--require", default="")
    ap.add_argument("--require-in", default="")
    ap.add_argument("objects", nargs="*")
    args = ap.parse_args()
    if not args.objects:
        sys.exit(f"no objects given for {args.variant}")
    forbid = [k for k in args.forbid.split(",") if k]
    require = [k for k in args.require.split(",") if k]
    require_in = [s for s in args.require_in.split(",") if s]

    with ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        results = list(pool.map(lambda o: classify(args.objdump, o), args.objects))
    total = 0
    reports = {}
    sources_with = {}
    for obj, (count, found) in zip(args.objects, results):
        total += count
        for kind, (first, many) in found.items():
            reports.setdefault(kind, []).append(f"{obj}: {many}, the first: {first}")
            source = re.sub(r"[.]cpp[.]o(bj)?$", "", os.path.basename(obj))
            sources_with.setdefault(kind, set()).add(source)

    failures = []
    if total == 0:
        failures.append(f"no instructions disassembled in the {args.variant} objects")
    if "bad" in reports:
        failures.append(f"instructions {args.objdump} cannot decode in the {args.variant} objects:\n"
                        + "\n".join(reports["bad"]))
    for kind in forbid:
        if kind in reports:
            failures.append(f"{kind} encoded instructions in the {args.variant} objects:\n"
                            + "\n".join(reports[kind]))
    for kind in require:
        if kind not in reports:
            failures.append(f"no {kind} encoded instruction in the {args.variant} objects")
        for source in require_in:
            if source not in sources_with.get(kind, ()):
                failures.append(f"no {kind} encoded instruction in the object of {source} ({args.variant})")
    if failures:
        sys.exit("\n".join(failures))
    print(f"{total} instructions of the {args.variant} objects checked "
          f"(none {args.forbid}; some {args.require}, also in {args.require_in})")


if __name__ == "__main__":
    main()
