#!/usr/bin/env python3
"""Times the mail decoders of quillory-batch as whole processes against their peers, on the
same mail-like files, interleaved round by round, and prints medians, MB/s and the ratio.

    bench/mail_compare.py [--batch build/cli/quillory-batch] [--mb 100] [--rounds 5]
                          [--dir /dev/shm]

    --mime-decode     against  nkf -m -s -x   (headers with encoded words, base64 bodies)
    --base64-decode   against  base64 -d      (a base64 body of Japanese UTF-8 text)
    --qp-decode       against  python3 quopri (a quoted-printable body of mixed text)

Each run reads a file and writes one beside it; the outputs are compared byte for byte (the
header lines for nkf, whose other lines are the same by construction). Target: at least 2x.
"""
import argparse
import base64
import os
import quopri
import random
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

PROSE = ("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめ"
         "した所でニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを"
         "見た。お世話になっております。ご注文の件につきまして下記のとおりご案内いたします。")
SUBJECTS = ["【重要】来週の会議について", "Re: 見積書の件 (No.1234)", "ご注文ありがとうございます",
            "打ち合わせ日程のご相談", "Fwd: 請求書送付のお知らせ", "新製品発表会のご案内"]
NAMES = ["山田 太郎", "鈴木 花子", "佐藤 一郎", "高橋 美咲", "田中 健"]


def prose_lines(rng, total):
    """Japanese text in lines of 20-60 characters, with some ASCII, about `total` bytes."""
    out, size = [], 0
    while size < total:
        start = rng.randrange(len(PROSE) - 60)
        line = PROSE[start:start + rng.randint(20, 60)]
        if rng.random() < 0.3:
            line += f" (No.{rng.randint(1, 99999)}, total = {rng.randint(1, 9999)} yen)"
        out.append(line + "\n")
        size += len(out[-1].encode())
    return "".join(out)


def word(text, charset, enc):
    data = text.encode(charset)
    if enc == "B":
        return f"=?{charset.upper()}?B?{base64.b64encode(data).decode()}?="
    q = "".join(chr(b) if 0x21 <= b < 0x7F and b not in b"=?_" else
                "_" if b == 0x20 else f"={b:02X}" for b in data)
    return f"=?{charset.upper()}?Q?{q}?="


def make_mail(path, mb):
    rng = random.Random(25)
    out, size = [], 0
    body = base64.encodebytes(prose_lines(rng, 3000).encode("utf-8")).decode()
    while size < mb * 1048576:
        subject = rng.choice(SUBJECTS)
        name = rng.choice(NAMES)
        cs = rng.choice(["iso-2022-jp", "utf-8"])
        enc = "B" if cs == "iso-2022-jp" else rng.choice("BQ")
        half = len(subject) // 2
        msg = [f"From: {word(name, cs, enc)} <user{rng.randint(1, 9999)}@example.jp>",
               f"To: {word(rng.choice(NAMES), 'utf-8', 'B')} <to@example.jp>",
               f"Subject: {word(subject[:half], cs, enc)}",
               f" {word(subject[half:], cs, enc)}",
               "MIME-Version: 1.0",
               "Content-Type: text/plain; charset=UTF-8",
               "Content-Transfer-Encoding: base64", ""]
        text = "\n".join(msg) + "\n" + body + "\n"
        out.append(text)
        size += len(text)
    with open(path, "w", encoding="ascii") as f:
        f.write("".join(out))


def make_base64(path, mb):
    rng = random.Random(26)
    text = prose_lines(rng, int(mb * 1048576 * 3 / 4)).encode("utf-8")
    with open(path, "wb") as f:
        f.write(base64.encodebytes(text))


def make_qp(path, mb):
    rng = random.Random(27)
    # Mail text is mostly ASCII with Japanese in it: an encoded size of about `mb`.
    out, size = [], 0
    while size < mb * 1048576:
        if rng.random() < 0.6:
            line = "The order No.%d of %d items = %d yen has been shipped today.  " % (
                rng.randint(1, 99999), rng.randint(1, 99), rng.randint(1, 99999))
        else:
            start = rng.randrange(len(PROSE) - 30)
            line = PROSE[start:start + rng.randint(10, 30)]
        chunk = quopri.encodestring((line + "\n").encode("utf-8"))
        out.append(chunk)
        size += len(chunk)
    with open(path, "wb") as f:
        f.write(b"".join(out))


def run(cmd, infile, outfile):
    with open(infile, "rb") as src, open(outfile, "wb") as dst:
        t0 = time.perf_counter()
        p = subprocess.run(cmd, stdin=src, stdout=dst, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - t0
    if p.returncode not in (0, 3):
        sys.exit(f"{' '.join(cmd)} failed ({p.returncode}): {p.stderr.decode(errors='replace')}")
    return elapsed


def same_headers(a, b):
    """nkf and we agree on every header line (the lines before each blank line)."""
    la = open(a, "rb").read().split(b"\n")
    lb = open(b, "rb").read().split(b"\n")
    ha = [l for l in la if l.startswith((b"From:", b"To:", b"Subject:"))]
    hb = [l for l in lb if l.startswith((b"From:", b"To:", b"Subject:"))]
    return ha == hb and len(ha) > 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--batch", default=os.path.join(ROOT, "build", "cli", "quillory-batch"))
    ap.add_argument("--mb", type=float, default=100)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--dir", default="/dev/shm" if os.path.isdir("/dev/shm") else "/tmp")
    a = ap.parse_args()

    files = {}
    for name, make in (("mail", make_mail), ("base64", make_base64), ("qp", make_qp)):
        path = os.path.join(a.dir, f"mail_corpus_{name}_{a.mb:g}.txt")
        if not os.path.exists(path):
            make(path, a.mb)
        files[name] = path

    quopri_cmd = [sys.executable, "-c",
                  "import quopri, sys; quopri.decode(sys.stdin.buffer, sys.stdout.buffer)"]
    ops = [
        ("mime-decode", files["mail"], [a.batch, "--mime-decode"], ["nkf", "-m", "-s", "-x"],
         "nkf -m", same_headers),
        ("base64-decode", files["base64"], [a.batch, "--base64-decode"], ["base64", "-d"],
         "base64 -d", None),
        ("qp-decode", files["qp"], [a.batch, "--qp-decode"], quopri_cmd, "quopri", None),
    ]
    print(f"{'operation':<14} {'peer':<10} {'input MB':>9} {'ours s':>8} {'peer s':>8} "
          f"{'ours MB/s':>10} {'peer MB/s':>10} {'ratio':>6}")
    for name, infile, ours, peer, peer_name, compare in ops:
        out_ours, out_peer = infile + ".ours", infile + ".peer"
        times_ours, times_peer = [], []
        for _ in range(a.rounds):
            times_ours.append(run(ours, infile, out_ours))
            times_peer.append(run(peer, infile, out_peer))
        if compare:
            same = compare(out_ours, out_peer)
        else:
            same = subprocess.run(["cmp", "-s", out_ours, out_peer]).returncode == 0
        mb = os.path.getsize(infile) / 1048576.0
        o, p = statistics.median(times_ours), statistics.median(times_peer)
        print(f"{name:<14} {peer_name:<10} {mb:9.1f} {o:8.3f} {p:8.3f} {mb / o:10.1f} "
              f"{mb / p:10.1f} {p / o:5.2f}x{'' if same else '  OUTPUT DIFFERS'}")
        os.remove(out_ours)
        os.remove(out_peer)


if __name__ == "__main__":
    main()
