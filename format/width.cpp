/*
 * Fits lines to a width counted in bytes: cutting or padding to it, indenting by it, or wrapping
 * at it. Cutting and indenting hand MapTargets an edit that turns one line into one line. The two
 * wrapping functions build the result themselves, since a line may become several, and pass the
 * growth to MoveEndLine. A width below 1 returns the input as it is.
 */
#include "format/format.h"
#include "format/list_edit.h"

namespace quillory::format {

using detail::Changed;
using detail::Edit;
using detail::MapTargets;
using detail::MoveEndLine;
using detail::Unchanged;

LineList CutLines(const LineList& in, TargetFn target, int columns) {
    // A width below 1 has no room for anything; emptying every line on a stray 0 (the count's
    // dialog opens at 0) would be the worst reading of it.
    if (columns < 1) return in;
    const std::size_t w = static_cast<std::size_t>(columns);
    return MapTargets(in, target, [w](std::string_view line, std::string& buf) -> Edit {
        if (line.size() > w) {
            std::size_t n = w;
            // If the last byte kept is the first half of a two-byte character, it is dropped too.
            // The line then has w - 1 bytes and gets no blank in its place.
            if (LeadByteAt(line.substr(0, w), w - 1) != 0) --n;
            return Changed(line.substr(0, n));
        }
        if (line.size() == w) return Unchanged();
        buf.assign(line);
        buf.append(w - line.size(), ' ');
        return Changed(buf);
    });
}

LineList IndentLines(const LineList& in, TargetFn target, int columns) {
    if (columns < 1) return in;
    const std::size_t w = static_cast<std::size_t>(columns);
    return MapTargets(in, target, [w](std::string_view line, std::string& buf) -> Edit {
        // An empty line stays empty instead of becoming a line of blanks.
        if (line.empty()) return Unchanged();
        buf.assign(w, ' ');
        buf.append(line);
        return Changed(buf);
    });
}

LineList WrapLines(const LineList& in, TargetFn target, int columns, int& endLine) {
    if (columns < 1) return in;
    const std::size_t w = static_cast<std::size_t>(columns);
    LineList out;
    out.reserve(in.size());
    long long added = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::string_view line = in[i];
        if (!target(i) || line.size() <= w) {
            out.push_back_shared(in, i);
            continue;
        }
        std::string_view rest = line;
        // If PieceLength returns 4 each time, 10 bytes at w = 4 leave as 4 and 4 here; the last 2
        // are pushed after the loop, and added is 2.
        while (rest.size() > w) {
            const std::size_t k = PieceLength(rest, w);
            if (k == rest.size()) break;  // a two-byte character in a width of 1
            out.push_back(rest.substr(0, k));
            rest.remove_prefix(k);
            ++added;
        }
        // An unchanged length means the first piece was already the whole line, so the original
        // entry can be shared.
        if (rest.size() == line.size())
            out.push_back_shared(in, i);
        else
            out.push_back(rest);
    }
    MoveEndLine(endLine, added);
    return out;
}

LineList IndentWrapLines(const LineList& in, TargetFn target, int columns, int& endLine) {
    if (columns < 1) return in;
    const std::size_t w = static_cast<std::size_t>(columns);
    LineList out;
    out.reserve(in.size());
    long long added = 0;
    std::string buf;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::string_view line = in[i];
        const bool wrap = target(i) && line.size() > w;
        const std::size_t indent = wrap ? LeadingBlankLength(line) : 0;
        // An indentation that fills the width leaves no room for text on the continuation
        // lines; such a line stays as it is.
        const std::size_t first = wrap && indent < w ? PieceLength(line, w) : line.size();
        // Covers every reason to leave a line alone: not a target, short enough, indented too far,
        // or taken whole by PieceLength.
        if (first == line.size()) {
            out.push_back_shared(in, i);
            continue;
        }
        const std::string_view blanks = line.substr(0, indent);
        // At least 1, since indent < w here. With w = 10 and an indent of 4, room is 6: a 20-byte
        // line becomes 10, 4 + 6 and 4 + 4 bytes if each piece is filled.
        const std::size_t room = w - indent;
        out.push_back(line.substr(0, first));
        std::string_view rest = line.substr(first);
        for (;;) {
            const std::size_t k = rest.size() > room ? PieceLength(rest, room) : rest.size();
            buf.assign(blanks);
            buf.append(rest.substr(0, k));
            out.push_back(buf);
            ++added;
            rest.remove_prefix(k);
            if (rest.empty()) break;
        }
    }
    MoveEndLine(endLine, added);
    return out;
}

}  // namespace quillory::format
