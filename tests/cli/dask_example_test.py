#!/usr/bin/python3
"""examples/dask/quillory_dask.py on a LocalCluster of 2 workers gives the bytes of serial runs:
a tree of files (names with a blank and a byte that is not UTF-8, a refused file, one with an
unconvertible character) and one file in pieces; and it refuses pieces for an operation that
carries state. Loopback only, no dashboard.

    dask_example_test.py QUILLORY_BATCH EXAMPLE GEN_CORPUS

Exit 77 (skipped) without Dask, unless CI is set.
"""
import os
import subprocess
import sys
import tempfile

try:
    import distributed  # noqa: F401
except ImportError:
    print("python3-distributed is not installed (scripts/setup.sh)", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") else 77)

batch, example, gen_corpus = sys.argv[1:4]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def run_example(*args):
    return subprocess.run([sys.executable, example, "--workers", "2", "--batch", batch] +
                          list(args), capture_output=True, timeout=120)


def serial(options, path, out):
    """One quillory-batch run over path alone, as a user would run it."""
    return subprocess.run([batch, "--no-settings"] + options + ["-o", out, path],
                          capture_output=True).returncode


with tempfile.TemporaryDirectory() as tmp:
    tree = os.path.join(tmp, "in")
    names = []
    for k in range(40):
        sub = os.path.join("d%d" % (k % 3), "e%d" % (k % 2))
        names.append(os.path.join(sub, "f%02d.txt" % k))
    names += ["top.txt", "sp ace.txt", os.fsdecode(b"name-\xff.txt"), "bad.txt", "gaiji.txt"]
    for k, n in enumerate(names):
        p = os.path.join(tree, n)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        body = ("line %d\r\n" % k).encode() + b"\x82\xa0\x82\xa2 abc  \r\n" * (k % 5 + 1)
        if n == "bad.txt":
            body = b"a\0b\r\n"
        if n == "gaiji.txt":
            body = b"ok\r\nx\xf0\x40y\r\n"
        with open(p, "wb") as f:
            f.write(body)
    options = ["--sjis-to-euc", "--trim-trailing", "--upper"]
    out = os.path.join(tmp, "out")
    r = run_example("--group", "4", tree, out, "--", *options)
    err = r.stderr.decode("utf-8", "backslashreplace")
    check(r.returncode == 1, "a refused file makes the exit status 1, got %d: %s"
          % (r.returncode, err))
    check("bad.txt: status 1" in err, "the refused file is reported: " + err)
    check("gaiji.txt: status 3" in err, "the unconvertible character is reported: " + err)
    check(err.count("status") == 2, "only the two are reported: " + err)
    for n in names:
        ref = os.path.join(tmp, "ref")
        status = serial(options, os.path.join(tree, n), ref)
        got = os.path.join(out, n)
        if status == 1:
            check(not os.path.exists(got), n + ": refused, yet written")
            continue
        with open(ref, "rb") as a:
            want = a.read()
        check(os.path.exists(got) and open(got, "rb").read() == want,
              repr(n) + ": the bytes of a serial run")
    written = sum(len(fs) for _, _, fs in os.walk(out))
    check(written == len(names) - 1, "every file but the refused one written: %d" % written)

    # One file in pieces, with mixed line ends: the example passes the first one as --eol.
    big = os.path.join(tmp, "big.txt")
    subprocess.run([sys.executable, gen_corpus, big, "--mb", "1.5"], check=True)
    with open(big, "ab") as f:
        f.write(b"lf only\nand more\n" * 1000)
    for options in (["--sjis-to-euc", "--wrap", "40", "--trim-trailing"],
                    ["--eol", "lf", "--search", "a", "--append", "!"]):
        got = os.path.join(tmp, "big.out")
        r = run_example("--ranges", "--piece-mb", "0.1", big, got, "--", *options)
        check(r.returncode == 0, "ranges: %s" % r.stderr.decode())
        ref = os.path.join(tmp, "big.ref")
        serial(options, big, ref)
        check(open(got, "rb").read() == open(ref, "rb").read(),
              "ranges %s: the bytes of one run" % options)
    r = run_example("--ranges", big, os.path.join(tmp, "serial.out"), "--",
                    "--serial", "1", "3", "1", "1")
    check(r.returncode == 2 and b"--serial" in r.stderr, "pieces refused for --serial")
    check(not os.path.exists(os.path.join(tmp, "serial.out")), "nothing written when refused")
    check(not [n for n in os.listdir(tmp) if n.startswith(".quillory-parts")],
          "no parts left behind")

sys.exit(1 if failures else 0)
