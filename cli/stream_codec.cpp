/*
 * Decodes one block of input bytes into the caller's buffer and encodes one block of lines into a
 * single output piece, so the text DecodeBlock returns lasts only until `out` changes.
 */
#include "cli/stream_codec.h"

#include <algorithm>

namespace quillory::cli::stream {

std::string_view DecodeBlock(std::string_view in, codes::Encoding from, bool first,
                             codes::CodeTable& table, std::string& out) {
    if (first && from == codes::Encoding::Utf8 && in.starts_with("\xEF\xBB\xBF"))
        in.remove_prefix(3);
    // The converters write through a bare pointer, so the larger of the two bounds must be
    // reserved first. `out` keeps that size afterwards, and only the returned view tells the
    // decoded length.
    out.resize(
        std::max(codes::Utf8ToSjisTableBound(in.size()), codes::EucToSjisTableBound(in.size())));
    // Whatever is not UTF-8 takes the EUC path, so callers admit encodings through StreamsAsInput
    // first.
    char* const end = from == codes::Encoding::Utf8
                          ? codes::Utf8ToSjisTableInto(in, out.data(), nullptr, table)
                          : codes::EucToSjisTableInto(in, out.data(), table, nullptr);
    return std::string_view(out.data(), static_cast<std::size_t>(end - out.data()));
}

void EncodeBlock(const LineList& lines, std::string_view terminator, const codes::OutputForm& form,
                 bool first, const codes::CodeTable& table, Output& out,
                 codes::UnconvertibleInText& report) {
    codes::OutputForm f = form;
    f.bom = f.bom && first;
    codes::SjisEncoder encoder(f, &table);
    // Keeps its capacity between blocks on a thread, hence the clear.
    thread_local std::string text;
    text.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        codes::Unconvertible u;  // offsets within this line's output, as the document's
        encoder.Write(lines[i], text, &u);
        report.Add(u, i);
        encoder.Write(terminator, text, nullptr);
    }
    out.bytes.clear();
    out.pieces.clear();
    out.bytes.Append(text.data(), text.size());
    if (!text.empty()) out.pieces.push_back({false, 0, text.size()});
    out.total = text.size();
}

}  // namespace quillory::cli::stream
