// The line editing operations of the document: the common frame around the list operations.
#include "core/doc.h"

#include <utility>

#include "format/format.h"

namespace quillory {

namespace {

// The document's target predicate over the list as it stands when the operation starts; the
// operations build their new list aside, so m_lines is that list for the whole walk.
auto TargetsOf(const CQuilloryDoc& doc) {
    return [&doc](std::size_t i) { return doc.IsTargetLine(i) != 0; };
}

}  // namespace

void CQuilloryDoc::DeleteBlankLines() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::DeleteBlankLines(m_lines, TargetsOf(*this), m_nEndLine);
    FinishOperation();
}

void CQuilloryDoc::CollapseBlankLines() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::CollapseBlankLines(m_lines, TargetsOf(*this), m_nEndLine);
    FinishOperation();
}

void CQuilloryDoc::ClearBlankOnlyLines() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::ClearBlankOnlyLines(m_lines, TargetsOf(*this));
    FinishOperation();
}

void CQuilloryDoc::TrimLeadingBlanks() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::TrimLeadingBlanks(m_lines, TargetsOf(*this));
    FinishOperation();
}

void CQuilloryDoc::TrimTrailingBlanks() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::TrimTrailingBlanks(m_lines, TargetsOf(*this));
    FinishOperation();
}

void CQuilloryDoc::DeleteTargetLines() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::DeleteTargetLines(m_lines, TargetsOf(*this), m_nEndLine);
    FinishOperation();
}

void CQuilloryDoc::JoinLines() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::JoinLines(m_lines, TargetsOf(*this));
    m_nEndLine = m_nStartLine;
    FinishOperation();
}

void CQuilloryDoc::EmbedString() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::EmbedString(m_lines, TargetsOf(*this), m_nEmbedPos, m_strEmbed);
    FinishOperation();
}

void CQuilloryDoc::EmbedSerialNumbers() {
    WaitCursor wait;
    SaveUndo();
    format::SerialFormat f;
    f.position = m_nSerialPos;
    f.digits = m_nSerialDigits;
    f.initial = m_nSerialInitial;
    f.increment = m_nSerialIncrement;
    f.spaceFill = m_bSerialSpaceFill != 0;
    m_lines = format::EmbedSerialNumbers(m_lines, TargetsOf(*this), f);
    FinishOperation();
}

void CQuilloryDoc::InsertString() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::InsertString(m_lines, TargetsOf(*this), m_nInsertPos, m_strInsert);
    FinishOperation();
}

void CQuilloryDoc::DeleteColumns(int firstColumn, int lastColumn) {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::DeleteColumns(m_lines, TargetsOf(*this), firstColumn, lastColumn);
    FinishOperation();
}

void CQuilloryDoc::AppendString(std::string_view text) {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::AppendString(m_lines, TargetsOf(*this), text);
    FinishOperation();
}

void CQuilloryDoc::CutLines() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::CutLines(m_lines, TargetsOf(*this), m_nColumns);
    FinishOperation();
}

void CQuilloryDoc::IndentLines() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::IndentLines(m_lines, TargetsOf(*this), m_nColumns);
    FinishOperation();
}

void CQuilloryDoc::WrapLines() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::WrapLines(m_lines, TargetsOf(*this), m_nColumns, m_nEndLine);
    FinishOperation();
}

void CQuilloryDoc::IndentWrapLines() {
    WaitCursor wait;
    SaveUndo();
    m_lines = format::IndentWrapLines(m_lines, TargetsOf(*this), m_nColumns, m_nEndLine);
    FinishOperation();
}

int CQuilloryDoc::ReplaceString(std::string_view search, std::string_view replacement) {
    WaitCursor wait;
    SaveUndo();
    format::Replaced r = format::ReplaceString(m_lines, TargetsOf(*this), search, replacement);
    m_lines = std::move(r.lines);
    FinishOperation();
    return r.count;
}

int CQuilloryDoc::ReplaceRange(std::string_view startString, std::string_view endString,
                               std::string_view replacement) {
    WaitCursor wait;
    SaveUndo();
    format::Replaced r =
        format::ReplaceRange(m_lines, TargetsOf(*this), startString, endString, replacement);
    m_lines = std::move(r.lines);
    FinishOperation();
    return r.count;
}

}  // namespace quillory
