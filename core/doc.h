// The document: one open file as a list of Shift-JIS lines, its target-line conditions, the
// one-step undo and the remembered parameters of the operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/codes.h"
#include "convert/guess.h"
#include "core/document_base.h"
#include "core/last_parameters.h"
#include "core/profile.h"
#include "core/target_lines.h"
#include "format/format.h"
#include "text/line_list.h"
#include "text/textfile.h"

namespace quillory {

enum class WidthMode { All, Alphabet, Digits, Kana };

class CQuilloryDoc : public CDocumentBase {
  public:
    explicit CQuilloryDoc(CProfile& profile) : m_profile(profile) {}

    // ---- file transfer (load, new, save, revert) ----
    FileResult OnOpenDocument(const std::string& path);
    // Opens `path` as a whole text in `from` (UTF-16, say), converted to Shift-JIS lines by
    // codes::ToSjis; the document then differs from its file and is modified. What could not
    // be converted goes to `report` (line and column in the converted text).
    FileResult OpenConverted(const std::string& path, codes::Encoding from,
                             codes::UnconvertibleInText* report);
    // A new, unnamed document of `text` (the clipboard's, split at CR LF).
    void NewFromText(std::string_view text);
    FileResult OnSaveDocument(const std::string& path);
    // Reads the file again as it was opened (converted again when it was opened converted).
    FileResult ReloadFile(codes::UnconvertibleInText* report = nullptr);
    // Replaces the whole content with already-read lines (the batch tool's standard input).
    void SetLines(LineList lines);
    // The terminator "System"/"CrLf" selects (read at every save).
    std::string_view Terminator();

    // ---- target lines and undo ----
    const TargetLines& Target() const { return m_target; }
    void SetTarget(TargetLines target) { m_target = std::move(target); }
    int IsTargetLine(std::size_t index) const {
        return m_target.IsTarget(index, m_lines[index]) ? 1 : 0;
    }
    void SaveUndo();
    // Back to the lines and the range of the snapshot; the other conditions stay.
    void RestoreUndo();
    void SelectAllLines();
    void ToggleExclusive() { m_target = m_target.WithExclusive(!m_target.exclusive()); }
    // The mouse's range: a click, a shift-click, and a drag from the line either of them left
    // as the start.
    void SetRangeClick(int line);
    void SetRangeShiftClick(int line);
    void SetRangeDrag(int line);
    std::size_t GetLineCount() const { return m_lines.size(); }
    std::string_view GetLine(std::size_t i) const { return m_lines[i]; }

    // ---- character counting and code conversions ----
    std::int32_t CountChars();
    // The conversions that can meet characters without a form in the target return what they
    // could not convert (see convert/codes.h), with the line and column of the first.
    void JisToSjis();
    codes::UnconvertibleInText SjisToJis();
    void EucToSjis();
    codes::UnconvertibleInText SjisToEuc();
    codes::UnconvertibleInText Utf8ToSjis();
    codes::UnconvertibleInText SjisToUtf8();
    // Each target line in the encoding it reads as alone (the whole document's guess when the
    // line does not tell) to Shift-JIS.
    codes::UnconvertibleInText AutoToSjis();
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
    void EmbedString(int position, std::string_view text);
    void EmbedSerialNumbers(const format::SerialFormat& format);
    void InsertString(int position, std::string_view text);
    void DeleteColumns(int firstColumn, int lastColumn);
    void AppendString(std::string_view text);
    void Cut(int width);
    void Indent(int width);
    void Wrap(int width);
    void IndentWrap(int width);
    int ReplaceString(std::string_view search, std::string_view replacement);
    int ReplaceRange(std::string_view startString, std::string_view endString,
                     std::string_view replacement);

    // Which encoding the document's text is in: of the file's bytes after a load, of the lines
    // after an operation (worked out when first asked).
    codes::EncodingGuess Guess();

    CProfile& Profile() { return m_profile; }
    // What the dialogs remember for this document.
    LastParameters& Last() { return m_last; }
    const LastParameters& Last() const { return m_last; }

    // The frame every operation runs in: the wait cursor, the undo snapshot first, then `body`,
    // then the modified flag, always set.
    template <class Body>
    void RunOperation(Body&& body) {
        WaitCursor wait(*this);
        SaveUndo();
        body();
        FinishOperation();
    }
    // A list operation in the frame: `edit(lines, isTarget, endLine)` returns the new list,
    // asking `isTarget` for every index of the list as it stood, and may move the end line.
    template <class Edit>
    void EditLines(Edit&& edit) {
        RunOperation([&] {
            int end = m_target.end();
            LineList edited = edit(m_lines, TargetsOf(), end);
            m_lines = std::move(edited);
            m_target = m_target.WithEndMovedTo(end);
        });
    }
    // The target predicate over the list as it stands now.
    auto TargetsOf() const {
        return [this](std::size_t i) { return m_target.IsTarget(i, m_lines[i]); };
    }

    // A line kernel in the frame: `convert(line, out)` over every non-empty target line, a line
    // at a time (the kernels of convert/ and forms, which need nothing but the line).
    template <class Converter>
    void ConvertTargetLines(Converter&& convert) {
        RunOperation([&] { ConvertEach(convert); });
    }
    template <class Converter>
    void ConvertEach(Converter&& convert) {
        std::string buffer;
        const std::size_t n = m_lines.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (m_lines[i].empty() || !m_target.IsTarget(i, m_lines[i])) continue;
            buffer.clear();
            convert(m_lines[i], buffer);
            if (buffer != m_lines[i]) m_lines.set(i, buffer);
        }
    }
    // The same frame for a converter that writes into storage it is given:
    // `write(line, p)` puts the result at `p` and returns its end, using at most `bound(size)`
    // bytes. The result goes straight into the list's storage, copied nowhere.
    template <class Bound, class Writer>
    void ConvertTargetLines(Bound&& bound, Writer&& write) {
        RunOperation([&] {
            const std::size_t n = m_lines.size();
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view line = m_lines[i];
                if (line.empty() || !m_target.IsTarget(i, line)) continue;
                m_lines.rewrite(i, bound(line.size()), [&](char* p) { return write(line, p); });
            }
        });
    }
    // The same, for a writer that notes what it cannot convert:
    // `write(line, p, report)`; the reports of the lines are summed with their line numbers.
    template <class Bound, class Writer>
    codes::UnconvertibleInText ConvertTargetLinesReporting(Bound&& bound, Writer&& write) {
        codes::UnconvertibleInText total;
        RunOperation([&] {
            const std::size_t n = m_lines.size();
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view line = m_lines[i];
                if (line.empty() || !m_target.IsTarget(i, line)) continue;
                codes::Unconvertible report;
                m_lines.rewrite(i, bound(line.size()),
                                [&](char* p) { return write(line, p, &report); });
                total.Add(report, i);
            }
        });
        return total;
    }
    // Ends an operation: frees storage no list uses and sets the modified flag.
    void FinishOperation();

    // ---- fields (public, as the dialogs and views read and write them) ----
    LineList m_lines;
    LineList m_undoLines;
    int m_bUndoAvailable = 0;
    // Off in the batch tool, where nothing can undo: the snapshot would only hold memory.
    bool m_bUndoEnabled = true;
    // The window opens regular files only; the batch tool reads and writes streams too.
    FileAccess m_fileAccess = FileAccess::Interactive;
    // The file as it was last read or written, to tell a change by another program.
    FileStamp m_fileStamp;
    // Counts the undo snapshots taken: an operation that ran out of memory is undone from its
    // own snapshot when it took one (see core/rollback.h).
    std::uint64_t m_nSnapshots = 0;

  private:
    void SetRangeToAllLines();
    CProfile& m_profile;
    TargetLines m_target;
    LastParameters m_last;
    TargetLines m_savedTarget;  // the range of the undo snapshot
    int m_dragAnchor = 1;       // the line a mouse drag extends from
    codes::EncodingGuess m_guess;
    bool m_guessStale = false;
    // The encoding the file was converted from when opened; Shift-JIS for the load rules.
    codes::Encoding m_openedFrom = codes::Encoding::ShiftJis;
};

}  // namespace quillory
