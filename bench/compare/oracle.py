"""The operations of the bench jobs written out again in Python, rule by rule, as a reference
that does not run quillory-batch: the load rules, the Shift-JIS character step, and each
operation's own rules. compare.py checks every tool's output (ours included) against these.

Every function takes the raw input bytes and returns the bytes the job must write. The batch
tool's defaults apply: every line is a target line (start 1, end the last line, interval 1, no
search text, not exclusive), the line end written is the input's own (that of its first line
break), JIS uses SO/SI for half-width kana and ESC $ B for kanji.
"""
import re

LEAD = rb"\x81-\x9f\xe0-\xfc"
# One character at a time: a lead byte with whatever byte follows (a lone lead byte at the
# end of a line forms no character), or one byte.
TWO_BYTE = re.compile(rb"[" + LEAD + rb"][\x00-\xff]?", re.S)
BLANK_RUN = re.compile(rb"(?: |\x81\x40)*")


# --- load and write -------------------------------------------------------------------------

def load(raw):
    """Lines by the load rules: the first 0x1A ends the text, an LF ends a piece (CR LF reads as
    LF), a NUL cuts the rest of its line, then LF / CR / LF are trimmed from the end."""
    eof = raw.find(b"\x1a")
    if eof >= 0:
        raw = raw[:eof]
    pieces = raw.split(b"\n")
    last = pieces.pop()  # after the last LF: a last line only when not empty
    lines = []
    for p in pieces:
        if p.endswith(b"\r"):
            p = p[:-1]
        lines.append(p)
    if last:
        lines.append(last)
    out = []
    for p in lines:
        nul = p.find(b"\0")
        if nul >= 0:
            p = p[:nul]
        for ch in (b"\n", b"\r", b"\n"):
            if p.endswith(ch):
                p = p[:-1]
        out.append(p)
    return out


def first_break(raw):
    lf = raw.find(b"\n")
    if lf < 0 or b"\x1a" in raw[:lf]:
        return b"\r\n"
    return b"\r\n" if lf > 0 and raw[lf - 1:lf] == b"\r" else b"\n"


def write(lines, eol):
    return b"".join(line + eol for line in lines)


def remembered(fn):
    """`fn` of a line, kept for lines seen before (a corpus repeats its lines, and the rules
    are written for clarity, not speed)."""
    seen = {}

    def once(key):
        got = seen.get(key)
        if got is None:
            got = fn(*key) if isinstance(key, tuple) else fn(key)
            if len(seen) < 1 << 20:
                seen[key] = got
        return got
    return once


def per_line(fn):
    """A job that changes each line on its own, lines keeping their number."""
    fn = remembered(fn)

    def job(raw):
        return write([fn(line) for line in load(raw)], first_break(raw))
    return job


def converter(fn):
    """A line converter: empty lines are not passed to it (they stay empty)."""
    return per_line(lambda line: fn(line) if line else line)


def char_starts(line):
    """The offsets where characters begin, by the lead-byte step from the line's start."""
    starts, i, n = [], 0, len(line)
    while i < n:
        starts.append(i)
        b = line[i]
        i += 2 if (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) else 1
    return starts


def is_first_byte(line, index):
    """Whether the byte at `index` opens a two-byte character (counted from the start)."""
    i = 0
    while i < index:
        b = line[i]
        i += 2 if (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) else 1
    if i != index or index >= len(line):
        return index >= len(line)  # past the end: callers treat it as a first byte
    b = line[index]
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


# --- JIS arithmetic ---------------------------------------------------------------------------

def is_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def is_trail(b):
    return 0x40 <= b <= 0x7E or 0x80 <= b <= 0xFC


def jis_of(lead, trail):
    if not is_lead(lead) or not is_trail(trail):
        return 0
    r = lead - 0x81 if lead < 0xA0 else lead - 0xC1
    if trail >= 0x9F:
        code = (2 * r + 0x22) * 256 + (trail - 0x7E)
    else:
        code = (2 * r + 0x21) * 256 + (trail - 0x1F) - (1 if trail > 0x7E else 0)
    if code > 0x7E7E or code < 0x2121 or not 0x21 <= (code & 0xFF) <= 0x7E:
        return 0
    return code


def sjis_of(h, l):
    if not (0x21 <= h <= 0x7E and 0x21 <= l <= 0x7E):
        return None
    if h & 1:
        t = l + 0x1F if l <= 0x5F else l + 0x20
    else:
        t = l + 0x7E
    lead = ((h - 0x21) >> 1) + 0x81
    if lead > 0x9F:
        lead += 0x40
    return bytes((lead, t))


JIS = {bytes((a, b)): jis_of(a, b) for a in range(256) for b in range(256)}


# --- the jobs ---------------------------------------------------------------------------------

def stateful(line_fn):
    """A converter whose shift state runs on from one non-empty line to the next."""
    line_fn = remembered(line_fn)

    def job(raw):
        state = (False, False)
        out_lines = []
        for line in load(raw):
            if line:
                state, line = line_fn((state, line))
            out_lines.append(line)
        return write(out_lines, first_break(raw))
    return job


@stateful
def sjis_to_jis(state, line):
    """SO/SI for half-width kana, ESC $ B for kanji; the shift state runs on across lines."""
    kanji, kana = state
    out = bytearray()
    i, n = 0, len(line)
    while i < n:
        b = line[i]
        if is_lead(b):
            ch = line[i:i + 2]
            i += 2
            code = JIS[ch] if len(ch) == 2 else 0
            if code:
                if kana:
                    out += b"\x0f"
                    kana = False
                if not kanji:
                    out += b"\x1b$B"
                    kanji = True
                out += bytes((code >> 8, code & 0xFF))
                continue
            if kana:
                out += b"\x0f"
                kana = False
            if kanji:
                out += b"\x1b(B"
                kanji = False
            if len(ch) == 2:
                out += ch  # a lone lead byte at the end is dropped
            continue
        i += 1
        if 0xA1 <= b <= 0xDF:
            if not kana:
                out += b"\x0e"
                kana, kanji = True, False
            out.append(b - 0x80)
            continue
        if kana:
            out += b"\x0f"
            kana = False
        if kanji:
            out += b"\x1b(B"
            kanji = False
        out.append(b)
    return (kanji, kana), bytes(out)


@stateful
def jis_to_sjis(state, line):
    kanji, kana = state
    out = bytearray()
    i, n = 0, len(line)
    while i < n:
        three = line[i:i + 3]
        if three in (b"\x1b$@", b"\x1b&@", b"\x1b$B"):
            i += 3
            kana, kanji = False, True
            continue
        if three in (b"\x1b(J", b"\x1b(H", b"\x1b(B"):
            i += 3
            kana = kanji = False
            continue
        if three == b"\x1b(I":
            i += 3
            kanji, kana = False, True
            continue
        b = line[i]
        if b == 0x0E:
            i += 1
            kanji, kana = False, True
            continue
        if b == 0x0F:
            i += 1
            kana = kanji = False
            continue
        if line[i:i + 4] == b"\x1b$(D":
            i += 4
            kana, kanji = False, True
            continue
        if kanji:
            cell = line[i + 1] if i + 1 < n else 0
            ch = sjis_of(b, cell)
            if ch:
                out += ch
                i += 2
                continue
        elif kana:
            v = (b + 0x80) % 256
            if v != 0 and not is_lead(v):
                out.append(v)
            i += 1
            continue
        if is_lead(b) and i + 1 < n:  # Shift-JIS mixed in: kept whole
            out += line[i:i + 2]
            i += 2
            continue
        out.append(b)
        i += 1
    return (kanji, kana), bytes(out)


def _euc_char(m):
    ch = m.group()
    if len(ch) == 1:  # a half-width kana, or a lone lead byte at the end (dropped)
        return b"\x8e" + ch if 0xA1 <= ch[0] <= 0xDF else b""
    if not is_trail(ch[1]):
        return ch
    code = JIS[ch]
    if code == 0:
        return b"\x80\x80"
    return bytes(((code >> 8) | 0x80, (code & 0xFF) | 0x80))


EUC_TOKEN = re.compile(rb"[" + LEAD + rb"][\x00-\xff]|[" + LEAD + rb"]|[\xa1-\xdf]", re.S)


def _sjis_to_euc_line(line):
    return EUC_TOKEN.sub(_euc_char, line)


def _euc_to_sjis_line(line):
    out = bytearray()
    i, n = 0, len(line)
    while i < n:
        c = line[i]
        if c < 0x80:
            j = i
            while j < n and line[j] < 0x80:
                j += 1
            out += line[i:j]
            i = j
            continue
        if c == 0x8E:
            if i + 1 < n:
                out.append(line[i + 1])
            i += 2
            continue
        nxt = line[i + 1] if i + 1 < n else 0
        ch = sjis_of(c & 0x7F, nxt & 0x7F)
        if ch:
            out += ch
            i += 2
        elif is_lead(c) and i + 1 < n:
            out += line[i:i + 2]
            i += 2
        else:
            out.append(c)
            i += 1
    return bytes(out)


def wrap(width):
    def piece_len(rest, room):
        # The first `room` bytes, one less when the last of them opens a two-byte character.
        return room - 1 if is_first_byte(rest, room - 1) else room

    def job(raw):
        out = []
        for line in load(raw):
            rest = line
            while len(rest) > width:
                k = piece_len(rest, width)
                out.append(rest[:k])
                rest = rest[k:]
            out.append(rest)
        return write(out, first_break(raw))
    return job


def _trim_trailing(line):
    if not (line.endswith(b" ") or line.endswith(b"\x81\x40")):
        return line
    starts = set(char_starts(line))
    end = len(line)
    while end:
        if line[end - 1] == 0x20 and (end - 1) in starts:
            end -= 1
        elif end >= 2 and line[end - 2:end] == b"\x81\x40" and (end - 2) in starts:
            end -= 2
        else:
            break
    return line[:end]


def _trim_leading(line):
    return line[BLANK_RUN.match(line).end():]


def _is_blank(line):
    return BLANK_RUN.match(line).end() == len(line)


def delete_blank_lines(raw):
    return write([line for line in load(raw) if not _is_blank(line)], first_break(raw))


def delete_lines_with(text):
    def job(raw):
        return write([line for line in load(raw) if text not in line], first_break(raw))
    return job


def find_on_a_character(text, pattern, pos):
    """The first match at or after `pos` (a character start) that opens on a character."""
    at = text.find(pattern, pos)
    while at >= 0:
        i = pos
        while i < at:
            i += 2 if is_lead(text[i]) else 1
        if i == at:
            return at
        at = text.find(pattern, at + 1)
    return -1


def replace(search, replacement):
    def line_job(line):
        out, pos = line, 0
        while True:
            at = find_on_a_character(out, search, pos)
            if at < 0:
                return out
            out = out[:at] + replacement + out[at + len(search):]
            pos = at + len(replacement)  # the replacement is never searched again
    return per_line(line_job)


def _upper_ascii(line):
    # Bytes of two-byte characters never change; a lone lead byte at the end stays.
    return TWO_BYTE_OR_SMALL.sub(
        lambda m: m.group() if is_lead(m.group()[0]) else m.group().upper(), line)


TWO_BYTE_OR_SMALL = re.compile(rb"[" + LEAD + rb"][\x00-\xff]?|[a-z]+", re.S)


def _hira_to_kata_char(m):
    ch = m.group()
    if len(ch) < 2:
        return b""  # a lone lead byte at the end is dropped
    v = ch[0] << 8 | ch[1]
    if 0x829F <= v <= 0x82F1:
        v += 0xA1 + (1 if v >= 0x82DE else 0)
        return bytes((v >> 8, v & 0xFF))
    return ch


def _hex(line):
    return line.hex(" ").upper().encode() + b" "


def join(raw):
    out = []
    new_line = True
    for line in load(raw):
        if new_line:
            out.append(line)
            new_line = False
        elif not line:
            out.append(b"")
            new_line = True
        else:
            out[-1] += line
    return write(out, first_break(raw))


def _sjis_to_utf8(line):
    return line.decode("cp932").encode("utf-8")


def _utf8_to_sjis(line):
    return line.decode("utf-8").encode("cp932")


def jobs(tokyo, osaka):
    """Job name -> oracle over the raw input."""
    return {
        "load + write": per_line(lambda line: line),
        "sjis->jis": sjis_to_jis,
        "jis->sjis": jis_to_sjis,
        "sjis->euc": converter(_sjis_to_euc_line),
        "euc->sjis": converter(_euc_to_sjis_line),
        "sjis->utf8": converter(_sjis_to_utf8),
        "utf8->sjis": converter(_utf8_to_sjis),
        "auto->sjis": converter(_utf8_to_sjis),
        "wrap 40": wrap(40),
        "trim trailing": per_line(_trim_trailing),
        "trim leading": per_line(_trim_leading),
        "delete blank lines": delete_blank_lines,
        "delete lines (search)": delete_lines_with(tokyo),
        "replace": replace(tokyo, osaka),
        "append": per_line(lambda line: line + b";"),
        "indent 4": per_line(lambda line: b"    " + line if line else line),
        "upper": per_line(_upper_ascii),
        "hiragana->katakana": converter(lambda line: TWO_BYTE.sub(_hira_to_kata_char, line)),
        "hex dump": converter(_hex),
        "join": join,
    }
