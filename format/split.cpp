/*
 * Breaks each targeted line at every separator found in it, passes the other lines on as shared
 * entries, and hands the number of lines gained to MoveEndLine for endLine.
 */
#include "format/format.h"
#include "format/list_edit.h"

namespace quillory::format {

LineList SplitLines(const LineList& in, TargetFn target, codes::Separator separator, int& endLine) {
    LineList out;
    out.reserve(in.size());
    const std::size_t step = codes::SeparatorLength(separator);
    long long added = 0;
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view line = in[i];
        std::size_t at = line.empty() || !target(i) ? std::string_view::npos
                                                    : codes::FindSeparator(line, 0, separator);
        if (at == std::string_view::npos) {
            out.push_back_shared(in, i);
            continue;
        }
        std::size_t from = 0;
        while (at != std::string_view::npos) {
            out.push_back(line.substr(from, at - from));
            ++added;
            from = at + step;
            at = codes::FindSeparator(line, from, separator);
        }
        // The tail is pushed even when empty, so k separators give k + 1 lines: one-byte
        // separators at offsets 1 and 3 of a 4-byte line give pieces of 1, 1 and 0 bytes.
        out.push_back(line.substr(from));
    }
    detail::MoveEndLine(endLine, added);
    return out;
}

}  // namespace quillory::format
