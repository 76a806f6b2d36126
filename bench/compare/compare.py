#!/usr/bin/env python3
"""Times quillory-batch against the tools a user would otherwise reach for, on one generated
corpus, interleaved round by round, and prints medians, MB/s, peak memory, the ratio to `cat`
over the same input (the floor: reading and writing the bytes) and the ratio to the fastest
peer whose output is correct.

    bench/compare/compare.py [--batch build/cli/quillory-batch] [--mb 10|100|1000] [--rounds 5]
                             [--dir /dev/shm] [--only NAME,...] [--threads N] [--check-mb 100]
    bench/compare/compare.py --sizes 10,100,1000 [--only NAME,...]   (linearity)

The corpus comes from bench/gen_corpus.py (Shift-JIS, CR LF). The other inputs are made from
it without quillory-batch: JIS by nkf (returning to ASCII at every line end, as other programs
write it; by the reference below when nkf is missing), EUC by the reference, UTF-8 by Python's
cp932 codec. Peers that are not installed are left out. Each run reads the input file on
standard input and writes a file beside it; peak memory is the child's maximum resident set
(by /usr/bin/time where present, else wait4; a mapped input's pages count in it). "load +
write" runs quillory-batch without an operation.

Every tool's output, ours included, is checked against an independent reference: each job's
rules written out again in Python (oracle.py), which never runs quillory-batch. The check runs
on the timed corpus when it is at most --check-mb MB, else on a corpus of that size made the
same way. Our output must be the reference's bytes; a peer's counts when it is the same bytes,
or for the conversions into JIS (where escape sequences may sit elsewhere) the same text once
both are decoded. A peer whose output differs (one that cuts two-byte characters like fold -b,
or changes bytes inside them like tr) is listed but not counted.
Targets: at least 2x the fastest correct peer; load + write within 1.3x cat.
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
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ left in the tree
import oracle  # noqa: E402  (beside this script)

TOKYO = "東京".encode("cp932")
OSAKA = "大阪".encode("cp932")

PY_CODEC = (
    "import sys; d = sys.stdin.buffer.read(); "
    "sys.stdout.buffer.write(d.decode({src!r}, 'replace').encode({dst!r}, 'replace'))"
)

BLANKS = b"( |\x81\x40)*"  # half- and full-width spaces


def have(tool):
    return shutil.which(tool) is not None


def python_codec(src, dst):
    return [sys.executable, "-c", PY_CODEC.format(src=src, dst=dst)]


def operations(batch, threads):
    """(name, input kind, quillory command, [(peer name, command)], check).

    check is "bytes", or ("text", codec of the output, codec of the input).
    """
    tokyo, osaka = TOKYO, OSAKA
    q = [batch] + (["--threads", str(threads)] if threads else [])
    # Joins each paragraph into one line, an empty line ending it (the rules in oracle.join).
    awk_join = ('BEGIN { RS = "\\r\\n"; flag = 1; n = 0 } '
                '{ if (flag) { if (n) printf "\\r\\n"; printf "%s", $0; n = 1; flag = 0 } '
                'else if ($0 == "") { printf "\\r\\n"; flag = 1 } else printf "%s", $0 } '
                'END { if (n) printf "\\r\\n" }')
    py_join = ("import sys\nout = []\nnew = True\n"
               "for line in sys.stdin.buffer.read().split(b'\\r\\n')[:-1]:\n"
               "    if new: out.append(line); new = False\n"
               "    elif not line: out.append(b''); new = True\n"
               "    else: out[-1] += line\n"
               "sys.stdout.buffer.write(b''.join(l + b'\\r\\n' for l in out))\n")
    ops = [
        # The floor every operation stands on: load by the document's rules, write back.
        ("load + write", "sjis", q, [
            ("cat", ["cat"]),
        ], "bytes"),
        ("sjis->jis", "sjis", q + ["--sjis-to-jis"], [
            ("nkf -Sj", ["nkf", "-S", "-j", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "CP932", "-t", "ISO-2022-JP"]),
            ("python", python_codec("cp932", "iso2022_jp_ext")),
        ], ("text", "iso2022_jp_ext", "cp932")),
        ("jis->sjis", "jis", q + ["--jis-to-sjis"], [
            ("nkf -Js", ["nkf", "-J", "-s", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "ISO-2022-JP", "-t", "CP932"]),
            ("python", python_codec("iso2022_jp_ext", "cp932")),
        ], "bytes"),
        ("sjis->euc", "sjis", q + ["--sjis-to-euc"], [
            ("nkf -Se", ["nkf", "-S", "-e", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "CP932", "-t", "EUC-JP"]),
            ("python", python_codec("cp932", "euc_jp")),
        ], "bytes"),
        ("euc->sjis", "euc", q + ["--euc-to-sjis"], [
            ("nkf -Es", ["nkf", "-E", "-s", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "EUC-JP", "-t", "CP932"]),
            ("python", python_codec("euc_jp", "cp932")),
        ], "bytes"),
        ("sjis->utf8", "sjis", q + ["--sjis-to-utf8"], [
            ("nkf -Sw", ["nkf", "-S", "-w", "-x"]),
            ("iconv", ["iconv", "-f", "CP932", "-t", "UTF-8"]),
            ("python", python_codec("cp932", "utf-8")),
        ], "bytes"),
        ("utf8->sjis", "utf8", q + ["--utf8-to-sjis"], [
            ("nkf -Ws", ["nkf", "-W", "-s", "-x"]),
            ("iconv", ["iconv", "-f", "UTF-8", "-t", "CP932"]),
            ("python", python_codec("utf-8", "cp932")),
        ], "bytes"),
        ("auto->sjis", "utf8", q + ["--auto-to-sjis"], [
            ("nkf -s", ["nkf", "-s", "-x"]),
        ], "bytes"),
        ("join", "sjis", q + ["--join"], [
            ("mawk", ["mawk", awk_join]),
            ("python", [sys.executable, "-c", py_join]),
        ], "bytes"),
        ("wrap 40", "sjis", q + ["--wrap", "40"], [
            ("fold -b", ["fold", "-b", "-w", "40"]),
        ], "bytes"),
        ("trim trailing", "sjis", q + ["--trim-trailing"], [
            ("sed", ["sed", "-E", b"s/" + BLANKS + b"\r$/\r/"]),
        ], "bytes"),
        ("trim leading", "sjis", q + ["--trim-leading"], [
            ("sed", ["sed", "-E", b"s/^" + BLANKS + b"//"]),
        ], "bytes"),
        ("delete blank lines", "sjis", q + ["--delete-blank-lines"], [
            ("grep -v", ["grep", "-a", "-v", "-E", b"^" + BLANKS + b"\r?$"]),
        ], "bytes"),
        ("delete lines (search)", "sjis", q + ["--search", "東京", "--delete-lines"], [
            ("grep -v -F", ["grep", "-a", "-v", "-F", tokyo]),
        ], "bytes"),
        ("replace", "sjis", q + ["--replace", "東京", "大阪"], [
            ("sed", ["sed", b"s/" + tokyo + b"/" + osaka + b"/g"]),
            ("python", [sys.executable, "-c", "import sys; sys.stdout.buffer.write(sys.stdin."
                        f"buffer.read().replace({tokyo!r}, {osaka!r}))"]),
        ], "bytes"),
        ("append", "sjis", q + ["--append", ";"], [
            ("sed", ["sed", "s/\r$/;\r/"]),
        ], "bytes"),
        ("indent 4", "sjis", q + ["--indent", "4"], [
            ("sed", ["sed", "/^\r$/!s/^/    /"]),
        ], "bytes"),
        ("upper", "sjis", q + ["--upper"], [
            ("tr", ["tr", "a-z", "A-Z"]),
        ], "bytes"),
        ("hiragana->katakana", "sjis", q + ["--hiragana-to-katakana"], [
            ("nkf --katakana", ["nkf", "-S", "-s", "-x", "--katakana"]),
        ], "bytes"),
        ("hex dump", "sjis", q + ["--to-code"], [
            ("xxd -p", ["xxd", "-p"]),
        ], "bytes"),
    ]
    return [(n, i, c, [(pn, pc) for pn, pc in peers if have(pc[0])], chk)
            for n, i, c, peers, chk in ops]


def env_for(cmd):
    # No user settings: every tool runs with its defaults.
    env = dict(os.environ, LC_ALL="C.UTF-8", XDG_CONFIG_HOME="/nonexistent-quillory-settings")
    if cmd[0] in ("sed", "grep", "tr"):
        env["LC_ALL"] = "C"  # byte semantics, as the corpus is not in the locale's encoding
    return env


def run_once(cmd, infile, outfile, keep=False):
    """Seconds and peak resident set (KiB) of one run."""
    # A child forked from this Python process starts with Python's resident set, which its
    # maximum keeps across exec; /usr/bin/time forks from a small process instead.
    rss_file = outfile + ".rss"
    timed = ["/usr/bin/time", "-f", "%M", "-o", rss_file] + cmd if TIME else cmd
    # A real file, not /dev/null: grep stops reading at once when it sees /dev/null.
    with open(infile, "rb") as src, open(outfile, "wb") as dst:
        t0 = time.perf_counter()
        p = subprocess.Popen(timed, stdin=src, stdout=dst, stderr=subprocess.DEVNULL,
                             env=env_for(cmd))
        _, status, ru = os.wait4(p.pid, 0)
        seconds = time.perf_counter() - t0
    if not keep:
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


def verdict(check, expected, path, source):
    """How one tool's output compares with the reference's bytes (or, for a text check, with
    the text of `source`, the input loaded and written back)."""
    with open(path, "rb") as f:
        got = f.read()
    if got == expected:
        return "same bytes", True
    if check != "bytes":
        _, codec, source_codec = check
        try:
            text = got.decode(codec)
        except UnicodeDecodeError as e:
            return f"undecodable at {e.start}", False
        if text == source.decode(source_codec):
            return "same text", True
        return "other text", False
    n = min(len(got), len(expected))
    at = next((i for i in range(0, n, 1 << 16) if got[i:i + (1 << 16)] != expected[i:i + (1 << 16)]),
              None)
    if at is not None:
        at = next(j for j in range(at, min(n, at + (1 << 16))) if got[j] != expected[j])
    else:
        at = n
    return f"differs at {at}", False


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def make_inputs(mb, base):
    """The corpus in Shift-JIS and the other inputs made from it without quillory-batch."""
    inputs = {k: f"{base}.{k}" for k in ("sjis", "jis", "euc", "utf8")}
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen_corpus.py"),
                    inputs["sjis"], "--mb", str(mb)], check=True)
    with open(inputs["sjis"], "rb") as f:
        sjis = f.read()
    if have("nkf"):
        with open(inputs["sjis"], "rb") as src, open(inputs["jis"], "wb") as dst:
            subprocess.run(["nkf", "-S", "-j", "-x"], stdin=src, stdout=dst, check=True)
    else:
        with open(inputs["jis"], "wb") as f:
            f.write(oracle.sjis_to_jis(sjis))
    with open(inputs["euc"], "wb") as f:
        f.write(oracle.jobs(TOKYO, OSAKA)["sjis->euc"](sjis))
    with open(inputs["utf8"], "wb") as f:
        f.write(sjis.decode("cp932").encode("utf-8"))
    return inputs


def remove_inputs(inputs):
    for f in inputs.values():
        if os.path.exists(f):
            os.remove(f)


def check_outputs(ops, inputs, base):
    """name -> tool -> (verdict, counted), every tool against the reference."""
    refs = oracle.jobs(TOKYO, OSAKA)
    raw = {}
    verdicts = {}
    for name, kind, qcmd, peers, check in ops:
        if kind not in raw:
            with open(inputs[kind], "rb") as f:
                raw[kind] = f.read()
        expected = refs[name](raw[kind])
        source = refs["load + write"](raw[kind]) if check != "bytes" else None
        verdicts[name] = {}
        for tool, cmd in [("quillory-batch", qcmd)] + peers:
            out = base + ".check"
            try:
                run_once(cmd, inputs[kind], out, keep=True)
                verdicts[name][tool] = verdict(check, expected, out, source)
            finally:
                if os.path.exists(out):
                    os.remove(out)
        print(f"checked {name}: ours {verdicts[name]['quillory-batch'][0]}", file=sys.stderr)
    return verdicts


def compare(a, base):
    ops = operations(a.batch, a.threads)
    if a.only:
        wanted = set(a.only.split(","))
        ops = [o for o in ops if o[0] in wanted]
    kinds = sorted({kind for _, kind, *_ in ops})
    inputs = make_inputs(a.mb, base)
    try:
        if a.mb <= a.check_mb:
            verdicts = check_outputs(ops, inputs, base)
        else:
            small = make_inputs(a.check_mb, base + ".small")
            try:
                verdicts = check_outputs(ops, small, base)
            finally:
                remove_inputs(small)
        load_before = load_average()
        results = {name: {} for name, *_ in ops}  # name -> tool -> [(seconds, kib)]
        floor = {kind: [] for kind in kinds}  # cat over each input, every round
        for r in range(a.rounds):
            for kind in kinds:
                floor[kind].append(run_once(["cat"], inputs[kind], base + ".out"))
            for name, kind, qcmd, peers, check in ops:
                for tool, cmd in [("quillory-batch", qcmd)] + peers:
                    results[name].setdefault(tool, []).append(
                        run_once(cmd, inputs[kind], base + ".out"))
            print(f"round {r + 1}/{a.rounds} done", file=sys.stderr)

        checked = a.mb if a.mb <= a.check_mb else a.check_mb
        print(f"corpus: {a.mb:g} MB Shift-JIS (CR LF), {a.rounds} interleaved rounds, medians; "
              f"outputs checked against the reference at {checked:g} MB; "
              f"load average {load_before} before, {load_average()} after\n")
        head = (f"{'operation':<22} {'tool':<16} {'median s':>9} {'MB/s':>8} {'peak MB':>8} "
                f"{'mem/in':>7} {'output':>16} {'ours/peer':>10}")
        print(head)
        print("-" * len(head))
        summary = []
        for name, kind, _, peers, _ in ops:
            size_mb = os.path.getsize(inputs[kind]) / (1024 * 1024)
            rows = {}
            for tool, runs in results[name].items():
                med = statistics.median(s for s, _ in runs)
                peak = max(k for _, k in runs) / 1024
                rows[tool] = (med, size_mb / med, peak)
            ours = rows["quillory-batch"][0]
            cat = statistics.median(s for s, _ in floor[kind])
            counted = [(rows[t][0], t) for t in rows
                       if t != "quillory-batch" and verdicts[name][t][1]]
            best = min(counted) if counted else None
            for tool, (med, mbs, peak) in rows.items():
                out, ratio = verdicts[name][tool][0], ""
                if tool != "quillory-batch":
                    ratio = f"{ours / med:.2f}" if verdicts[name][tool][1] else "not counted"
                print(f"{name:<22} {tool:<16} {med:>9.3f} {mbs:>8.1f} {peak:>8.1f} "
                      f"{peak / size_mb:>7.2f} {out:>16} {ratio:>10}")
            print()
            summary.append((name, ours, cat, rows["quillory-batch"][2], best,
                            verdicts[name]["quillory-batch"],
                            [t for t in rows if t != "quillory-batch"
                             and not verdicts[name][t][1]]))
        print("| job | ours s | ours / cat | peak MiB | ours correct | fastest correct peer "
              "| peer s | ours / peer |")
        print("|---|---|---|---|---|---|---|---|")
        for name, ours, cat, peak, best, mine, wrong in summary:
            note = f" (not counted: {', '.join(wrong)})" if wrong else ""
            right = "yes" if mine[1] else f"**NO: {mine[0]}**"
            if best:
                ratio = ours / best[0]
                goal = 1.3 if name == "load + write" else 0.5
                mark = "" if ratio <= goal else " **misses**"
                print(f"| {name} | {ours:.3f} | {ours / cat:.2f} | {peak:.1f} | {right} | "
                      f"{best[1]} | {best[0]:.3f} | {ratio:.2f}{mark}{note} |")
            else:
                print(f"| {name} | {ours:.3f} | {ours / cat:.2f} | {peak:.1f} | {right} | "
                      f"none correct | | {note.strip()} |")
    finally:
        if not a.keep:
            remove_inputs(inputs)


def linearity(a, base):
    """quillory-batch alone at several sizes: seconds per MB against the middle size."""
    sizes = [float(s) for s in a.sizes.split(",")]
    table = {}  # name -> size -> (median s, peak MiB)
    for mb in sizes:
        inputs = make_inputs(mb, base)
        try:
            ops = operations(a.batch, a.threads)
            if a.only:
                wanted = set(a.only.split(","))
                ops = [o for o in ops if o[0] in wanted]
            for name, kind, qcmd, _, _ in ops:
                runs = [run_once(qcmd, inputs[kind], base + ".out") for _ in range(a.rounds)]
                table.setdefault(name, {})[mb] = (statistics.median(s for s, _ in runs),
                                                  max(k for _, k in runs) / 1024)
        finally:
            remove_inputs(inputs)
        print(f"{mb:g} MB done (load average {load_average()})", file=sys.stderr)
    mid = sizes[len(sizes) // 2]
    print(f"{a.rounds} rounds a size, medians; seconds per MB relative to {mid:g} MB\n")
    print("| job | " + " | ".join(f"{s:g} MB s (peak MiB)" for s in sizes) + " | " +
          " | ".join(f"{s:g} MB s/MB ratio" for s in sizes) + " |")
    print("|---|" + "---|" * (2 * len(sizes)))
    for name, per in table.items():
        base_rate = per[mid][0] / mid
        cells = [f"{per[s][0]:.3f} ({per[s][1]:.1f})" for s in sizes]
        ratios = [f"{per[s][0] / s / base_rate:.2f}" for s in sizes]
        print(f"| {name} | " + " | ".join(cells) + " | " + " | ".join(ratios) + " |")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--batch", default=os.path.join(ROOT, "build", "cli", "quillory-batch"))
    ap.add_argument("--mb", type=float, default=100, help="corpus size: 10, 100 or 1000 MB")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--dir", default="/dev/shm")
    ap.add_argument("--only", default="")
    ap.add_argument("--threads", type=int, default=0, help="pass --threads N to quillory-batch")
    ap.add_argument("--sizes", default="", help="linearity: corpus sizes in MB, e.g. 10,100,1000")
    ap.add_argument("--keep", action="store_true", help="keep the corpus files")
    ap.add_argument("--check-mb", type=float, default=100,
                    help="largest corpus checked against the reference itself (a larger one is "
                         "checked on a corpus of this size)")
    a = ap.parse_args()
    base = os.path.join(a.dir, f"quillory-compare-{os.getpid()}")
    if a.sizes:
        linearity(a, base)
    else:
        compare(a, base)


if __name__ == "__main__":
    main()
