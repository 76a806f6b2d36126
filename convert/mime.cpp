#include "convert/mime.h"

#include <array>
#include <cstring>

#include "convert/body.h"
#include "convert/code_table.h"
#include "convert/code_tables.h"
#include "convert/codec.h"
#include "convert/cp932.h"
#include "convert/sjis.h"

namespace quillory::codes {

namespace {

inline char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Adds the report of a conversion that wrote from `out` on, for a piece that began at `in`.
void AddReport(Unconvertible* report, const Unconvertible& piece, std::size_t in, std::size_t out) {
    if (!report || !piece.count) return;
    if (!report->count) {
        report->first = in + (piece.first == Unconvertible::kNone ? 0 : piece.first);
        report->firstOut = out + (piece.firstOut == Unconvertible::kNone ? 0 : piece.firstOut);
        report->firstChar = piece.firstChar;
    }
    report->count += piece.count;
}

// ---- the parts of an encoded word ----

// An encoded word's parts, as found at `at` ("=?" there): charset, encoding, text, and the end
// (after "?="). `shaped` tells whether the bytes there look like an encoded word at all
// ("=?name?X?"), so that a stray "=?" in text is no malformed word.
struct Word {
    bool shaped = false;
    bool closed = false;
    std::string_view charset, text;
    char encoding = 0;
    std::size_t end = 0;
};

// Bytes a charset name or an encoding may hold: printable ASCII other than the specials.
inline bool IsTokenByte(unsigned char c) {
    return c > 0x20 && c < 0x7F && !std::strchr("()<>@,;:\"/[]?.=", c);
}

Word ParseWord(std::string_view s, std::size_t at) {
    Word w;
    std::size_t i = at + 2;
    const std::size_t n = s.size();
    const std::size_t nameStart = i;
    while (i < n && (IsTokenByte(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
    if (i == nameStart || i + 2 >= n || s[i] != '?' || s[i + 2] != '?') return w;
    w.charset = s.substr(nameStart, i - nameStart);
    w.encoding = s[i + 1];
    w.shaped = true;
    const std::size_t textStart = i + 3;
    std::size_t j = textStart;
    // The text holds no '?' and no white space; its end is the first "?=".
    while (j < n && s[j] != '?' && !IsBlank(s[j])) ++j;
    if (j + 1 < n && s[j] == '?' && s[j + 1] == '=') {
        w.closed = true;
        w.text = s.substr(textStart, j - textStart);
        w.end = j + 2;
    }
    return w;
}

// The bytes of a well-formed word's text, or false.
bool WordBytes(const Word& w, std::string& bytes) {
    bytes.clear();
    if (w.encoding == 'B' || w.encoding == 'b') {
        Base64State st;
        if (!Base64DecodeAppend(w.text, bytes, st)) return false;
        for (char c : w.text)
            if (IsBlank(c)) return false;
        if (!Base64Finish(bytes, st)) return false;
    } else if (w.encoding == 'Q' || w.encoding == 'q') {
        const std::string_view t = w.text;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const char c = t[i];
            if (c == '_') {
                bytes += ' ';
            } else if (c == '=') {
                const auto hex = [](char h) {
                    if (h >= '0' && h <= '9') return h - '0';
                    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                    return -1;
                };
                if (i + 2 >= t.size()) return false;
                const int hi = hex(t[i + 1]), lo = hex(t[i + 2]);
                if (hi < 0 || lo < 0) return false;
                bytes += static_cast<char>(hi << 4 | lo);
                i += 2;
            } else if (static_cast<unsigned char>(c) > 0x20 &&
                       static_cast<unsigned char>(c) < 0x7F) {
                bytes += c;
            } else {
                return false;
            }
        }
    } else {
        return false;
    }
    // Lines hold no NUL: a word that would put one there stays as it is.
    return bytes.find('\0') == std::string::npos;
}

}  // namespace

// ---- charsets ----

std::optional<Charset> CharsetNamed(std::string_view name) {
    if (const std::size_t star = name.find('*'); star != std::string_view::npos)
        name = name.substr(0, star);
    static constexpr struct {
        const char* name;
        Charset charset;
    } kNames[] = {
        {"iso-2022-jp", Charset::Iso2022Jp},
        {"csiso2022jp", Charset::Iso2022Jp},
        {"shift_jis", Charset::ShiftJis},
        {"shift-jis", Charset::ShiftJis},
        {"sjis", Charset::ShiftJis},
        {"x-sjis", Charset::ShiftJis},
        {"cp932", Charset::ShiftJis},
        {"windows-31j", Charset::ShiftJis},
        {"ms_kanji", Charset::ShiftJis},
        {"csshiftjis", Charset::ShiftJis},
        {"euc-jp", Charset::EucJp},
        {"x-euc-jp", Charset::EucJp},
        {"eucjp", Charset::EucJp},
        {"cseucpkdfmtjapanese", Charset::EucJp},
        {"utf-8", Charset::Utf8},
        {"utf8", Charset::Utf8},
        {"us-ascii", Charset::Ascii},
        {"ascii", Charset::Ascii},
        {"iso-8859-1", Charset::Latin1},
        {"iso_8859-1", Charset::Latin1},
        {"latin1", Charset::Latin1},
        {"l1", Charset::Latin1},
    };
    for (const auto& k : kNames)
        if (SameNoCase(name, k.name)) return k.charset;
    return std::nullopt;
}

void DecodedToSjis(Charset charset, std::string_view bytes, std::string& out, Unconvertible* report,
                   CodeTable* table) {
    Unconvertible local;
    // The table forms write at a pointer: room for every byte to become a table code.
    const auto tableInto = [&](auto&& write) {
        detail::AppendBounded(out, 2 * bytes.size() + kBlockSlack, write);
    };
    switch (charset) {
        case Charset::Utf8:
            if (table)
                Utf8ToSjisLine(bytes, out, &local, *table);
            else
                Utf8ToSjisLine(bytes, out, &local);
            break;
        case Charset::Latin1: {
            std::string utf8;
            utf8.reserve(bytes.size() * 2);
            for (unsigned char c : bytes) cp932::AppendUtf8(utf8, c);
            if (table)
                Utf8ToSjisLine(utf8, out, &local, *table);
            else
                Utf8ToSjisLine(utf8, out, &local);
            // Offsets in the input are those of the Latin-1 bytes: the first of them is as
            // far as this report can say.
            if (local.count) local.first = 0;
            break;
        }
        case Charset::Iso2022Jp: {
            JisState state;
            if (table)
                tableInto(
                    [&](char* p) { return JisToSjisTableInto(bytes, p, state, *table, &local); });
            else
                JisToSjisLine(bytes, out, state, &local);
            break;
        }
        case Charset::EucJp:
            if (table)
                tableInto([&](char* p) { return EucToSjisTableInto(bytes, p, *table, &local); });
            else
                EucToSjisReportingLine(bytes, out, &local);
            break;
        case Charset::Ascii:
            for (std::size_t i = 0; i < bytes.size(); ++i)
                if (static_cast<unsigned char>(bytes[i]) >= 0x80) local.Note(i, i, 0);
            out.append(bytes);
            break;
        case Charset::ShiftJis:
            out.append(bytes);
            break;
    }
    if (report && local.count) {
        if (!report->count) {
            report->first = local.first;
            report->firstOut = local.firstOut == Unconvertible::kNone ? 0 : local.firstOut;
            report->firstChar = local.firstChar;
        }
        report->count += local.count;
    }
}

// ---- decoding ----

void MimeDecodeLine(std::string_view in, std::string& out, Unconvertible* report,
                    CodeTable* table) {
    const std::size_t n = in.size();
    std::size_t i = 0;
    // Decoded bytes of adjacent words in one charset wait here, so that a character split
    // between two words comes out whole.
    std::string pending, bytes;
    std::optional<Charset> pendingCharset;
    std::size_t pendingIn = 0;                     // where the first of them began
    std::size_t wordEnd = std::string_view::npos;  // end of the last well-formed word
    auto flush = [&] {
        if (!pendingCharset) return;
        Unconvertible local;
        const std::size_t at = out.size();
        DecodedToSjis(*pendingCharset, pending, out, report ? &local : nullptr, table);
        if (local.count) local.first = 0;
        AddReport(report, local, pendingIn, at);
        pending.clear();
        pendingCharset.reset();
    };
    while (i < n) {
        const void* hit = std::memchr(in.data() + i, '=', n - i);
        std::size_t q =
            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - in.data()) : n;
        while (q < n && !(q + 1 < n && in[q + 1] == '?')) {
            hit = q + 1 < n ? std::memchr(in.data() + q + 1, '=', n - q - 1) : nullptr;
            q = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - in.data()) : n;
        }
        if (q >= n) {
            flush();
            out.append(in.substr(i));
            break;
        }
        const Word w = ParseWord(in, q);
        std::optional<Charset> cs = w.shaped ? CharsetNamed(w.charset) : std::nullopt;
        const bool good = w.shaped && w.closed && cs && WordBytes(w, bytes);
        if (!good) {
            flush();
            if (w.shaped && report) report->Note(q, out.size() + (q - i), 0);
            out.append(in.substr(i, q + 2 - i));
            i = q + 2;
            wordEnd = std::string_view::npos;
            continue;
        }
        const std::string_view gap = in.substr(i, q - i);
        const bool adjacent =
            wordEnd == i && gap.find_first_not_of(" \t\r\n") == std::string_view::npos;
        if (!adjacent) {
            flush();
            out.append(gap);
        }
        if (pendingCharset && *pendingCharset != *cs) flush();
        if (!pendingCharset) {
            pendingCharset = cs;
            pendingIn = q;
        }
        pending += bytes;
        i = wordEnd = w.end;
    }
    flush();
}

bool MimeContinues(std::string_view line, std::string_view next) {
    if (next.empty() || !IsBlank(next[0])) return false;
    const std::size_t start = next.find_first_not_of(" \t");
    if (start == std::string_view::npos || next.compare(start, 2, "=?") != 0) return false;
    const Word first = ParseWord(next, start);
    if (!first.shaped || !first.closed) return false;
    std::size_t end = line.size();
    while (end > 0 && IsBlank(line[end - 1])) --end;
    if (end < 2 || line.compare(end - 2, 2, "?=") != 0) return false;
    // The last "=?" before the end that parses as a word ending exactly there.
    for (std::size_t at = line.rfind("=?", end - 2); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : line.rfind("=?", at - 1)) {
        const Word w = ParseWord(line, at);
        if (w.shaped && w.closed) return w.end == end;
    }
    return false;
}

// ---- encoding ----

namespace {

// The characters whose ISO-2022-JP (JIS X 0208) reading differs from their code page 932
// one: written in UTF-8 so that any reader gets the same character back.
inline bool ReadsOtherwiseInJis(std::uint16_t c) {
    switch (c) {
        case 0x815C:  // ― / —
        case 0x8160:  // ～ / 〜
        case 0x8161:  // ∥ / ‖
        case 0x817C:  // － / −
        case 0x8191:  // ￠ / ¢
        case 0x8192:  // ￡ / £
        case 0x81CA:  // ￢ / ¬
            return true;
        default:
            return false;
    }
}

// Whether ISO-2022-JP holds every character of `run` as itself: ASCII (no escape or shift
// bytes) and pairs of JIS X 0208 (rows 1-8 and 16-84).
bool FitsJis(std::string_view run) {
    for (std::size_t i = 0; i < run.size();) {
        const auto b = static_cast<unsigned char>(run[i]);
        if (b < 0x80) {
            if (b == 0x1B || b == 0x0E || b == 0x0F) return false;
            ++i;
            continue;
        }
        if (!sjis::IsLeadByte(b) || i + 1 >= run.size()) return false;
        const auto t = static_cast<unsigned char>(run[i + 1]);
        const std::uint16_t jis = sjis::JisFromSjis(b, t);
        const unsigned row = jis ? (jis >> 8) - 0x20u : 0;
        if (!jis || row == 0 || (row > 8 && row < 16) || row > 84) return false;
        if (ReadsOtherwiseInJis(static_cast<std::uint16_t>(b << 8 | t))) return false;
        // The pair must be a character code page 932 knows (kanji rows have gaps).
        std::size_t len;
        if (!cp932::DecodeChar(run, i, &len)) return false;
        i += 2;
    }
    return true;
}

constexpr std::string_view kJisOpen = "=?ISO-2022-JP?B?", kUtf8Open = "=?UTF-8?B?", kClose = "?=";
constexpr std::size_t kMaxWord = 75;
constexpr std::size_t kMaxFoldedLine = 76;
// Raw bytes a word of each kind holds: the base64 of at most 75 less the frame, in quanta.
constexpr std::size_t kJisBytes = (kMaxWord - 16 - 2) / 4 * 3;   // 42
constexpr std::size_t kUtf8Bytes = (kMaxWord - 10 - 2) / 4 * 3;  // 45

// `folds` (when given) gets the place of each space between two words of a run: where a
// header that grows too long may be folded.
void PutWord(std::string& out, std::string_view open, std::string_view bytes, bool& first,
             std::vector<std::size_t>* folds) {
    if (!first) {
        if (folds) folds->push_back(out.size());
        out += ' ';
    }
    first = false;
    out += open;
    Base64EncodeAppend(bytes, out);
    out += kClose;
}

void EncodeJisRun(std::string_view run, std::string& out, std::vector<std::size_t>* folds) {
    std::string word;
    bool kanji = false, first = true;
    for (std::size_t i = 0; i < run.size();) {
        const auto b = static_cast<unsigned char>(run[i]);
        std::string piece;
        bool kanjiAfter;
        if (b < 0x80) {
            if (kanji) piece += "\x1B(B";
            piece += static_cast<char>(b);
            kanjiAfter = false;
            i += 1;
        } else {
            if (!kanji) piece += "\x1B$B";
            const std::uint16_t jis = sjis::JisFromSjis(b, static_cast<unsigned char>(run[i + 1]));
            piece += static_cast<char>(jis >> 8);
            piece += static_cast<char>(jis & 0xFF);
            kanjiAfter = true;
            i += 2;
        }
        // The word must still end in ASCII: room for the return after this character.
        if (word.size() + piece.size() + (kanjiAfter ? 3 : 0) > kJisBytes && !word.empty()) {
            if (kanji) word += "\x1B(B";
            PutWord(out, kJisOpen, word, first, folds);
            word.clear();
            kanji = false;
            i -= b < 0x80 ? 1 : 2;  // this character starts the next word afresh
            continue;
        }
        word += piece;
        kanji = kanjiAfter;
    }
    if (kanji) word += "\x1B(B";
    if (!word.empty()) PutWord(out, kJisOpen, word, first, folds);
}

void EncodeUtf8Run(std::string_view run, std::string& out, std::size_t at, std::size_t outBase,
                   Unconvertible* report, const CodeTable* table, std::vector<std::size_t>* folds) {
    std::string word, ch;
    bool first = true;
    for (std::size_t i = 0; i < run.size();) {
        std::size_t len;
        const char32_t c = cp932::DecodeChar(run, i, &len);
        ch.clear();
        const CodeTable::Entry* e = !c && table && i + 1 < run.size()
                                        ? table->Find(static_cast<unsigned char>(run[i]),
                                                      static_cast<unsigned char>(run[i + 1]))
                                        : nullptr;
        if (c) {
            cp932::AppendUtf8(ch, c);
        } else if (e) {
            // A table code: the character it stands for. Raw bytes have none; those read as
            // UTF-8 go back as they came (as the UTF-8 encoder writes them), others as U+FFFD.
            if (e->IsChar()) {
                cp932::AppendUtf8(ch, e->c);
            } else {
                if (report) report->Note(at + i, outBase, 0);
                if (e->from == Encoding::Utf8)
                    ch.assign(e->Bytes());
                else
                    cp932::AppendUtf8(ch, 0xFFFD);
            }
            len = 2;
        } else {
            // No character: the bytes stay as they are (the word is then no valid UTF-8).
            if (report) report->Note(at + i, outBase, 0);
            ch.assign(run.substr(i, len ? len : 1));
            if (!len) len = 1;
        }
        if (word.size() + ch.size() > kUtf8Bytes && !word.empty()) {
            PutWord(out, kUtf8Open, word, first, folds);
            word.clear();
        }
        word += ch;
        i += len;
    }
    if (!word.empty()) PutWord(out, kUtf8Open, word, first, folds);
}

// Whether the blank-delimited word needs encoding: a byte above ASCII, or ASCII that a decoder
// would read as an encoded word.
bool NeedsEncoding(std::string_view word) {
    for (unsigned char c : word)
        if (c >= 0x80 || c == 0x1B || c == 0x0E || c == 0x0F) return true;
    return word.find("=?") != std::string_view::npos;
}

void EncodeLine(std::string_view in, std::string& out, MimeCharset charset, Unconvertible* report,
                const CodeTable* table, std::vector<std::size_t>* folds) {
    const std::size_t n = in.size();
    std::size_t i = 0;
    // Words end at blanks that are at a character boundary (a blank byte is never a second
    // byte of a pair, so every blank is one).
    while (i < n) {
        // Copy blanks and ASCII words up to the first word that needs encoding.
        std::size_t w = i;
        std::size_t runStart = std::string_view::npos, runEnd = 0;
        while (w < n) {
            const std::size_t ws = in.find_first_not_of(" \t", w);
            if (ws == std::string_view::npos) {
                w = n;
                break;
            }
            std::size_t we = ws;
            while (we < n && !IsBlank(in[we])) {
                const auto b = static_cast<unsigned char>(in[we]);
                we += sjis::IsLeadByte(b) && we + 1 < n ? 2 : 1;
            }
            if (we > n) we = n;
            const bool needs = NeedsEncoding(in.substr(ws, we - ws));
            if (needs) {
                if (runStart == std::string_view::npos) runStart = ws;
                runEnd = we;
            } else if (runStart != std::string_view::npos) {
                break;  // the run ends before this ASCII word
            }
            w = we;
        }
        if (runStart == std::string_view::npos) {
            out.append(in.substr(i));
            return;
        }
        out.append(in.substr(i, runStart - i));
        const std::string_view run = in.substr(runStart, runEnd - runStart);
        if (charset == MimeCharset::Auto && FitsJis(run))
            EncodeJisRun(run, out, folds);
        else
            EncodeUtf8Run(run, out, runStart, out.size(), report, table, folds);
        i = runEnd;
    }
}

}  // namespace

void MimeEncodeLine(std::string_view in, std::string& out, MimeCharset charset,
                    Unconvertible* report, const CodeTable* table) {
    EncodeLine(in, out, charset, report, table, nullptr);
}

void MimeEncodeFolded(std::string_view in, std::vector<std::string>& lines, MimeCharset charset,
                      Unconvertible* report, const CodeTable* table) {
    std::string out;
    std::vector<std::size_t> folds;
    EncodeLine(in, out, charset, report, table, &folds);
    // Each line as long as it may be: it breaks at the last place that keeps it within the
    // limit (a word and its space are never longer, so the next line fits from there).
    std::size_t start = 0, last = std::string::npos;
    auto breakAtLast = [&](std::size_t end) {
        if (end - start > kMaxFoldedLine && last != std::string::npos && last > start) {
            lines.push_back(out.substr(start, last - start));
            start = last;
        }
    };
    for (const std::size_t at : folds) {
        breakAtLast(at);
        last = at;
    }
    breakAtLast(out.size());
    lines.push_back(out.substr(start));
}

char* MimeEncodeInto(std::string_view in, char* out, MimeCharset charset, Unconvertible* report,
                     const CodeTable* table) {
    thread_local std::string buffer;
    buffer.clear();
    MimeEncodeLine(in, buffer, charset, report, table);
    if (!buffer.empty()) std::memcpy(out, buffer.data(), buffer.size());
    return out + buffer.size();
}

// ---- the %-form as UTF-8 ----

char* UrlPercentUtf8Into(std::string_view in, char* out, Unconvertible* report, CodeTable* table) {
    thread_local std::string bytes, sjis;
    bytes.resize(UrlPercentBound(in.size()));
    char* e = UrlPercentInto(in, bytes.data());
    bytes.resize(static_cast<std::size_t>(e - bytes.data()));
    sjis.clear();
    DecodedToSjis(Charset::Utf8, bytes, sjis, report, table);
    if (!sjis.empty()) std::memcpy(out, sjis.data(), sjis.size());
    return out + sjis.size();
}

void UrlPercentUtf8Line(std::string_view in, std::string& out, Unconvertible* report,
                        CodeTable* table) {
    detail::AppendBounded(
        out, table ? UrlPercentUtf8TableBound(in.size()) : UrlPercentUtf8Bound(in.size()),
        [&](char* p) { return UrlPercentUtf8Into(in, p, report, table); });
}

}  // namespace quillory::codes
