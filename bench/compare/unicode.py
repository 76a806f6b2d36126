#!/usr/bin/env python3
"""Times quillory-batch on UTF-8 text against iconv, and against an older build of itself,
interleaved round by round, and prints medians and ratios.

    bench/compare/unicode.py [--batch build/cli/quillory-batch] [--base OLD-quillory-batch]
                             [--mb 100] [--rounds 5] [--dir /dev/shm]

The corpus is bench/gen_corpus.py's (Shift-JIS, CR LF); its UTF-8 form is made by iconv, and
a twin of that with one emoji at the end of every line. Jobs:
  utf8->sjis        --utf8-to-sjis on the UTF-8 form       vs iconv -f UTF-8 -t CP932
  sjis->utf8        --sjis-to-utf8 on the corpus           vs iconv -f CP932 -t UTF-8
  default utf8 trim --trim-trailing on the UTF-8 form      vs iconv -f UTF-8 -t CP932 (the
                    (guessed, decoded, written as UTF-8)      decoding such a run needs)
  emoji lines       --trim-trailing on the emoji twin      vs the same run without the emoji
  cp932 trim        --trim-trailing on the corpus          vs --base (the build before)
  cp932 wrap        --wrap 40 on the corpus                vs --base
Targets: 2x iconv for the first three; emoji lines at most 1.5x the run without; the CP932
runs within 1.05x of the build before.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ENV = dict(os.environ, LC_ALL="C.UTF-8", XDG_CONFIG_HOME="/nonexistent-quillory-settings")


def run_once(cmd, infile, outfile):
    with open(infile, "rb") as src, open(outfile, "wb") as dst:
        t0 = time.perf_counter()
        p = subprocess.run(cmd, stdin=src, stdout=dst, stderr=subprocess.DEVNULL, env=ENV)
        seconds = time.perf_counter() - t0
    if p.returncode not in (0, 1, 3):  # iconv -c answers 1 for what it dropped
        raise RuntimeError(f"{cmd} failed with {p.returncode}")
    return seconds


def make_inputs(a, base):
    sjis, utf8, emoji = base + ".sjis", base + ".utf8", base + ".emoji"
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen_corpus.py"), sjis,
                    "--mb", str(a.mb)], check=True)
    with open(sjis, "rb") as src, open(utf8, "wb") as dst:
        subprocess.run(["iconv", "-c", "-f", "CP932", "-t", "UTF-8"], stdin=src, stdout=dst)
    with open(utf8, "rb") as src, open(emoji, "wb") as dst:
        for line in src:
            dst.write(line.replace(b"\r\n", "\U0001F600\r\n".encode()))
    return sjis, utf8, emoji


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--batch", default=os.path.join(ROOT, "build", "cli", "quillory-batch"))
    ap.add_argument("--base", default="", help="an older quillory-batch to compare CP932 runs")
    ap.add_argument("--mb", type=float, default=100)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--dir", default="/dev/shm")
    a = ap.parse_args()
    base = os.path.join(a.dir, f"quillory-unicode-{os.getpid()}")
    sjis, utf8, emoji = make_inputs(a, base)
    q = [a.batch]
    jobs = [
        ("utf8->sjis", utf8, q + ["--utf8-to-sjis"], "iconv",
         ["iconv", "-c", "-f", "UTF-8", "-t", "CP932"], utf8, 2.0),
        ("sjis->utf8", sjis, q + ["--sjis-to-utf8"], "iconv",
         ["iconv", "-c", "-f", "CP932", "-t", "UTF-8"], sjis, 2.0),
        ("default utf8 trim", utf8, q + ["--trim-trailing"], "iconv",
         ["iconv", "-c", "-f", "UTF-8", "-t", "CP932"], utf8, 2.0),
        ("emoji lines", emoji, q + ["--trim-trailing"], "no emoji", q + ["--trim-trailing"], utf8,
         1 / 1.5),
    ]
    if a.base:
        jobs += [
            ("cp932 trim", sjis, q + ["--trim-trailing"], "build before",
             [a.base, "--trim-trailing"], sjis, 1 / 1.05),
            ("cp932 wrap", sjis, q + ["--wrap", "40"], "build before", [a.base, "--wrap", "40"],
             sjis, 1 / 1.05),
        ]
    times = {j[0]: ([], []) for j in jobs}
    try:
        for r in range(a.rounds):
            for name, infile, ours, _, peer, peer_in, _ in jobs:
                times[name][0].append(run_once(ours, infile, base + ".out"))
                times[name][1].append(run_once(peer, peer_in, base + ".out"))
            print(f"round {r + 1}/{a.rounds} done", file=sys.stderr)
        mb = os.path.getsize(sjis) / (1024 * 1024)
        print(f"corpus: {mb:.0f} MiB Shift-JIS (CR LF), UTF-8 form "
              f"{os.path.getsize(utf8) / (1024 * 1024):.0f} MiB; {a.rounds} interleaved rounds, "
              "medians\n")
        print("| job | ours s | against | its s | speed-up | target |")
        print("|---|---|---|---|---|---|")
        for name, _, _, peer_name, _, _, goal in jobs:
            ours = statistics.median(times[name][0])
            theirs = statistics.median(times[name][1])
            ratio = theirs / ours
            target = f">= {goal:.2f}" + ("" if ratio >= goal else " **misses**")
            print(f"| {name} | {ours:.3f} | {peer_name} | {theirs:.3f} | {ratio:.2f}x | {target} |")
    finally:
        for f in (sjis, utf8, emoji, base + ".out"):
            if os.path.exists(f):
                os.remove(f)


if __name__ == "__main__":
    main()
