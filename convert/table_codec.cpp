// The codecs' table-code steps for EUC-JP and ISO-2022-JP, and the Shift-JIS form of a text
// that holds table codes. The encoders cut a line at its table codes and hand the pieces
// between them to the ordinary kernels, so a text without table codes costs one walk at most.
#include <cstring>
#include <type_traits>

#include "convert/code_table.h"
#include "convert/code_tables.h"
#include "convert/cp932.h"
#include "convert/sjis.h"

namespace quillory::codes {

namespace {

bool Assigned(std::uint16_t code) {
    const char b[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
    std::size_t len;
    return cp932::DecodeChar(std::string_view(b, 2), 0, &len) != 0;
}

inline bool IsEucByte(unsigned char b) {
    return b >= 0xA1 && b <= 0xFE;
}

inline char* PutCode(char* p, std::uint16_t code, Unconvertible* report, std::size_t in,
                     const char* out) {
    if (!code) {
        code = CodeTable::kFullMark;
        if (report) report->Note(in, static_cast<std::size_t>(p - out), 0);
    }
    p[0] = static_cast<char>(code >> 8);
    p[1] = static_cast<char>(code);
    return p + 2;
}

void AddAt(Unconvertible* report, const Unconvertible& piece, std::size_t in, std::size_t out) {
    if (!report || !piece.count) return;
    if (!report->count) {
        report->first = in + piece.first;
        report->firstOut = out + piece.firstOut;
        report->firstChar = piece.firstChar;
    }
    report->count += piece.count;
}

// Walks `sjis`, handing the runs without table codes to `run(piece, report)` and each table
// code's entry to `code(entry, at, report)`, both appending to `out`; report offsets are
// made relative to this call's input and output.
template <typename Run, typename Code>
void Segmented(std::string_view sjis, std::string& out, const CodeTable& table,
               Unconvertible* report, Run&& run, Code&& code) {
    const auto* s = reinterpret_cast<const unsigned char*>(sjis.data());
    const std::size_t n = sjis.size(), base = out.size();
    std::size_t start = 0, i = 0;
    auto flush = [&](std::size_t end) {
        if (end == start) return;
        Unconvertible local;
        const std::size_t at = out.size() - base;
        run(sjis.substr(start, end - start), report ? &local : nullptr);
        AddAt(report, local, start, at);
    };
    while (i < n) {
        if (!sjis::IsLeadByte(s[i]) || i + 1 >= n) {
            ++i;
            continue;
        }
        const CodeTable::Entry* e =
            CodeTable::IsTableLead(s[i]) ? table.Find(s[i], s[i + 1]) : nullptr;
        if (!e) {
            i += 2;
            continue;
        }
        flush(i);
        Unconvertible local;
        const std::size_t at = out.size() - base;
        if constexpr (std::is_invocable_v<Code, const CodeTable::Entry&, Unconvertible*,
                                          std::string_view>)
            code(*e, report ? &local : nullptr, sjis.substr(i, 2));
        else
            code(*e, report ? &local : nullptr);
        AddAt(report, local, i, at);
        i += 2;
        start = i;
    }
    flush(n);
}

// Code page 932 bytes of a table code's character when it has a form (one-way mappings
// count), else 〓 and a note.
std::string FormOrMark(const CodeTable::Entry& e, Unconvertible* report) {
    bool lossy = false;
    const std::uint16_t code = SjisFormOf(e, &lossy);
    if (lossy && report) report->Note(0, 0, e.Char());
    std::string b;
    if (code > 0xFF) b += static_cast<char>(code >> 8);
    b += static_cast<char>(code);
    return b;
}

}  // namespace

char* EucToSjisTableInto(std::string_view in, char* out, CodeTable& table, Unconvertible* report) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    char* p = out;
    std::size_t i = 0;
    auto raw = [&](std::size_t len) {
        p = PutCode(p, table.CodeOfBytes(in.substr(i, len), Encoding::EucJp), report, i, out);
        i += len;
    };
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            *p++ = static_cast<char>(b);
            ++i;
        } else if (IsEucByte(b) && i + 1 < n && IsEucByte(s[i + 1])) {
            // A pair keeps its Shift-JIS form only when code page 932 has a character there:
            // the unassigned rows are where table codes live.
            const std::uint16_t code = detail::SjisOfJis(b & 0x7F, s[i + 1] & 0x7F);
            if (code && Assigned(code)) {
                *p++ = static_cast<char>(code >> 8);
                *p++ = static_cast<char>(code);
                i += 2;
            } else {
                raw(2);
            }
        } else if (b == 0x8E && i + 1 < n && sjis::IsHalfWidthKana(s[i + 1])) {
            *p++ = static_cast<char>(s[i + 1]);
            i += 2;
        } else if (b == 0x8F && i + 2 < n && IsEucByte(s[i + 1]) && IsEucByte(s[i + 2])) {
            raw(3);  // JIS X 0212: one character, one code
        } else {
            raw(1);
        }
    }
    return p;
}

char* JisToSjisTableInto(std::string_view in, char* out, JisState& state, CodeTable& table,
                         Unconvertible* report) {
    char* const end = JisToSjisInto(in, out, state, report);
    // A JIS pair in the rows code page 932 leaves empty lands on a table code's place: it
    // takes a code of its own, standing for its JIS bytes.
    auto* s = reinterpret_cast<unsigned char*>(out);
    const std::size_t n = static_cast<std::size_t>(end - out);
    for (std::size_t i = 0; i < n;) {
        if (!sjis::IsLeadByte(s[i]) || i + 1 >= n) {
            ++i;
            continue;
        }
        if (CodeTable::IsTableLead(s[i])) {
            const std::uint16_t jis = sjis::JisFromSjis(s[i], s[i + 1]);
            if (jis) {
                const char b[2] = {static_cast<char>(jis >> 8), static_cast<char>(jis)};
                PutCode(out + i, table.CodeOfBytes(std::string_view(b, 2), Encoding::Iso2022Jp),
                        report, i, out);
            }
        }
        i += 2;
    }
    return end;
}

void SjisToEucTableLine(std::string_view sjis, std::string& out, const CodeTable& table,
                        Unconvertible* report, EucMapping mapping) {
    auto euc = [&](std::string_view piece, Unconvertible* r) {
        if (mapping == EucMapping::Plain)
            SjisToEucReportingLine(piece, out, r);
        else
            SjisToEucVariantLine(piece, mapping, out, r);
    };
    Segmented(sjis, out, table, report, euc, [&](const CodeTable::Entry& e, Unconvertible* r) {
        if (!e.IsChar() && e.from == Encoding::EucJp) {
            out.append(e.Bytes());
            return;
        }
        if (!e.IsChar() && e.from == Encoding::Iso2022Jp) {
            out += static_cast<char>(e.bytes[0] | 0x80);
            out += static_cast<char>(e.bytes[1] | 0x80);
            return;
        }
        euc(FormOrMark(e, r), nullptr);
    });
}

void SjisToJisTableLine(std::string_view sjis, std::string& out, JisState& state,
                        const JisOptions& options, const CodeTable& table, Unconvertible* report) {
    Segmented(
        sjis, out, table, report,
        [&](std::string_view piece, Unconvertible* r) {
            SjisToJisLine(piece, out, state, options, r);
        },
        [&](const CodeTable::Entry& e, Unconvertible* r) {
            std::string form;
            if (!e.IsChar() &&
                (e.from == Encoding::Iso2022Jp || (e.from == Encoding::EucJp && e.size == 2))) {
                // Its JIS bytes through the kernel, which designates the kanji set as needed.
                const std::uint16_t code = sjis::SjisFromJis(e.bytes[0] & 0x7F, e.bytes[1] & 0x7F);
                form = {static_cast<char>(code >> 8), static_cast<char>(code)};
            } else {
                form = FormOrMark(e, r);
            }
            SjisToJisLine(form, out, state, options, nullptr);
        });
}

namespace {

// A table code's form in EUC-JP (as its bytes there, or its JIS pair's), when it has one.
bool EucFormOf(const CodeTable::Entry& e, std::string& form) {
    form.clear();
    if (!e.IsChar() && e.from == Encoding::EucJp) {
        form.assign(e.Bytes());
        return true;
    }
    if (!e.IsChar() && e.from == Encoding::Iso2022Jp) {
        form = {static_cast<char>(e.bytes[0] | 0x80), static_cast<char>(e.bytes[1] | 0x80)};
        return true;
    }
    bool lossy = false;
    const std::uint16_t code = SjisFormOf(e, &lossy);
    if (lossy) return false;
    std::string sjis;
    if (code > 0xFF) sjis += static_cast<char>(code >> 8);
    sjis += static_cast<char>(code);
    SjisToEucReportingLine(sjis, form, nullptr);
    return true;
}

}  // namespace

void SjisToEucKeepingCodesLine(std::string_view sjis, std::string& out, const CodeTable& table,
                               Unconvertible* report) {
    std::string form;
    Segmented(
        sjis, out, table, report,
        [&](std::string_view piece, Unconvertible* r) { SjisToEucReportingLine(piece, out, r); },
        [&](const CodeTable::Entry& e, Unconvertible* r, std::string_view code) {
            if (EucFormOf(e, form)) {
                out += form;
                return;
            }
            if (r) r->Note(0, 0, e.Char());
            out += code;
        });
}

void SjisToJisKeepingCodesLine(std::string_view sjis, std::string& out, JisState& state,
                               const JisOptions& options, const CodeTable& table,
                               Unconvertible* report) {
    std::string form;
    Segmented(
        sjis, out, table, report,
        [&](std::string_view piece, Unconvertible* r) {
            SjisToJisLine(piece, out, state, options, r);
        },
        [&](const CodeTable::Entry& e, Unconvertible* r, std::string_view code) {
            if (EucFormOf(e, form) && form.size() == 2) {
                // Through the kernel as a Shift-JIS pair, which designates the kanji set.
                const std::uint16_t pair = sjis::SjisFromJis(form[0] & 0x7F, form[1] & 0x7F);
                const char two[2] = {static_cast<char>(pair >> 8), static_cast<char>(pair)};
                SjisToJisLine(std::string_view(two, 2), out, state, options, nullptr);
                return;
            }
            if (r) r->Note(0, 0, e.Char());
            // Kept in ASCII state, where the way back reads the two bytes as they are.
            if (state.kana) out += options.kana == KanaMethod::Shift ? "\x0F" : "\x1B(B";
            if (state.kanji) out += "\x1B(B";
            state = {};
            out += code;
        });
}

void SjisWithoutTableLine(std::string_view sjis, std::string& out, const CodeTable& table,
                          Unconvertible* report) {
    Segmented(
        sjis, out, table, report,
        [&](std::string_view piece, Unconvertible*) { out.append(piece); },
        [&](const CodeTable::Entry& e, Unconvertible* r) { out += FormOrMark(e, r); });
}

std::string LineToUtf8(std::string_view line, const CodeTable* table) {
    std::string out;
    out.reserve(line.size() * 3 / 2);
    for (std::size_t i = 0; i < line.size();) {
        std::size_t len;
        char32_t c = cp932::DecodeChar(line, i, &len);
        if (!c && len == 2 && table) {
            const CodeTable::Entry* e = table->Find(static_cast<unsigned char>(line[i]),
                                                    static_cast<unsigned char>(line[i + 1]));
            if (e) c = e->Char();
        }
        cp932::AppendUtf8(out, c || line[i] == '\0' ? c : U'\uFFFD');
        i += len;
    }
    return out;
}

std::string Utf8ToLine(std::string_view utf8, CodeTable& table, Unconvertible* report) {
    std::string out;
    Utf8ToSjisLine(utf8, out, report, table);
    return out;
}

}  // namespace quillory::codes
