#!/usr/bin/python3
"""quillory-batch over a tree of files, or over one large file in pieces, on a Dask cluster.

    quillory_dask.py [--workers N | --scheduler ADDRESS] [--group N] [--batch PATH]
                     IN_DIR OUT_DIR -- OPTIONS...
    quillory_dask.py --ranges [--piece-mb M] [--workers N | --scheduler ADDRESS] [--batch PATH]
                     IN_FILE OUT_FILE -- OPTIONS...

Tree mode runs `quillory-batch OPTIONS` over every file below IN_DIR, one task per group of
files: each task gives its group to one quillory-batch on standard input (--files-from -
--null, paths relative to IN_DIR), which writes the results below OUT_DIR with the same
relative paths (--output-dir) and reports each file in its --summary json.

Ranges mode cuts IN_FILE at line ends into pieces of about M megabytes; each task reads its
byte range, pipes it through quillory-batch and writes its part; the parts are joined in order
into OUT_FILE. It first asks quillory-batch --piece-safe whether OPTIONS give the same bytes on
pieces as on the whole, and refuses them if not; without an --eol in OPTIONS it passes the
file's own first line break, so that every piece writes the same one.

Every run is hermetic: --no-settings, unless OPTIONS name a --settings FILE. The failures are
printed (path, status, message); the exit status is 1 if any file failed, 3 if only some
characters could not be converted, 2 for a usage error, else 0. With --scheduler the workers
must see IN_DIR and OUT_DIR (or IN_FILE and OUT_FILE) at the same paths, and have
quillory-batch on their PATH (or at --batch). Without it a LocalCluster of N worker processes
runs on this machine, listening on loopback only and without its dashboard.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile


def batch_command(batch, options):
    hermetic = [] if ("--settings" in options or "--no-settings" in options) else ["--no-settings"]
    return [batch] + hermetic + options


def shown(path):
    """A path for the user's eyes: bytes that are not UTF-8 shown as \\xHH."""
    if isinstance(path, str):
        path = os.fsencode(path)
    return path.decode("utf-8", "backslashreplace")


def run_group(batch, options, in_dir, out_dir, paths):
    """One task: quillory-batch over `paths` (bytes, relative to in_dir); the summary's files."""
    cmd = batch_command(batch, options) + ["--files-from", "-", "--null", "--output-dir",
                                            out_dir, "--summary", "json"]
    r = subprocess.run(cmd, cwd=in_dir, input=b"\0".join(paths) + b"\0",
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode == 2:
        raise RuntimeError(r.stderr.decode("utf-8", "backslashreplace").strip())
    summary = json.loads(r.stdout)
    # The summary writes a byte that is not UTF-8 as U+DC80 + byte: os.fsencode gives it back.
    return [dict(f, path=os.fsencode(f["path"])) for f in summary["files"]]


def run_piece(batch, options, in_file, out_dir, index, start, end):
    """One task: bytes start..end of in_file through quillory-batch into part `index`."""
    with open(in_file, "rb") as f:
        f.seek(start)
        data = f.read(end - start)
    part = os.path.join(out_dir, "%08d" % index)
    with tempfile.NamedTemporaryFile(dir=out_dir, suffix=".json", delete=False) as s:
        summary_file = s.name
    try:
        with open(part, "wb") as out:
            r = subprocess.run(batch_command(batch, options) + ["--summary-file", summary_file],
                               input=data, stdout=out, stderr=subprocess.PIPE)
        if r.returncode == 2:
            raise RuntimeError(r.stderr.decode("utf-8", "backslashreplace").strip())
        with open(summary_file, "rb") as s:
            f = json.load(s)["files"][0]
    finally:
        os.unlink(summary_file)
    return dict(f, index=index, lines=data.count(b"\n"), start=start, end=end)


def cut_points(path, piece_bytes):
    """Offsets after a line end about piece_bytes apart, from 0 to the file's size."""
    size = os.path.getsize(path)
    points = [0]
    with open(path, "rb") as f:
        at = piece_bytes
        while at < size:
            f.seek(at)
            while True:
                chunk = f.read(1 << 16)
                if not chunk:
                    at = size
                    break
                lf = chunk.find(b"\n")
                if lf >= 0:
                    at += lf + 1
                    break
                at += len(chunk)
            if at >= size:
                break
            points.append(at)
            at += piece_bytes
    points.append(size)
    return points


def first_break(path):
    with open(path, "rb") as f:
        while True:
            chunk = f.read(1 << 16)
            if not chunk:
                return None
            lf = chunk.find(b"\n")
            if lf >= 0:
                return "crlf" if lf > 0 and chunk[lf - 1:lf] == b"\r" else "lf"


def client_for(args):
    from dask.distributed import Client, LocalCluster

    if args.scheduler:
        return Client(args.scheduler), None
    cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None,
                           worker_dashboard_address=None, silence_logs=40)
    return Client(cluster), cluster


def report(files):
    """Prints the failures; the run's exit status."""
    status = 0
    for f in files:
        if f["status"] == 0:
            continue
        message = (f.get("message") or "").replace("\n", " / ")
        where = f["path"] if isinstance(f["path"], str) else shown(f["path"])
        print("%s: status %d: %s" % (where, f["status"], message), file=sys.stderr)
        status = 1 if f["status"] == 1 or status == 1 else 3
    return status


def tree(args, options, client):
    in_dir = os.path.abspath(args.input)
    out_dir = os.path.abspath(args.output)
    paths = []
    for root, dirs, names in os.walk(os.fsencode(in_dir)):
        dirs.sort()
        for n in sorted(names):
            paths.append(os.path.relpath(os.path.join(root, n), os.fsencode(in_dir)))
    if not paths:
        return 0
    group = args.group or max(1, -(-len(paths) // (4 * max(1, args.workers))))
    groups = [paths[k:k + group] for k in range(0, len(paths), group)]
    futures = client.map(run_group, [args.batch] * len(groups), [options] * len(groups),
                         [in_dir] * len(groups), [out_dir] * len(groups), groups, pure=False)
    files = [f for fs in client.gather(futures) for f in fs]
    for f in files:
        f["path"] = shown(f["path"])
    return report(files)


def piece_safe(batch, options):
    """Whether quillory-batch says OPTIONS give the same bytes on pieces (from the operations'
    own descriptors, not a list kept here)."""
    r = subprocess.run([batch, "--piece-safe"] + options, stdout=subprocess.PIPE)
    if r.returncode != 0:
        print("quillory_dask.py: --ranges: %s (see quillory-batch --help: Pieces)"
              % r.stdout.decode().strip(), file=sys.stderr)
    return r.returncode == 0


def ranges(args, options, client):
    if "--eol" not in options:
        eol = first_break(args.input)
        if eol:
            options = ["--eol", eol] + options
    in_file = os.path.abspath(args.input)
    out_file = os.path.abspath(args.output)
    points = cut_points(in_file, max(1, int(args.piece_mb * (1 << 20))))
    parts = tempfile.mkdtemp(prefix=".quillory-parts-", dir=os.path.dirname(out_file))
    try:
        n = len(points) - 1
        futures = client.map(run_piece, [args.batch] * n, [options] * n, [in_file] * n,
                             [parts] * n, range(n), points[:-1], points[1:], pure=False)
        pieces = sorted(client.gather(futures), key=lambda p: p["index"])
        line = 0
        files = []
        for p in pieces:
            # Positions in the whole file: the lines of the pieces before come first.
            if p.get("firstUnconvertible"):
                p["firstUnconvertible"]["line"] += line
            line += p["lines"]
            p["path"] = "%s, bytes %d-%d" % (args.input, p["start"], p["end"])
            files.append(p)
        status = report(files)
        if status != 1:
            with tempfile.NamedTemporaryFile(dir=os.path.dirname(out_file), delete=False) as out:
                for k in range(n):
                    with open(os.path.join(parts, "%08d" % k), "rb") as part:
                        shutil.copyfileobj(part, out, 1 << 20)
            os.replace(out.name, out_file)
        return status
    finally:
        shutil.rmtree(parts, ignore_errors=True)


def main(argv):
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    at = argv.index("--")
    options = argv[at + 1:]
    ap = argparse.ArgumentParser(usage=__doc__)
    ap.add_argument("--workers", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--scheduler", help="the address of a running Dask scheduler")
    ap.add_argument("--group", type=int, default=0, help="files per task (tree mode)")
    ap.add_argument("--ranges", action="store_true", help="one file in pieces")
    ap.add_argument("--piece-mb", type=float, default=64.0)
    ap.add_argument("--batch", default=shutil.which("quillory-batch") or "quillory-batch")
    ap.add_argument("input")
    ap.add_argument("output")
    args = ap.parse_args(argv[:at])
    args.batch = os.path.abspath(args.batch) if os.path.exists(args.batch) else args.batch
    if args.ranges and not piece_safe(args.batch, options):
        return 2
    client, cluster = client_for(args)
    try:
        return ranges(args, options, client) if args.ranges else tree(args, options, client)
    except RuntimeError as e:
        print("quillory_dask.py: %s" % e, file=sys.stderr)
        return 2
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
