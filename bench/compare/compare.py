#!/usr/bin/env python3
"""Times quillory-batch against the tools a user would otherwise reach for, on one generated
corpus, interleaved round by round, and prints medians, MB/s, peak memory and the ratio to the
fastest peer.

    bench/compare/compare.py [--batch build/cli/quillory-batch] [--mb 100] [--rounds 5]
                             [--dir /dev/shm] [--only NAME,...]

The corpus comes from bench/gen_corpus.py (Shift-JIS, CR LF); the JIS and EUC inputs are made
from it by quillory-batch itself. Peers that are not installed are left out. Each run reads the
input file on standard input and writes a file beside it; peak memory is the child's maximum
resident set (by /usr/bin/time where present, else wait4). "load + write" runs quillory-batch
without an operation: the floor every operation stands on.
Targets: at least 2x the fastest peer, peak memory at most 2.5x the input.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

TIME = os.access("/usr/bin/time", os.X_OK)
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

PY_CODEC = (
    "import sys; d = sys.stdin.buffer.read(); "
    "sys.stdout.buffer.write(d.decode({src!r}, 'replace').encode({dst!r}, 'replace'))"
)


def have(tool):
    return shutil.which(tool) is not None


def python_codec(src, dst):
    return [sys.executable, "-c", PY_CODEC.format(src=src, dst=dst)]


def operations(batch, inputs):
    """(name, input file, quillory command, [(peer name, command)])."""
    sjis, jis, euc = inputs["sjis"], inputs["jis"], inputs["euc"]
    tokyo = "東京".encode("cp932")
    osaka = "大阪".encode("cp932")
    ops = [
        # The floor every operation stands on: load by the document's rules, write back.
        ("load + write", sjis, [batch], [
            ("cat", ["cat"]),
        ]),
        ("sjis->jis", sjis, [batch, "--sjis-to-jis"], [
            ("nkf -Sj", ["nkf", "-S", "-j", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "CP932", "-t", "ISO-2022-JP"]),
            ("python", python_codec("cp932", "iso2022_jp_ext")),
        ]),
        ("jis->sjis", jis, [batch, "--jis-to-sjis"], [
            ("nkf -Js", ["nkf", "-J", "-s", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "ISO-2022-JP", "-t", "CP932"]),
            ("python", python_codec("iso2022_jp_ext", "cp932")),
        ]),
        ("sjis->euc", sjis, [batch, "--sjis-to-euc"], [
            ("nkf -Se", ["nkf", "-S", "-e", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "CP932", "-t", "EUC-JP"]),
            ("python", python_codec("cp932", "euc_jp")),
        ]),
        ("euc->sjis", euc, [batch, "--euc-to-sjis"], [
            ("nkf -Es", ["nkf", "-E", "-s", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "EUC-JP", "-t", "CP932"]),
            ("python", python_codec("euc_jp", "cp932")),
        ]),
        ("wrap 40", sjis, [batch, "--wrap", "40"], [
            ("fold -b", ["fold", "-b", "-w", "40"]),
        ]),
        ("trim trailing", sjis, [batch, "--trim-trailing"], [
            ("sed", ["sed", "s/ *\r$/\r/"]),
        ]),
        ("delete blank lines", sjis, [batch, "--delete-blank-lines"], [
            ("grep -v", ["grep", "-a", "-v", "-E", "^ *\r?$"]),
        ]),
        ("replace", sjis, [batch, "--replace", "東京", "大阪"], [
            ("sed", ["sed", b"s/" + tokyo + b"/" + osaka + b"/g"]),
        ]),
        ("hex dump", sjis, [batch, "--to-code"], [
            ("xxd -p", ["xxd", "-p"]),
        ]),
    ]
    return [(n, i, q, [(pn, pc) for pn, pc in peers if have(pc[0])]) for n, i, q, peers in ops]


def run_once(cmd, infile, outfile):
    """Seconds and peak resident set (KiB) of one run."""
    # No user settings: every tool runs with its defaults.
    env = dict(os.environ, LC_ALL="C.UTF-8", XDG_CONFIG_HOME="/nonexistent-quillory-settings")
    if cmd[0] in ("sed", "grep"):
        env["LC_ALL"] = "C"  # byte semantics, as the corpus is not in the locale's encoding
    # A child forked from this Python process starts with Python's resident set, which its
    # maximum keeps across exec; /usr/bin/time forks from a small process instead.
    rss_file = outfile + ".rss"
    timed = ["/usr/bin/time", "-f", "%M", "-o", rss_file] + cmd if TIME else cmd
    # A real file, not /dev/null: grep stops reading at once when it sees /dev/null.
    with open(infile, "rb") as src, open(outfile, "wb") as dst:
        t0 = time.perf_counter()
        p = subprocess.Popen(timed, stdin=src, stdout=dst, stderr=subprocess.DEVNULL, env=env)
        _, status, ru = os.wait4(p.pid, 0)
        seconds = time.perf_counter() - t0
    os.remove(outfile)
    kib = ru.ru_maxrss
    if TIME:
        with open(rss_file) as f:
            kib = int(f.read().split()[-1])
        os.remove(rss_file)
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode not in (0, 1):  # grep -v answers 1 when no line is left
        raise RuntimeError(f"{cmd[0]} failed with {p.returncode}")
    return seconds, kib


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--batch", default=os.path.join(ROOT, "build", "cli", "quillory-batch"))
    ap.add_argument("--mb", type=float, default=100)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--dir", default="/dev/shm")
    ap.add_argument("--only", default="")
    ap.add_argument("--keep", action="store_true", help="keep the corpus files")
    a = ap.parse_args()

    base = os.path.join(a.dir, f"quillory-compare-{os.getpid()}")
    inputs = {k: f"{base}.{k}" for k in ("sjis", "jis", "euc")}
    try:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen_corpus.py"),
                        inputs["sjis"], "--mb", str(a.mb)], check=True)
        for kind, op in (("jis", "--sjis-to-jis"), ("euc", "--sjis-to-euc")):
            subprocess.run([a.batch, op, inputs["sjis"], "-o", inputs[kind]], check=True,
                           env=dict(os.environ, XDG_CONFIG_HOME="/nonexistent-quillory-settings"))

        ops = operations(a.batch, inputs)
        if a.only:
            wanted = set(a.only.split(","))
            ops = [o for o in ops if o[0] in wanted]
        # name -> tool -> [(seconds, kib)]
        results = {name: {} for name, *_ in ops}
        for r in range(a.rounds):
            for name, infile, qcmd, peers in ops:
                for tool, cmd in [("quillory-batch", qcmd)] + peers:
                    results[name].setdefault(tool, []).append(
                        run_once(cmd, infile, base + ".out"))
            print(f"round {r + 1}/{a.rounds} done", file=sys.stderr)

        print(f"corpus: {a.mb:g} MB Shift-JIS (CR LF), {a.rounds} interleaved rounds, medians\n")
        head = (f"{'operation':<20} {'tool':<16} {'median s':>9} {'MB/s':>8} {'peak MB':>8} "
                f"{'mem/in':>7} {'vs fastest peer':>16}")
        print(head)
        print("-" * len(head))
        for name, infile, _, peers in ops:
            size_mb = os.path.getsize(infile) / (1024 * 1024)
            rows = {}
            for tool, runs in results[name].items():
                med = statistics.median(s for s, _ in runs)
                peak = max(k for _, k in runs) / 1024
                rows[tool] = (med, size_mb / med, peak)
            peer_speeds = [v[1] for t, v in rows.items() if t != "quillory-batch"]
            fastest = max(peer_speeds) if peer_speeds else None
            for tool, (med, mbs, peak) in rows.items():
                ratio = ""
                if tool == "quillory-batch" and fastest and name != "load + write":
                    ratio = f"{mbs / fastest:.2f}x" + ("" if mbs >= 2 * fastest else "  < 2x")
                print(f"{name:<20} {tool:<16} {med:>9.3f} {mbs:>8.1f} {peak:>8.1f} "
                      f"{peak / size_mb:>7.2f} {ratio:>16}")
            print()
    finally:
        if not a.keep:
            for f in inputs.values():
                if os.path.exists(f):
                    os.remove(f)


if __name__ == "__main__":
    main()
