#!/usr/bin/env python3
"""Times quillory-batch against the tools a user would otherwise reach for, on one generated
corpus, interleaved round by round, and prints medians, MB/s, peak memory and the ratio to the
fastest peer whose output is correct.

    bench/compare/compare.py [--batch build/cli/quillory-batch] [--mb 100] [--rounds 5]
                             [--dir /dev/shm] [--only NAME,...] [--threads N]
    bench/compare/compare.py --sizes 10,100,1000 [--only NAME,...]   (linearity)

The corpus comes from bench/gen_corpus.py (Shift-JIS, CR LF); the EUC input is made from it by
quillory-batch, the JIS input by nkf (quillory-batch when nkf is missing). Peers that are not installed are left out. Each run reads the
input file on standard input and writes a file beside it; peak memory is the child's maximum
resident set (by /usr/bin/time where present, else wait4). "load + write" runs quillory-batch
without an operation: the floor every operation stands on.

Every peer's output of the first round is checked against quillory-batch's: byte for byte, or
for the conversions into JIS and EUC (where escape sequences may sit elsewhere) as the same text
once both are decoded. A peer whose output differs (one that cuts two-byte characters like
fold -b, or changes bytes inside them like tr) is listed but not counted.
Targets: at least 2x the fastest correct peer; load + write within 1.3x cat.
"""
import argparse
import hashlib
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

BLANKS = b"( |\x81\x40)*"  # half- and full-width spaces


def have(tool):
    return shutil.which(tool) is not None


def python_codec(src, dst):
    return [sys.executable, "-c", PY_CODEC.format(src=src, dst=dst)]


def operations(batch, inputs, threads):
    """(name, input file, quillory command, [(peer name, command)], check).

    check is "bytes", or ("text", codec of the output, codec of the input).
    """
    sjis, jis, euc = inputs["sjis"], inputs["jis"], inputs["euc"]
    tokyo = "東京".encode("cp932")
    osaka = "大阪".encode("cp932")
    q = [batch] + (["--threads", str(threads)] if threads else [])
    ops = [
        # The floor every operation stands on: load by the document's rules, write back.
        ("load + write", sjis, q, [
            ("cat", ["cat"]),
        ], "bytes"),
        ("sjis->jis", sjis, q + ["--sjis-to-jis"], [
            ("nkf -Sj", ["nkf", "-S", "-j", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "CP932", "-t", "ISO-2022-JP"]),
            ("python", python_codec("cp932", "iso2022_jp_ext")),
        ], ("text", "iso2022_jp_ext", "cp932")),
        ("jis->sjis", jis, q + ["--jis-to-sjis"], [
            ("nkf -Js", ["nkf", "-J", "-s", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "ISO-2022-JP", "-t", "CP932"]),
            ("python", python_codec("iso2022_jp_ext", "cp932")),
        ], "bytes"),
        ("sjis->euc", sjis, q + ["--sjis-to-euc"], [
            ("nkf -Se", ["nkf", "-S", "-e", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "CP932", "-t", "EUC-JP"]),
            ("python", python_codec("cp932", "euc_jp")),
        ], ("text", "euc_jp", "cp932")),
        ("euc->sjis", euc, q + ["--euc-to-sjis"], [
            ("nkf -Es", ["nkf", "-E", "-s", "-x"]),
            ("iconv", ["iconv", "-c", "-f", "EUC-JP", "-t", "CP932"]),
            ("python", python_codec("euc_jp", "cp932")),
        ], "bytes"),
        ("wrap 40", sjis, q + ["--wrap", "40"], [
            ("fold -b", ["fold", "-b", "-w", "40"]),
        ], "bytes"),
        ("trim trailing", sjis, q + ["--trim-trailing"], [
            ("sed", ["sed", "-E", b"s/" + BLANKS + b"\r$/\r/"]),
        ], "bytes"),
        ("trim leading", sjis, q + ["--trim-leading"], [
            ("sed", ["sed", "-E", b"s/^" + BLANKS + b"//"]),
        ], "bytes"),
        ("delete blank lines", sjis, q + ["--delete-blank-lines"], [
            ("grep -v", ["grep", "-a", "-v", "-E", b"^" + BLANKS + b"\r?$"]),
        ], "bytes"),
        ("delete lines (search)", sjis, q + ["--search", "東京", "--delete-lines"], [
            ("grep -v -F", ["grep", "-a", "-v", "-F", tokyo]),
        ], "bytes"),
        ("replace", sjis, q + ["--replace", "東京", "大阪"], [
            ("sed", ["sed", b"s/" + tokyo + b"/" + osaka + b"/g"]),
        ], "bytes"),
        ("append", sjis, q + ["--append", ";"], [
            ("sed", ["sed", "s/\r$/;\r/"]),
        ], "bytes"),
        ("indent 4", sjis, q + ["--indent", "4"], [
            ("sed", ["sed", "/^\r$/!s/^/    /"]),
        ], "bytes"),
        ("upper", sjis, q + ["--upper"], [
            ("tr", ["tr", "a-z", "A-Z"]),
        ], "bytes"),
        ("hiragana->katakana", sjis, q + ["--hiragana-to-katakana"], [
            ("nkf --katakana", ["nkf", "-S", "-s", "-x", "--katakana"]),
        ], "bytes"),
        ("hex dump", sjis, q + ["--to-code"], [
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


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def first_difference(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        x, y = fa.read(), fb.read()
    n = min(len(x), len(y))
    for i in range(0, n, 1 << 16):
        if x[i:i + (1 << 16)] != y[i:i + (1 << 16)]:
            for j in range(i, min(n, i + (1 << 16))):
                if x[j] != y[j]:
                    return j
    return n if len(x) != len(y) else -1


def verdict(check, ours, theirs, infile):
    """How a peer's output compares with ours."""
    if digest(ours) == digest(theirs):
        return "same bytes", True
    if check != "bytes":
        _, out_codec, in_codec = check
        with open(theirs, "rb") as f:
            try:
                text = f.read().decode(out_codec)
            except UnicodeDecodeError as e:
                return f"undecodable at {e.start}", False
        with open(infile, "rb") as f:
            source = f.read().decode(in_codec, "replace")
        if text == source:
            return "same text", True
        return "other text", False
    return f"differs at {first_difference(ours, theirs)}", False


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def make_inputs(a, base):
    inputs = {k: f"{base}.{k}" for k in ("sjis", "jis", "euc")}
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen_corpus.py"),
                    inputs["sjis"], "--mb", str(a.mb)], check=True)
    env = dict(os.environ, XDG_CONFIG_HOME="/nonexistent-quillory-settings")
    subprocess.run([a.batch, "--sjis-to-euc", inputs["sjis"], "-o", inputs["euc"]], check=True,
                   env=env)
    # JIS as other programs write it, returning to ASCII at every line end (this program's
    # own keeps a shift across line ends, which peers read differently); nkf keeps the
    # half-width kana (ESC ( I).
    if have("nkf"):
        with open(inputs["sjis"], "rb") as src, open(inputs["jis"], "wb") as dst:
            subprocess.run(["nkf", "-S", "-j", "-x"], stdin=src, stdout=dst, check=True)
    else:
        subprocess.run([a.batch, "--sjis-to-jis", inputs["sjis"], "-o", inputs["jis"]],
                       check=True, env=env)
    return inputs


def compare(a, base):
    inputs = make_inputs(a, base)
    try:
        ops = operations(a.batch, inputs, a.threads)
        if a.only:
            wanted = set(a.only.split(","))
            ops = [o for o in ops if o[0] in wanted]
        load_before = load_average()
        results = {name: {} for name, *_ in ops}  # name -> tool -> [(seconds, kib)]
        verdicts = {name: {} for name, *_ in ops}
        for r in range(a.rounds):
            for name, infile, qcmd, peers, check in ops:
                ours = base + ".ours"
                for tool, cmd in [("quillory-batch", qcmd)] + peers:
                    first = r == 0
                    out = ours if tool == "quillory-batch" else base + ".out"
                    results[name].setdefault(tool, []).append(
                        run_once(cmd, infile, out, keep=first))
                    if first and tool != "quillory-batch":
                        verdicts[name][tool] = verdict(check, ours, out, infile)
                        os.remove(out)
                if r == 0:
                    os.remove(ours)
            print(f"round {r + 1}/{a.rounds} done", file=sys.stderr)

        print(f"corpus: {a.mb:g} MB Shift-JIS (CR LF), {a.rounds} interleaved rounds, medians; "
              f"load average {load_before} before, {load_average()} after\n")
        head = (f"{'operation':<22} {'tool':<16} {'median s':>9} {'MB/s':>8} {'peak MB':>8} "
                f"{'mem/in':>7} {'output':>16} {'ours/peer':>10}")
        print(head)
        print("-" * len(head))
        summary = []
        for name, infile, _, peers, _ in ops:
            size_mb = os.path.getsize(infile) / (1024 * 1024)
            rows = {}
            for tool, runs in results[name].items():
                med = statistics.median(s for s, _ in runs)
                peak = max(k for _, k in runs) / 1024
                rows[tool] = (med, size_mb / med, peak)
            ours = rows["quillory-batch"][0]
            counted = [(rows[t][0], t) for t in rows
                       if t != "quillory-batch" and verdicts[name][t][1]]
            best = min(counted) if counted else None
            for tool, (med, mbs, peak) in rows.items():
                out, ratio = "", ""
                if tool != "quillory-batch":
                    out = verdicts[name][tool][0]
                    ratio = f"{ours / med:.2f}" if verdicts[name][tool][1] else "not counted"
                print(f"{name:<22} {tool:<16} {med:>9.3f} {mbs:>8.1f} {peak:>8.1f} "
                      f"{peak / size_mb:>7.2f} {out:>16} {ratio:>10}")
            print()
            summary.append((name, ours, rows["quillory-batch"][2], best,
                            [t for t in rows if t != "quillory-batch"
                             and not verdicts[name][t][1]]))
        target = {True: "within 1.3x", False: "MISSES 1.3x"}
        print("| job | ours s | peak MiB | fastest correct peer | peer s | ours / peer |")
        print("|---|---|---|---|---|---|")
        for name, ours, peak, best, wrong in summary:
            note = f" (not counted: {', '.join(wrong)})" if wrong else ""
            if best:
                ratio = ours / best[0]
                goal = 1.3 if name == "load + write" else 0.5
                mark = "" if ratio <= goal else " **misses**"
                if name == "load + write":
                    mark = " " + target[ratio <= 1.3]
                print(f"| {name} | {ours:.3f} | {peak:.1f} | {best[1]} | {best[0]:.3f} | "
                      f"{ratio:.2f}{mark}{note} |")
            else:
                print(f"| {name} | {ours:.3f} | {peak:.1f} | none correct | | {note.strip()} |")
    finally:
        if not a.keep:
            for f in inputs.values():
                if os.path.exists(f):
                    os.remove(f)


def linearity(a, base):
    """quillory-batch alone at several sizes: seconds per MB against the middle size."""
    sizes = [float(s) for s in a.sizes.split(",")]
    table = {}  # name -> size -> (median s, peak MiB)
    for mb in sizes:
        a.mb = mb
        inputs = make_inputs(a, base)
        try:
            ops = operations(a.batch, inputs, a.threads)
            if a.only:
                wanted = set(a.only.split(","))
                ops = [o for o in ops if o[0] in wanted]
            for name, infile, qcmd, _, _ in ops:
                runs = [run_once(qcmd, infile, base + ".out") for _ in range(a.rounds)]
                table.setdefault(name, {})[mb] = (statistics.median(s for s, _ in runs),
                                                  max(k for _, k in runs) / 1024)
        finally:
            for f in inputs.values():
                if os.path.exists(f):
                    os.remove(f)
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
    ap.add_argument("--mb", type=float, default=100)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--dir", default="/dev/shm")
    ap.add_argument("--only", default="")
    ap.add_argument("--threads", type=int, default=0, help="pass --threads N to quillory-batch")
    ap.add_argument("--sizes", default="", help="linearity: corpus sizes in MB, e.g. 10,100,1000")
    ap.add_argument("--keep", action="store_true", help="keep the corpus files")
    a = ap.parse_args()
    base = os.path.join(a.dir, f"quillory-compare-{os.getpid()}")
    if a.sizes:
        linearity(a, base)
    else:
        compare(a, base)


if __name__ == "__main__":
    main()
