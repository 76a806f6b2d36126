#include "core/doc.h"

#include <utility>

namespace quillory {

void CQuilloryDoc::SetRangeToAllLines() {
    // From line 1 to the last; an empty document keeps the empty range 1..0.
    m_target = m_target.WithRange(1, 1).WithEndMovedTo(static_cast<int>(m_lines.size()));
}

FileResult CQuilloryDoc::OnOpenDocument(const std::string& path) {
    SetModifiedFlag(true);
    LineList lines;
    FileResult r;
    {
        WaitCursor wait(*this);
        r = ReadTextFile(path, lines);
    }
    if (!r.ok()) return r;
    m_lines = std::move(lines);
    SetRangeToAllLines();
    SetPathName(path, true);
    SetModifiedFlag(false);
    return r;
}

void CQuilloryDoc::NewFromText(std::string_view text) {
    SetPathName(std::string(), false);
    SetModifiedFlag(false);
    m_lines = SplitAtCrLfPairs(text);
    SetRangeToAllLines();
}

void CQuilloryDoc::SetLines(LineList lines) {
    m_lines = std::move(lines);
    SetRangeToAllLines();
}

std::string_view CQuilloryDoc::Terminator() {
    switch (m_profile.GetInt("System", "CrLf", 0)) {
        case 1:
            return "\r";
        case 2:
            return "\n";
        default:
            return "\r\n";  // also for values the settings dialog never writes
    }
}

FileResult CQuilloryDoc::OnSaveDocument(const std::string& path) {
    FileResult r;
    {
        WaitCursor wait(*this);
        r = SaveTextFile(path, m_lines, Terminator());
    }
    if (r.ok()) SetModifiedFlag(false);
    return r;
}

FileResult CQuilloryDoc::ReloadFile() {
    LineList lines;
    FileResult r;
    {
        WaitCursor wait(*this);
        r = ReadTextFile(GetPathName(), lines);
        if (!r.ok()) return r;
        SaveUndo();
        m_lines = std::move(lines);
        SetRangeToAllLines();
    }
    SetModifiedFlag(false);
    return r;
}

void CQuilloryDoc::SaveUndo() {
    if (!m_bUndoEnabled) return;
    m_savedTarget = m_target;
    m_undoLines = m_lines;
    m_bUndoAvailable = 1;
}

void CQuilloryDoc::RestoreUndo() {
    m_target = m_savedTarget.WithSearch(m_target.search())
                   .WithInterval(m_target.interval())
                   .WithExclusive(m_target.exclusive());
    m_lines = m_undoLines;
    m_bUndoAvailable = 0;
}

void CQuilloryDoc::SelectAllLines() {
    SetRangeToAllLines();
    m_target = m_target.WithInterval(1).WithSearch({});
}

void CQuilloryDoc::SetRangeClick(int line) {
    m_target = m_target.WithRange(line, line);
    m_dragAnchor = line;
}

void CQuilloryDoc::SetRangeShiftClick(int line) {
    m_target = m_target.WithRange(m_target.start(), line);
    m_dragAnchor = m_target.start();
}

void CQuilloryDoc::SetRangeDrag(int line) {
    m_target = m_target.WithRange(m_dragAnchor, line);
}

void CQuilloryDoc::FinishOperation() {
    m_lines.CompactIfWasteful();
    SetModifiedFlag(true);
}

}  // namespace quillory
