#!/usr/bin/env python3
"""Many files in one run against one run over the same text in one file, interleaved round by
round, and the cost per file of a large directory.

    bench/many_files.py [--batch build/cli/quillory-batch] [--dir /dev/shm] [--rounds 5]
                        [--files 1000] [--kb 100] [--big-files 10000] [--big-kb 10]

The corpus comes from bench/gen_corpus.py (Shift-JIS, CR LF), cut at line ends into FILES files
of about KB kilobytes each; "whole" is the same bytes as one file. Each round times, in turn:

  whole       quillory-batch --sjis-to-euc -o OUT whole.txt
  files       quillory-batch --files-from LIST --output-dir OUT --sjis-to-euc   (FILES files)
  in-place    quillory-batch --sjis-to-euc --in-place FILE...   (the files, copied afresh)
  dir-small   --files-from/--output-dir over FILES files of BIG-KB kilobytes in one directory
  dir-large   the same over BIG-FILES files of BIG-KB kilobytes in one directory

and checks once that the files' results, put together in order, are whole's bytes.
Targets: files at most 1.5x whole; dir-large no slower per file than dir-small.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def cut(data, n_files, kb):
    """Pieces of about kb kilobytes cut after a line end, n_files of them (from the start)."""
    pieces = []
    at = 0
    size = kb * 1024
    while at < len(data) and len(pieces) < n_files:
        end = data.find(b"\n", min(at + size, len(data)) - 1)
        end = len(data) if end < 0 else end + 1
        pieces.append(data[at:end])
        at = end
    return pieces


def write_tree(root, pieces):
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    names = []
    for k, p in enumerate(pieces):
        name = "f%05d.txt" % k
        with open(os.path.join(root, name), "wb") as f:
            f.write(p)
        names.append(name)
    with open(root + ".list", "wb") as f:
        f.write(b"\0".join(n.encode() for n in names) + b"\0")
    return names


def timed(cmd, cwd=None):
    t = time.perf_counter()
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - t
    if r.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (r.returncode, " ".join(cmd), r.stderr.decode()))
    return elapsed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--batch", default="build/cli/quillory-batch")
    ap.add_argument("--dir", default="/dev/shm")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--files", type=int, default=1000)
    ap.add_argument("--kb", type=int, default=100)
    ap.add_argument("--big-files", type=int, default=10000)
    ap.add_argument("--big-kb", type=int, default=10)
    a = ap.parse_args()
    batch = os.path.abspath(a.batch)
    work = os.path.join(a.dir, "quillory-many-%d" % os.getpid())
    os.makedirs(work)
    try:
        corpus = os.path.join(work, "corpus.txt")
        mb = a.files * a.kb / 1024 + 1
        subprocess.run([sys.executable, os.path.join(HERE, "gen_corpus.py"), corpus, "--mb",
                        str(mb)], check=True)
        with open(corpus, "rb") as f:
            data = f.read()
        pieces = cut(data, a.files, a.kb)
        whole = os.path.join(work, "whole.txt")
        with open(whole, "wb") as f:
            f.write(b"".join(pieces))
        files = os.path.join(work, "files")
        names = write_tree(files, pieces)
        small = os.path.join(work, "small")
        write_tree(small, cut(data, a.files, a.big_kb))
        large = os.path.join(work, "large")
        n_large = len(write_tree(large, cut(data * (1 + a.big_files * a.big_kb // (a.files * a.kb)),
                                            a.big_files, a.big_kb)))
        n_small = a.files
        op = ["--sjis-to-euc"]
        env_cmd = [batch, "--no-settings"]

        def run_whole():
            return timed(env_cmd + op + ["-o", os.path.join(work, "whole.out"), whole])

        def run_tree(tree):
            out = tree + ".out"
            shutil.rmtree(out, ignore_errors=True)
            return timed(env_cmd + ["--files-from", tree + ".list", "--null", "--output-dir", out]
                         + op, cwd=tree)

        def run_in_place():
            copy = files + ".inplace"
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(files, copy)
            return timed(env_cmd + op + ["--in-place"] + names, cwd=copy)

        runs = {"whole": run_whole, "files": lambda: run_tree(files), "in-place": run_in_place,
                "dir-small": lambda: run_tree(small), "dir-large": lambda: run_tree(large)}
        times = {k: [] for k in runs}
        for r in range(a.rounds):
            for name, run in runs.items():
                times[name].append(run())
            if r == 0:
                with open(os.path.join(work, "whole.out"), "rb") as f:
                    expected = f.read()
                got = b"".join(open(os.path.join(files + ".out", n), "rb").read() for n in names)
                if got != expected:
                    sys.exit("the files' results differ from the whole run's")
        med = {k: statistics.median(v) for k, v in times.items()}
        total_mb = len(b"".join(pieces)) / 1e6
        print("%d files of %d KB (%.0f MB), --sjis-to-euc, %d rounds, median seconds"
              % (len(names), a.kb, total_mb, a.rounds))
        for k in ("whole", "files", "in-place"):
            print("  %-10s %8.3f s  %6.0f MB/s  %.2fx whole" % (k, med[k], total_mb / med[k],
                                                              med[k] / med["whole"]))
        print("one directory, files of %d KB" % a.big_kb)
        for k, n in (("dir-small", n_small), ("dir-large", n_large)):
            print("  %-10s %6d files %8.3f s  %7.1f us/file" % (k, n, med[k], med[k] / n * 1e6))
        print("  per file, large / small: %.2fx" % ((med["dir-large"] / n_large) /
                                                   (med["dir-small"] / n_small)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        for suffix in (".list",):
            pass


if __name__ == "__main__":
    main()
