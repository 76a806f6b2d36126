/*
 * Builds a new list in one pass over the old one, sharing the lines it keeps as they are. Edits
 * that turn one line into one line go through MapTargets with a lambda; those that drop or join
 * lines run their own loops, and the dropping ones then correct endLine. When a text comes in
 * parts, the blank run or JoinCarry left by one call must go into the next, in text order.
 */
#include "format/format.h"
#include "format/list_edit.h"

namespace quillory::format {

using detail::Changed;
using detail::Edit;
using detail::MapTargets;
using detail::MoveEndLine;
using detail::Unchanged;

LineList DeleteBlankLines(const LineList& in, TargetFn target, int& endLine) {
    LineList out;
    out.reserve(in.size());
    long long dropped = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // target(i) stands first so that it is asked for non-blank lines too.
        if (target(i) && IsBlankLine(in[i])) {
            ++dropped;
            continue;
        }
        out.push_back_shared(in, i);
    }
    MoveEndLine(endLine, -dropped);
    return out;
}

LineList CollapseBlankLines(const LineList& in, TargetFn target, int& endLine) {
    bool inBlankRun = false;
    return CollapseBlankLines(in, target, endLine, inBlankRun);
}

LineList CollapseBlankLines(const LineList& in, TargetFn target, int& endLine, bool& inBlankRun) {
    LineList out;
    out.reserve(in.size());
    long long dropped = 0;
    // A run carried over counts as one line already kept, so the first blank target line here
    // makes 2 and is dropped.
    long long run = inBlankRun ? 1 : 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (!target(i)) {
            out.push_back_shared(in, i);
        } else if (!IsBlankLine(in[i])) {
            run = 0;
            out.push_back_shared(in, i);
        } else if (++run == 1) {
            // The survivor of a run comes out empty: a line of spaces is replaced, an empty one
            // can be shared.
            if (in[i].empty())
                out.push_back_shared(in, i);
            else
                out.push_back({});
        } else {
            ++dropped;
        }
    }
    inBlankRun = run > 0;
    MoveEndLine(endLine, -dropped);
    return out;
}

LineList ClearBlankOnlyLines(const LineList& in, TargetFn target) {
    return MapTargets(in, target, [](std::string_view line, std::string&) -> Edit {
        if (line.empty() || !IsBlankLine(line)) return Unchanged();
        return Changed({});
    });
}

LineList TrimLeadingBlanks(const LineList& in, TargetFn target) {
    return MapTargets(in, target, [](std::string_view line, std::string&) -> Edit {
        const std::size_t n = LeadingBlankLength(line);
        if (n == 0) return Unchanged();
        return Changed(line.substr(n));
    });
}

LineList TrimTrailingBlanks(const LineList& in, TargetFn target) {
    return MapTargets(in, target, [](std::string_view line, std::string&) -> Edit {
        const std::size_t n = TrimmedLength(line);
        if (n == line.size()) return Unchanged();
        return Changed(line.substr(0, n));
    });
}

LineList DeleteTargetLines(const LineList& in, TargetFn target, int& endLine) {
    LineList out;
    for (std::size_t i = 0; i < in.size(); ++i)
        if (!target(i)) out.push_back_shared(in, i);
    const long long count = static_cast<long long>(out.size());
    // The end line is capped at the new line count, not moved by the lines deleted: with 6 lines
    // left, 8 becomes 6 and 3 stays 3.
    if (endLine >= count) MoveEndLine(endLine, count - endLine);
    return out;
}

LineList JoinLines(const LineList& in, TargetFn target) {
    JoinCarry carry;
    return JoinLines(in, target, carry, true);
}

LineList JoinLines(const LineList& in, TargetFn target, JoinCarry& carry, bool last) {
    LineList out;
    // The last line of the new list stays open while lines may still be appended to it: the
    // text the part before left open or joined so far (in carry.text), or a line of `in` still
    // unchanged (shared when it is closed).
    enum class Open { None, Text, Line } open = carry.open ? Open::Text : Open::None;
    std::size_t openIndex = 0;
    std::string& text = carry.text;
    auto close = [&] {
        if (open == Open::Text)
            out.push_back(text);
        else if (open == Open::Line)
            out.push_back_shared(in, openIndex);
        open = Open::None;
    };
    auto start = [&](std::size_t i) {
        close();
        open = Open::Line;
        openIndex = i;
    };
    bool newLine = carry.newLine;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::string_view line = in[i];
        if (!target(i)) {
            // newLine is left alone, so a later target line may join this one: target "a",
            // non-target "b", target "c" give "a", "bc".
            start(i);
        } else if (newLine) {
            start(i);
            newLine = false;
        } else if (line.empty()) {
            // An empty target line is kept and makes the next target line start afresh: "a", "b",
            // "", "c" give "ab", "", "c".
            start(i);
            newLine = true;
        } else {
            // A cleared flag means some target line opened a line before, so one is open.
            if (open == Open::Line) {
                // The copy waits until a second line really joins, so a line that stays single is
                // still shared.
                text.assign(in[openIndex]);
                open = Open::Text;
            }
            text.append(line);
        }
    }
    carry.newLine = newLine;
    if (last) {
        close();
        carry.open = false;
        text.clear();
    } else {
        // openIndex means nothing in the next part's list, so the open line's bytes must move into
        // the carry.
        if (open == Open::Line) text.assign(in[openIndex]);
        carry.open = open != Open::None;
    }
    return out;
}

}  // namespace quillory::format
