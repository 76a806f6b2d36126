#!/usr/bin/env python3
"""Times `--in-place` over 1,000 one-line files in directories of 1k, 10k and 50k entries,
against `sed -i` on the same files, and prints the medians.

    bench/inplace_dir_compare.py [--batch build/cli/quillory-batch] [--batch OTHER ...]
                                 [--sizes 1000,10000,50000] [--files 1000] [--rounds 3]
                                 [--dir /tmp]

Each round rewrites the files with fresh text, then runs every program once over them, one
process for all 1,000 files (as `quillory-batch --upper --in-place f1 ... f1000` and
`sed -i s/a/A/ f1 ... f1000`); the rest of the directory's entries are empty files. Several
--batch binaries (say, one built before a change) are timed side by side in the same run.
The saves must not grow with the directory: every save used to read the whole directory.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def timed(cmd):
    t0 = time.perf_counter()
    p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - t0
    if p.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({p.returncode}): {p.stderr.decode(errors='replace')[:500]}")
    return elapsed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--batch", action="append")
    ap.add_argument("--sizes", default="1000,10000,50000")
    ap.add_argument("--files", type=int, default=1000)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--dir", default=tempfile.gettempdir())
    args = ap.parse_args()
    batches = args.batch or [os.path.join(ROOT, "build", "cli", "quillory-batch")]
    programs = [(b, lambda files, b=b: [b, "--upper", "--in-place"] + files) for b in batches]
    programs.append(("sed -i", lambda files: ["sed", "-i", "s/a/A/"] + files))

    print(f"{'entries':>8}  " + "  ".join(f"{name[-40:]:>40}" for name, _ in programs))
    for size in (int(s) for s in args.sizes.split(",")):
        work = tempfile.mkdtemp(prefix="quillory-inplace-bench-", dir=args.dir)
        try:
            for i in range(size - args.files):
                open(os.path.join(work, f"other{i:06d}"), "wb").close()
            files = [os.path.join(work, f"f{i:05d}.txt") for i in range(args.files)]
            times = {name: [] for name, _ in programs}
            for _ in range(args.rounds):
                for name, cmd in programs:
                    for f in files:
                        with open(f, "wb") as out:
                            out.write(b"abc line\r\n")
                    times[name].append(timed(cmd(files)))
                    with open(files[0], "rb") as check:
                        if check.read().upper() != b"ABC LINE\r\n":
                            sys.exit(f"{name}: wrong result")
            print(f"{size:>8}  " + "  ".join(
                f"{statistics.median(times[name]):>39.3f}s" for name, _ in programs))
        finally:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
