#!/usr/bin/env python3
"""Times the UTF-8 <-> Shift-JIS conversions as whole processes against iconv, on the same
files, interleaved round by round, and prints medians, MB/s and the ratio to iconv.

    bench/codec_compare.py [--bench build/bench/codec_bench] [--mb 100] [--rounds 5]
                           [--dir /dev/shm]

The Shift-JIS corpus comes from bench/gen_corpus.py, its UTF-8 form from iconv. Each run reads
the input on standard input and writes a file beside it: `codec_bench --process` reads, converts
every line through the document's conversion frame and writes as the batch tool does; iconv
converts the stream. The outputs are compared byte for byte. Target: at least 2x iconv.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run(cmd, infile, outfile):
    with open(infile, "rb") as src, open(outfile, "wb") as dst:
        t0 = time.perf_counter()
        p = subprocess.run(cmd, stdin=src, stdout=dst, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - t0
    if p.returncode not in (0, 3):
        sys.exit(f"{' '.join(cmd)} failed ({p.returncode}): {p.stderr.decode(errors='replace')}")
    return elapsed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "bench", "codec_bench"))
    ap.add_argument("--mb", type=float, default=100)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--dir", default="/dev/shm" if os.path.isdir("/dev/shm") else "/tmp")
    a = ap.parse_args()

    sjis = os.path.join(a.dir, f"codec_corpus_{a.mb:g}.sjis")
    utf8 = os.path.join(a.dir, f"codec_corpus_{a.mb:g}.utf8")
    if not os.path.exists(sjis):
        subprocess.run([sys.executable, os.path.join(HERE, "gen_corpus.py"), sjis, "--mb",
                        str(a.mb)], check=True)
    if not os.path.exists(utf8):
        with open(sjis, "rb") as src, open(utf8, "wb") as dst:
            subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8"], stdin=src, stdout=dst,
                           check=True)

    ops = [
        ("utf8-to-sjis", utf8, [a.bench, "--process", "utf8-to-sjis"],
         ["iconv", "-f", "UTF-8", "-t", "CP932"]),
        ("sjis-to-utf8", sjis, [a.bench, "--process", "sjis-to-utf8"],
         ["iconv", "-f", "CP932", "-t", "UTF-8"]),
    ]
    print(f"{'operation':<14} {'input MB':>9} {'ours s':>8} {'iconv s':>8} {'ours MB/s':>10} "
          f"{'iconv MB/s':>10} {'ratio':>6}")
    for name, infile, ours, peer in ops:
        out_ours = infile + ".ours"
        out_peer = infile + ".iconv"
        times_ours, times_peer = [], []
        for _ in range(a.rounds):
            times_ours.append(run(ours, infile, out_ours))
            times_peer.append(run(peer, infile, out_peer))
        same = subprocess.run(["cmp", "-s", out_ours, out_peer]).returncode == 0
        mb = os.path.getsize(infile) / 1048576.0
        o, p = statistics.median(times_ours), statistics.median(times_peer)
        print(f"{name:<14} {mb:9.1f} {o:8.3f} {p:8.3f} {mb / o:10.1f} {mb / p:10.1f} "
              f"{p / o:5.2f}x{'' if same else '  OUTPUT DIFFERS'}")
        os.remove(out_ours)
        os.remove(out_peer)


if __name__ == "__main__":
    main()
