#!/usr/bin/env python3
"""Whole-process wall time of streamed batch jobs by thread count, builds side by side.

Runs every (job, threads, build) once per round, interleaved, and prints the median and the
best of the rounds with the load average before and after. The output goes to a file in --dir
(tmpfs by default), so the figures are the program's and the page cache's, not a disk's.

    bench/stream/threads.py --input C.txt [--build before=PATH] [--build after=PATH]
        [--jobs sjis-to-euc,wrap,replace,join,search-delete] [--threads 1,2,4,8,15,default]
        [--rounds 5] [--cpus 0,1] [--dir /dev/shm]

--cpus runs everything under taskset (e.g. 0,1 for a two-core machine). `cat` is always
measured as the floor. The job `start` runs each build on empty input instead, against cat.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

JOBS = {
    "sjis-to-euc": ["--sjis-to-euc"],
    "wrap": ["--wrap", "72"],
    "wrap-40": ["--wrap", "40"],
    "trim-trailing": ["--trim-trailing"],
    "replace": ["--replace", "東京", "大阪"],
    "join": ["--join"],
    "search-delete": ["--search", "abc", "--delete-lines"],
    "upper": ["--upper"],
    "trim-trailing": ["--trim-trailing"],
    "start": [],
}


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run(cmd, infile, outfile, cpus):
    # GNU time reports the peak of the program alone (a child of Python would also count the
    # Python it was forked from); its own start is in the wall time of every build alike.
    peak = outfile + ".peak"
    cmd = ["/usr/bin/time", "-f", "%M", "-o", peak] + cmd
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    env = dict(os.environ, LC_ALL="C.UTF-8")
    with open(infile, "rb") as fin, open(outfile, "wb") as fout:
        t = time.perf_counter()
        status = subprocess.run(cmd, stdin=fin, stdout=fout, stderr=subprocess.DEVNULL,
                                env=env).returncode
        wall = time.perf_counter() - t
    if status not in (0, 3):
        sys.exit(f"failed: {' '.join(cmd)}")
    with open(peak) as f:
        kib = int(f.read().split()[-1])
    os.remove(peak)
    return wall, kib / 1024


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--input", required=True)
    ap.add_argument("--build", action="append", default=[],
                    help="LABEL=PATH of a quillory-batch (default: this tree's build)")
    ap.add_argument("--jobs", default="sjis-to-euc,wrap,replace")
    ap.add_argument("--threads", default="1,2,4,8,15,default")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--cpus", default="")
    ap.add_argument("--dir", default="/dev/shm")
    a = ap.parse_args()
    builds = [b.split("=", 1) for b in a.build] or [
        ["this", os.path.join(ROOT, "build", "cli", "quillory-batch")]]
    jobs = a.jobs.split(",")
    threads = a.threads.split(",")
    out = os.path.join(a.dir, f"quillory-threads-{os.getpid()}.out")
    empty = os.path.join(a.dir, f"quillory-threads-{os.getpid()}.empty")
    open(empty, "wb").close()
    cells = {}  # (job, threads, label) -> [wall]
    rss = {}
    print(f"input {a.input} ({os.path.getsize(a.input) / 1e6:.0f} MB), cpus {a.cpus or 'all'}, "
          f"{a.rounds} rounds, load before {load()}")
    try:
        for _ in range(a.rounds):
            for job in jobs:
                infile = empty if job == "start" else a.input
                w, m = run(["cat"], infile, out, a.cpus)
                cells.setdefault((job, "-", "cat"), []).append(w)
                rss[(job, "-", "cat")] = m
                for t in (["-"] if job == "start" else threads):
                    for label, path in builds:
                        cmd = [path] + JOBS[job]
                        if job == "start":
                            cmd = [path, "--upper"]
                        elif t != "default":
                            cmd += ["--threads", t]
                        w, m = run(cmd, infile, out, a.cpus)
                        cells.setdefault((job, t, label), []).append(w)
                        rss[(job, t, label)] = max(rss.get((job, t, label), 0), m)
    finally:
        for f in (out, empty):
            if os.path.exists(f):
                os.remove(f)
    print(f"load after {load()}\n")
    unit = "ms" if jobs == ["start"] else "s"
    scale = 1000 if unit == "ms" else 1
    print(f"| job | threads | build | median {unit} | best {unit} | peak MiB |")
    print("|---|---|---|---|---|---|")
    for (job, t, label), ws in cells.items():
        print(f"| {job} | {t} | {label} | {statistics.median(ws) * scale:.3f} | "
              f"{min(ws) * scale:.3f} | {rss[(job, t, label)]:.0f} |")


if __name__ == "__main__":
    main()
