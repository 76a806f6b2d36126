// The line editing operations of the document: each is a list operation of format/ run in the
// document's operation frame.
#include "core/doc.h"
#include "format/format.h"

namespace quillory {

using format::TargetFn;

void CQuilloryDoc::DeleteBlankLines() {
    EditLines([](const LineList& in, TargetFn t, int& end) {
        return format::DeleteBlankLines(in, t, end);
    });
}

void CQuilloryDoc::CollapseBlankLines() {
    EditLines([](const LineList& in, TargetFn t, int& end) {
        return format::CollapseBlankLines(in, t, end);
    });
}

void CQuilloryDoc::ClearBlankOnlyLines() {
    EditLines(
        [](const LineList& in, TargetFn t, int&) { return format::ClearBlankOnlyLines(in, t); });
}

void CQuilloryDoc::TrimLeadingBlanks() {
    EditLines(
        [](const LineList& in, TargetFn t, int&) { return format::TrimLeadingBlanks(in, t); });
}

void CQuilloryDoc::TrimTrailingBlanks() {
    EditLines(
        [](const LineList& in, TargetFn t, int&) { return format::TrimTrailingBlanks(in, t); });
}

void CQuilloryDoc::DeleteTargetLines() {
    EditLines([](const LineList& in, TargetFn t, int& end) {
        return format::DeleteTargetLines(in, t, end);
    });
}

void CQuilloryDoc::JoinLines() {
    const int start = m_target.start();
    EditLines([start](const LineList& in, TargetFn t, int& end) {
        end = start;
        return format::JoinLines(in, t);
    });
}

void CQuilloryDoc::EmbedString(int position, std::string_view text) {
    EditLines([&](const LineList& in, TargetFn t, int&) {
        return format::EmbedString(in, t, position, text);
    });
}

void CQuilloryDoc::EmbedSerialNumbers(const format::SerialFormat& f) {
    EditLines(
        [&](const LineList& in, TargetFn t, int&) { return format::EmbedSerialNumbers(in, t, f); });
}

void CQuilloryDoc::InsertString(int position, std::string_view text) {
    EditLines([&](const LineList& in, TargetFn t, int&) {
        return format::InsertString(in, t, position, text);
    });
}

void CQuilloryDoc::DeleteColumns(int firstColumn, int lastColumn) {
    EditLines([&](const LineList& in, TargetFn t, int&) {
        return format::DeleteColumns(in, t, firstColumn, lastColumn);
    });
}

void CQuilloryDoc::AppendString(std::string_view text) {
    EditLines(
        [&](const LineList& in, TargetFn t, int&) { return format::AppendString(in, t, text); });
}

void CQuilloryDoc::Cut(int width) {
    EditLines([&](const LineList& in, TargetFn t, int&) { return format::CutLines(in, t, width); });
}

void CQuilloryDoc::Indent(int width) {
    EditLines(
        [&](const LineList& in, TargetFn t, int&) { return format::IndentLines(in, t, width); });
}

void CQuilloryDoc::Wrap(int width) {
    EditLines([&](const LineList& in, TargetFn t, int& end) {
        return format::WrapLines(in, t, width, end);
    });
}

void CQuilloryDoc::IndentWrap(int width) {
    EditLines([&](const LineList& in, TargetFn t, int& end) {
        return format::IndentWrapLines(in, t, width, end);
    });
}

int CQuilloryDoc::ReplaceString(std::string_view search, std::string_view replacement) {
    int count = 0;
    EditLines([&](const LineList& in, TargetFn t, int&) {
        format::Replaced r = format::ReplaceString(in, t, search, replacement);
        count = r.count;
        return std::move(r.lines);
    });
    return count;
}

int CQuilloryDoc::ReplaceRange(std::string_view startString, std::string_view endString,
                               std::string_view replacement) {
    int count = 0;
    EditLines([&](const LineList& in, TargetFn t, int&) {
        format::Replaced r = format::ReplaceRange(in, t, startString, endString, replacement);
        count = r.count;
        return std::move(r.lines);
    });
    return count;
}

}  // namespace quillory
