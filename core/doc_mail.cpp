// The mail and web-form conversions of the document: MIME encoded words both ways, the body
// decoders, and the %-form read as UTF-8. The body decoders and the header decoder join and
// split lines, so they are list operations; the others are line kernels.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/body.h"
#include "convert/code_table.h"
#include "convert/mime.h"
#include "core/doc.h"
#include "core/operations.h"
#include "format/list_edit.h"

namespace quillory {

namespace {

// Pushes the lines of `text` split at LF (a CR before it goes with it). `lastLine` keeps the
// piece after the last break even when it is empty (a quoted-printable line's own break
// follows); without it a text that ends in a break gives no empty line after it.
void PushSplit(LineList& out, std::string_view text, bool lastLine) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', from);
        if (lf == std::string_view::npos) break;
        std::size_t end = lf;
        if (end > from && text[end - 1] == '\r') --end;
        out.push_back(text.substr(from, end - from));
        from = lf + 1;
    }
    if (from < text.size() || lastLine) out.push_back(text.substr(from));
}

// A whole line left as it was and counted once.
void NoteLine(codes::UnconvertibleInText& total, std::size_t outIndex) {
    codes::Unconvertible u;
    u.Note(0, 0, 0);
    total.Add(u, outIndex);
}

}  // namespace

Outcome ops::MimeDecode(Document& doc) {
    codes::UnconvertibleInText total;
    doc.EditLines([&](const LineList& in, format::TargetFn target, int& end) {
        LineList out;
        out.reserve(in.size());
        std::string text, decoded;
        const std::size_t n = in.size();
        for (std::size_t i = 0; i < n;) {
            const std::string_view line = in[i];
            if (line.empty() || !target(i)) {
                out.push_back_shared(in, i++);
                continue;
            }
            std::size_t j = i + 1;
            text.assign(line);
            while (j < n && target(j) && codes::MimeContinues(text, in[j])) text.append(in[j++]);
            decoded.clear();
            codes::Unconvertible report;
            codes::MimeDecodeLine(text, decoded, &report, &doc.Codes());
            total.Add(report, out.size());
            if (j == i + 1 && decoded == line)
                out.push_back_shared(in, i);
            else
                out.push_back(decoded);
            i = j;
        }
        format::detail::MoveEndLine(
            end, static_cast<long long>(out.size()) - static_cast<long long>(in.size()));
        return out;
    });
    return Outcome::NotConverted(total);
}

codes::UnconvertibleInText Document::MimeEncode(codes::MimeCharset charset) {
    return ConvertTargetLinesReporting(
        codes::MimeEncodeBound, [&](std::string_view in, char* out, codes::Unconvertible* r) {
            return codes::MimeEncodeInto(in, out, charset, r, codes_.get());
        });
}

Outcome ops::QpDecode(Document& doc) {
    codes::UnconvertibleInText total;
    doc.EditLines([&](const LineList& in, format::TargetFn target, int& end) {
        LineList out;
        out.reserve(in.size());
        std::string decoded;
        const std::size_t n = in.size();
        for (std::size_t i = 0; i < n;) {
            if (in[i].empty() || !target(i)) {
                out.push_back_shared(in, i++);
                continue;
            }
            // A soft line break joins the next line while it is a target line.
            decoded.clear();
            codes::Unconvertible report;
            std::size_t j = i;
            for (;;) {
                const std::size_t at = decoded.size();
                const codes::QpLine r = codes::QpDecodeLineAppend(in[j], decoded);
                ++j;
                if (r.bad) {
                    const std::size_t more = report.count ? r.bad : r.bad - 1;
                    if (!report.count) report.Note(j - 1, at + r.firstBad, 0);
                    report.count += more;
                }
                if (!r.softBreak || j >= n || !target(j)) break;
            }
            const std::size_t first = out.size();
            if (j == i + 1 && decoded == in[i] && decoded.find('\n') == std::string::npos)
                out.push_back_shared(in, i);
            else
                PushSplit(out, decoded, true);
            total.Add(report, first);  // the column is that of the joined text
            i = j;
        }
        format::detail::MoveEndLine(
            end, static_cast<long long>(out.size()) - static_cast<long long>(in.size()));
        return out;
    });
    return Outcome::NotConverted(total);
}

Outcome ops::Base64Decode(Document& doc) {
    codes::UnconvertibleInText total;
    doc.EditLines([&](const LineList& in, format::TargetFn target, int& end) {
        // The decoded bodies go into one buffer that becomes the storage of their lines, so a
        // large body is written once and copied nowhere. Sextets make at most 3/4 of a byte
        // each, and a body's end at most two bytes.
        const std::size_t n = in.size();
        const std::size_t capacity = in.content_bytes() / 4 * 3 + 2 * n + 16;
        std::unique_ptr<char[]> buffer(new char[capacity]);
        char* const base = buffer.get();
        std::size_t used = 0;
        // The new list in order: a line of `in` (decoded false) or a decoded line.
        struct Piece {
            bool decoded;
            std::size_t at, size;
        };
        std::vector<Piece> pieces;
        pieces.reserve(n);
        auto keep = [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) pieces.push_back({false, k, 0});
        };
        for (std::size_t i = 0; i < n;) {
            const std::string_view line = in[i];
            if (line.empty() || !target(i)) {
                keep(i, i + 1);
                ++i;
                continue;
            }
            // One body: the base64 lines up to the first that is none, or that holds data
            // after the padding.
            codes::Base64State state;
            const std::size_t start = used;
            std::size_t j = i;
            while (j < n && !in[j].empty() && target(j)) {
                if (state.padded && in[j].find_first_not_of(" \t=") != std::string_view::npos)
                    break;
                const codes::Base64State before = state;
                bool ok;
                char* e = codes::Base64DecodeInto(in[j], base + used, state, &ok);
                if (!ok) {
                    state = before;
                    break;
                }
                used = static_cast<std::size_t>(e - base);
                ++j;
            }
            if (j == i) {  // no base64
                NoteLine(total, pieces.size());
                keep(i, i + 1);
                ++i;
                continue;
            }
            bool ok;
            used =
                static_cast<std::size_t>(codes::Base64FinishInto(base + used, state, &ok) - base);
            const std::string_view decoded(base + start, used - start);
            // Lines hold no NUL: a body that decodes to one is no text, and stays as it is.
            if (!ok || decoded.find('\0') != std::string_view::npos) {
                NoteLine(total, pieces.size());
                keep(i, j);
                used = start;
            } else if (decoded.empty()) {
                keep(i, j);
            } else {
                // Its lines at its line breaks (LF, a CR before it going with it).
                std::size_t from = 0;
                while (from < decoded.size()) {
                    const void* hit =
                        std::memchr(decoded.data() + from, '\n', decoded.size() - from);
                    const std::size_t lf = hit ? static_cast<std::size_t>(
                                                     static_cast<const char*>(hit) - decoded.data())
                                               : decoded.size();
                    std::size_t e = lf;
                    if (hit && e > from && decoded[e - 1] == '\r') --e;
                    pieces.push_back({true, start + from, e - from});
                    from = lf + 1;
                }
            }
            i = j;
        }
        std::vector<std::string_view> views;
        for (const Piece& p : pieces)
            if (p.decoded) views.emplace_back(base + p.at, p.size);
        const LineList decodedLines = LineList::Adopt(std::move(buffer), used, std::move(views));
        LineList out;
        out.reserve(pieces.size());
        std::size_t next = 0;
        for (const Piece& p : pieces) {
            if (p.decoded)
                out.push_back_shared(decodedLines, next++);
            else
                out.push_back_shared(in, p.at);
        }
        format::detail::MoveEndLine(
            end, static_cast<long long>(out.size()) - static_cast<long long>(in.size()));
        return out;
    });
    return Outcome::NotConverted(total);
}

codes::UnconvertibleInText Document::UrlPercentUtf8ToSjis() {
    // As the %-form: the CR LF pairs of the decoded text become line breaks, one undo step.
    codes::UnconvertibleInText total;
    RunOperation([&] {
        total = ConvertTargetLinesReporting(
            codes::UrlPercentUtf8TableBound,
            [&](std::string_view in, char* out, codes::Unconvertible* r) {
                return codes::UrlPercentUtf8Into(in, out, r, codes_.get());
            });
        ops::SplitAtCrLf(*this);
    });
    return total;
}

}  // namespace quillory
