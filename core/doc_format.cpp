// The line editing operations of the document: each is a list operation of format/ run in the
// document's operation frame.
#include "core/doc.h"
#include "format/format.h"

namespace quillory {

using format::TargetFn;

// `end` starts as the target range's last line; EditLines stores what the edit leaves in it as the
// new end, so the range follows the list as its length changes.
void Document::DeleteBlankLines() {
    EditLines([](const LineList& in, TargetFn t, int& end) {
        return format::DeleteBlankLines(in, t, end);
    });
}

void Document::CollapseBlankLines() {
    EditLines([](const LineList& in, TargetFn t, int& end) {
        return format::CollapseBlankLines(in, t, end);
    });
}

// The edit leaves its end parameter unnamed, so EditLines writes the old end line back and the
// target range stays as it was.
void Document::ClearBlankOnlyLines() {
    EditLines(
        [](const LineList& in, TargetFn t, int&) { return format::ClearBlankOnlyLines(in, t); });
}

void Document::TrimLeadingBlanks() {
    EditLines(
        [](const LineList& in, TargetFn t, int&) { return format::TrimLeadingBlanks(in, t); });
}

void Document::TrimTrailingBlanks() {
    EditLines(
        [](const LineList& in, TargetFn t, int&) { return format::TrimTrailingBlanks(in, t); });
}

// `t` reads the document's current lines by index, which works because EditLines replaces them
// only after the edit has returned the whole new list.
void Document::DeleteTargetLines() {
    EditLines([](const LineList& in, TargetFn t, int& end) {
        return format::DeleteTargetLines(in, t, end);
    });
}

void Document::JoinLines() {
    const int start = target_.start();
    EditLines([start](const LineList& in, TargetFn t, int& end) {
        end = start;
        return format::JoinLines(in, t);
    });
}

// Capturing by reference is enough, as EditLines runs the edit before it returns; `text` need only
// stay valid for this call.
void Document::EmbedString(int position, std::string_view text) {
    EditLines([&](const LineList& in, TargetFn t, int&) {
        return format::EmbedString(in, t, position, text);
    });
}

void Document::EmbedSerialNumbers(const format::SerialFormat& f) {
    EditLines(
        [&](const LineList& in, TargetFn t, int&) { return format::EmbedSerialNumbers(in, t, f); });
}

void Document::InsertString(int position, std::string_view text) {
    EditLines([&](const LineList& in, TargetFn t, int&) {
        return format::InsertString(in, t, position, text);
    });
}

void Document::DeleteColumns(int firstColumn, int lastColumn) {
    EditLines([&](const LineList& in, TargetFn t, int&) {
        return format::DeleteColumns(in, t, firstColumn, lastColumn);
    });
}

void Document::AppendString(std::string_view text) {
    EditLines(
        [&](const LineList& in, TargetFn t, int&) { return format::AppendString(in, t, text); });
}

void Document::Cut(int width) {
    EditLines([&](const LineList& in, TargetFn t, int&) { return format::CutLines(in, t, width); });
}

void Document::Indent(int width) {
    EditLines(
        [&](const LineList& in, TargetFn t, int&) { return format::IndentLines(in, t, width); });
}

// Unlike Cut, this hands `end` on, so the range can grow with the lines that wrapping adds.
void Document::Wrap(int width) {
    EditLines([&](const LineList& in, TargetFn t, int& end) {
        return format::WrapLines(in, t, width, end);
    });
}

void Document::IndentWrap(int width) {
    EditLines([&](const LineList& in, TargetFn t, int& end) {
        return format::IndentWrapLines(in, t, width, end);
    });
}

int Document::ReplaceString(std::string_view search, std::string_view replacement) {
    // EditLines returns nothing and the edit may return only the list, so the count leaves through
    // this captured variable. A count of 0 still commits the operation.
    int count = 0;
    EditLines([&](const LineList& in, TargetFn t, int&) {
        format::Replaced r = format::ReplaceString(in, t, search, replacement);
        count = r.count;
        // A member is not moved implicitly on return; without std::move the list would be copied.
        return std::move(r.lines);
    });
    return count;
}

int Document::ReplaceRange(std::string_view startString, std::string_view endString,
                           std::string_view replacement) {
    int count = 0;
    EditLines([&](const LineList& in, TargetFn t, int&) {
        format::Replaced r = format::ReplaceRange(in, t, startString, endString, replacement);
        // Taken before the lines are moved out of `r`, and returned once the frame has committed.
        count = r.count;
        return std::move(r.lines);
    });
    return count;
}

}  // namespace quillory
