// The document: one open file as a list of Shift-JIS lines, its target-line conditions, the
// one-step undo and the remembered parameters of the operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/document_base.h"
#include "core/profile.h"
#include "text/line_list.h"
#include "text/textfile.h"

namespace quillory {

enum class WidthMode { All, Alphabet, Digits, Kana };

class CQuilloryDoc : public CDocumentBase {
  public:
    explicit CQuilloryDoc(CProfile& profile) : m_profile(profile) {}

    // ---- file transfer (load, new, save, revert) ----
    FileResult OnOpenDocument(const std::string& path);
    // A new document from the first view's clipboard text (split at CR LF).
    bool OnNewDocument();
    void NewFromText(std::string_view text);
    FileResult OnSaveDocument(const std::string& path);
    FileResult ReloadFile();
    // Replaces the whole content with already-read lines (the batch tool's standard input).
    void SetLines(LineList lines);
    // The terminator "System"/"CrLf" selects (read at every save).
    std::string_view Terminator();

    // ---- target lines and undo ----
    int IsTargetLine(std::size_t index) const;
    void SaveUndo();
    void RestoreUndo();
    void SelectAllLines();
    void ToggleExclusive() { m_bExclusive = m_bExclusive ? 0 : 1; }
    // The target-lines dialog's store, in its order, with the swap of start and end.
    void SetTargetConditions(int startLine, int endLine, const std::string& search, int interval);
    // The mouse's range: a click, a shift-click (swap when start > end) and a drag.
    void SetRangeClick(int line);
    void SetRangeShiftClick(int line);
    void SetRangeDrag(int line);
    std::size_t GetLineCount() const { return m_lines.size(); }
    std::string_view GetLine(std::size_t i) const { return m_lines[i]; }

    // ---- character counting and code conversions ----
    std::int32_t CountChars();
    void JisToSjis();
    void SjisToJis();
    void EucToSjis();
    void SjisToEuc();
    void UrlPercentToSjis();
    void SplitAtCrLf();
    void UrlEqualsToSjis();
    void CrToLineBreak();
    void LfToLineBreak();
    void CharsToHex();
    void CharsToJisHex();
    void HexToChars();
    void JisHexToChars();

    // ---- form conversions ----
    void ToHalfWidth(WidthMode mode);
    void ToFullWidth(WidthMode mode);
    void UpperAscii();
    void LowerAscii();
    void UpperWide();
    void LowerWide();
    void HiraganaToKatakana();
    void KatakanaToHiragana();

    // ---- line editing ----
    void DeleteBlankLines();
    void CollapseBlankLines();
    void ClearBlankOnlyLines();
    void TrimLeadingBlanks();
    void TrimTrailingBlanks();
    void DeleteTargetLines();
    void JoinLines();
    void EmbedString();
    void EmbedSerialNumbers();
    void InsertString();
    void DeleteColumns(int firstColumn, int lastColumn);
    void AppendString(std::string_view text);
    void CutLines();
    void IndentLines();
    void WrapLines();
    void IndentWrapLines();
    int ReplaceString(std::string_view search, std::string_view replacement);
    int ReplaceRange(std::string_view startString, std::string_view endString,
                     std::string_view replacement);

    CProfile& Profile() { return m_profile; }

    // Runs `convert(line, out)` over every non-empty target line: the common frame of the
    // conversions (wait cursor, undo snapshot, modified flag always set).
    template <class Converter>
    void ConvertTargetLines(Converter&& convert) {
        WaitCursor wait;
        SaveUndo();
        std::string buffer;
        const std::size_t n = m_lines.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (m_lines[i].empty() || !IsTargetLine(i)) continue;
            buffer.clear();
            convert(m_lines[i], buffer);
            if (buffer != m_lines[i]) m_lines.set(i, buffer);
        }
        FinishOperation();
    }
    // The same frame for a converter that writes into storage it is given:
    // `write(line, p)` puts the result at `p` and returns its end, using at most `bound(size)`
    // bytes. The result goes straight into the list's storage, copied nowhere.
    template <class Bound, class Writer>
    void ConvertTargetLines(Bound&& bound, Writer&& write) {
        WaitCursor wait;
        SaveUndo();
        const std::size_t n = m_lines.size();
        // Without a search string the target test needs no look at the line.
        const bool plain = m_strSearch.empty();
        const long long first = static_cast<long long>(m_nStartLine) - 1;
        const long long last = static_cast<long long>(m_nEndLine) - 1;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view line = m_lines[i];
            if (line.empty()) continue;
            if (plain) {
                const long long k = static_cast<long long>(i);
                const bool in =
                    k >= first && k <= last && (m_nInterval <= 1 || k % m_nInterval == 0);
                if (in == (m_bExclusive != 0)) continue;
            } else if (!IsTargetLine(i)) {
                continue;
            }
            m_lines.rewrite(i, bound(line.size()), [&](char* p) { return write(line, p); });
        }
        FinishOperation();
    }
    // Ends an operation: frees storage no list uses and sets the modified flag.
    void FinishOperation();

    // ---- fields (public, as the dialogs and views read and write them) ----
    LineList m_lines;
    LineList m_undoLines;
    int m_bUndoAvailable = 0;
    int m_nStartLine = 1;
    int m_nEndLine = 0;
    int m_nSavedStartLine = 0;
    int m_nSavedEndLine = 0;
    int m_nInterval = 1;
    std::string m_strSearch;
    int m_bExclusive = 0;
    int m_nColumns = 1;
    int m_nEmbedPos = 1;
    std::string m_strEmbed;
    int m_nInsertPos = 1;
    std::string m_strInsert;
    int m_nSerialIncrement = 1;
    int m_nSerialDigits = 1;
    int m_nSerialPos = 1;
    int m_nSerialInitial = 1;
    int m_bSerialSpaceFill = 1;
    // Off in the batch tool, where nothing can undo: the snapshot would only hold memory.
    bool m_bUndoEnabled = true;

  private:
    void SetRangeToAllLines();
    CProfile& m_profile;
};

}  // namespace quillory
