#!/usr/bin/env python3
"""Writes a realistic Shift-JIS corpus: Japanese lines of about 50 bytes with kanji, kana,
some half-width kana and ASCII, a few blank lines and trailing blanks, CR LF line ends.

    bench/gen_corpus.py OUT [--mb 100] [--seed 1] [--eol crlf|lf]
"""
import argparse
import random

KANJI = "日本語文字変換漢字情報処理会社東京大阪電話番号住所氏名年月時分秒価格税込送料無料" \
        "商品注文確認発送予定連絡先書類作成資料会議議事録担当者部署営業開発技術品質管理"
HIRA = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんがぎぐげござじずぜぞだでどばびぶべぼぱぴぷぺぽゃゅょっ"
KATA = "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンガギグゲゴザジズゼゾダデドバビブベボパピプペポャュョッー"
HALF = "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝｰﾞﾟ"
PUNCT = "、。「」・（）！？　"
ASCII_WORDS = ["Quillory", "test", "mail", "http://example.jp/", "ID", "No.", "2026", "OK",
               "abc", "XYZ", "data", "= ", "100", "-", "#", "ver1.2"]


def make_line(rnd):
    target = rnd.randint(30, 70)
    out = bytearray()
    while len(out) < target:
        r = rnd.random()
        if r < 0.40:
            s = "".join(rnd.choice(KANJI) for _ in range(rnd.randint(1, 4)))
        elif r < 0.65:
            s = "".join(rnd.choice(HIRA) for _ in range(rnd.randint(1, 5)))
        elif r < 0.75:
            s = "".join(rnd.choice(KATA) for _ in range(rnd.randint(1, 4)))
        elif r < 0.80:
            s = "".join(rnd.choice(HALF) for _ in range(rnd.randint(1, 6)))
        elif r < 0.88:
            s = rnd.choice(PUNCT)
        else:
            s = rnd.choice(ASCII_WORDS) + " "
        out += s.encode("cp932")
    if rnd.random() < 0.05:
        out += b" " * rnd.randint(1, 3)
    return bytes(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--mb", type=float, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--eol", choices=["crlf", "lf"], default="crlf")
    a = ap.parse_args()
    rnd = random.Random(a.seed)
    eol = b"\r\n" if a.eol == "crlf" else b"\n"
    pool = [make_line(rnd) for _ in range(20000)] + [b"", b"  ", "　".encode("cp932")]
    total = int(a.mb * 1024 * 1024)
    written = 0
    with open(a.out, "wb") as f:
        buf = []
        while written < total:
            line = pool[rnd.randrange(len(pool))] if rnd.random() > 0.03 else b""
            buf.append(line + eol)
            written += len(line) + len(eol)
            if len(buf) >= 10000:
                f.write(b"".join(buf))
                buf.clear()
        f.write(b"".join(buf))


if __name__ == "__main__":
    main()
