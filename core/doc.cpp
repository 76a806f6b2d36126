#include "core/doc.h"

#include <cstring>
#include <utility>

namespace quillory {

namespace {

bool Contains(std::string_view line, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > line.size()) return false;
    return ::memmem(line.data(), line.size(), needle.data(), needle.size()) != nullptr;
}

}  // namespace

void CQuilloryDoc::SetRangeToAllLines() {
    m_nStartLine = 1;
    m_nEndLine = static_cast<int>(m_lines.size());
}

FileResult CQuilloryDoc::OnOpenDocument(const std::string& path) {
    SetModifiedFlag(true);
    LineList lines;
    FileResult r;
    {
        WaitCursor wait;
        r = ReadTextFile(path, lines, m_fileAccess);
    }
    if (!r.ok()) return r;
    m_fileStamp = r.stamp;
    m_lines = std::move(lines);
    SetRangeToAllLines();
    SetPathName(path, true);
    SetModifiedFlag(false);
    return r;
}

bool CQuilloryDoc::OnNewDocument() {
    std::string text;
    if (!GetViews().empty()) text = GetViews().front()->ClipboardText();
    NewFromText(text);
    return true;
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
        WaitCursor wait;
        r = SaveTextFile(path, m_lines, Terminator(), m_fileAccess);
    }
    if (r.ok()) {
        m_fileStamp = r.stamp;
        SetModifiedFlag(false);
    }
    return r;
}

FileResult CQuilloryDoc::ReloadFile() {
    LineList lines;
    FileResult r;
    {
        WaitCursor wait;
        r = ReadTextFile(GetPathName(), lines, m_fileAccess);
        if (!r.ok()) return r;
        SaveUndo();
        m_lines = std::move(lines);
        m_fileStamp = r.stamp;
        SetRangeToAllLines();
    }
    SetModifiedFlag(false);
    return r;
}

int CQuilloryDoc::IsTargetLine(std::size_t index) const {
    const long long i = static_cast<long long>(index);
    bool target = i >= static_cast<long long>(m_nStartLine) - 1 &&
                  i <= static_cast<long long>(m_nEndLine) - 1 &&
                  Contains(m_lines[index], m_strSearch) &&
                  (m_nInterval <= 1 || i % m_nInterval == 0);
    return (target ? 1 : 0) ^ (m_bExclusive ? 1 : 0);
}

void CQuilloryDoc::SaveUndo() {
    if (!m_bUndoEnabled) return;
    m_nSavedStartLine = m_nStartLine;
    m_nSavedEndLine = m_nEndLine;
    m_undoLines = m_lines;
    m_bUndoAvailable = 1;
    ++m_nSnapshots;
}

void CQuilloryDoc::RestoreUndo() {
    m_nStartLine = m_nSavedStartLine;
    m_nEndLine = m_nSavedEndLine;
    m_lines = m_undoLines;
    m_bUndoAvailable = 0;
}

void CQuilloryDoc::SelectAllLines() {
    SetRangeToAllLines();
    m_nInterval = 1;
    m_strSearch.clear();
}

void CQuilloryDoc::SetTargetConditions(int startLine, int endLine, const std::string& search,
                                       int interval) {
    m_nInterval = interval;
    m_strSearch = search;
    m_nStartLine = startLine;
    m_nEndLine = endLine;
    if (m_nStartLine > m_nEndLine) std::swap(m_nStartLine, m_nEndLine);
}

void CQuilloryDoc::SetRangeClick(int line) {
    m_nStartLine = line;
    m_nEndLine = line;
}

void CQuilloryDoc::SetRangeShiftClick(int line) {
    m_nEndLine = line;
    if (m_nStartLine > m_nEndLine) std::swap(m_nStartLine, m_nEndLine);
}

void CQuilloryDoc::SetRangeDrag(int line) {
    m_nEndLine = line;
}

void CQuilloryDoc::FinishOperation() {
    m_lines.CompactIfWasteful();
    SetModifiedFlag(true);
}

}  // namespace quillory
