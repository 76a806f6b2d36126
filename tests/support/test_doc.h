// A document over given lines, on settings held in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <cstdint>
#include <string_view>

#include "core/doc.h"
#include "core/kernel.h"
#include "core/kernels.h"
#include "core/outcome.h"
#include "core/settings_store.h"
#include "core/transaction.h"

namespace quillory::testing {

using Lines = std::vector<std::string>;

// Appends in the order given; an empty `lines` yields a list without lines. TestDoc's constructor
// fills its document through this.
inline LineList MakeList(const Lines& lines) {
    LineList list;
    for (const auto& l : lines) list.push_back(l);
    return list;
}

// An edit as the user makes one: `text` in place of line `i`, one undo step, modified.
inline void EditLine(Document& doc, std::size_t i, std::string_view text) {
    OperationTransaction transaction(doc);
    // The new text goes into the transaction's lines rather than straight into `doc`, and Commit
    // follows once the change is complete.
    transaction.lines().set(i, text);
    transaction.Commit();
}

// Member order matters: `profile` is declared before `doc`, so it is already built when `doc` is
// constructed on it and is destroyed only after `doc`. Swapping the two would hand the document
// settings that do not exist yet.
struct TestDoc {
    explicit TestDoc(const Lines& lines) : doc(profile) { doc.SetLines(MakeList(lines)); }
    // Hands back strings of its own, so a result taken before an edit can be compared with one
    // taken after it.
    Lines lines() const { return doc.Lines().ToStrings(); }

    MemorySettings profile;
    Document doc;
};

}  // namespace quillory::testing

namespace quillory {

// The width conversions' four rows.
enum class WidthMode { All, Alphabet, Digits, Kana };

// The operations as the command rows run them: each row's kernel over the whole document.
namespace ops {

// Every function below goes through here. Kernels without settings get the default, empty `p`; the
// others get a parameter struct that converts to core::Parameters. The changed text stays in `d`,
// while the Outcome carries what a caller may want besides, such as `count` or `unconvertible`.
inline Outcome Run(Document& d, const core::Kernel& k, const core::Parameters& p = {}) {
    return core::RunKernel(d, k, p);
}

// ---- code conversions ----
inline std::int32_t CountChars(Document& d) {
    // The result is the Outcome's `count`, narrowed to 32 bits, not something read back from the
    // document.
    return static_cast<std::int32_t>(Run(d, kernels::CountChars).count);
}
inline void JisToSjis(Document& d) {
    Run(d, kernels::JisToSjis);
}
// Passes on the Outcome's `unconvertible` part, as SjisToEuc does; the conversions towards
// Shift-JIS return nothing, so a test of those looks at the document.
inline codes::UnconvertibleInText SjisToJis(Document& d) {
    return Run(d, kernels::SjisToJis).unconvertible;
}
inline void EucToSjis(Document& d) {
    Run(d, kernels::EucToSjis);
}
inline codes::UnconvertibleInText SjisToEuc(Document& d) {
    return Run(d, kernels::SjisToEuc).unconvertible;
}
inline void UrlPercentToSjis(Document& d) {
    Run(d, kernels::UrlPercentToSjis);
}
inline void UrlEqualsToSjis(Document& d) {
    Run(d, kernels::UrlEqualsToSjis);
}
inline void CrToLineBreak(Document& d) {
    Run(d, kernels::CrToLineBreak);
}
inline void LfToLineBreak(Document& d) {
    Run(d, kernels::LfToLineBreak);
}
inline void CharsToHex(Document& d) {
    Run(d, kernels::CharsToHex);
}
inline void CharsToJisHex(Document& d) {
    Run(d, kernels::CharsToJisHex);
}
inline void HexToChars(Document& d) {
    Run(d, kernels::HexToChars);
}
inline void JisHexToChars(Document& d) {
    Run(d, kernels::JisHexToChars);
}

// ---- forms ----
inline void ToHalfWidth(Document& d, WidthMode m) {
    // The mode's numeric value is the index, so the entries must stand in the order of WidthMode:
    // Digits is 2 and picks ToHalfWidthDigits. Reordering the enum, or adding a mode without an
    // entry here and in ToFullWidth, would run the wrong kernel or read past the array.
    const core::Kernel* k[] = {&kernels::ToHalfWidthAll, &kernels::ToHalfWidthAlphabet,
                               &kernels::ToHalfWidthDigits, &kernels::ToHalfWidthKana};
    Run(d, *k[static_cast<int>(m)]);
}
inline void ToFullWidth(Document& d, WidthMode m) {
    // Same indexing as in ToHalfWidth: Kana is 3 and picks the last entry.
    const core::Kernel* k[] = {&kernels::ToFullWidthAll, &kernels::ToFullWidthAlphabet,
                               &kernels::ToFullWidthDigits, &kernels::ToFullWidthKana};
    Run(d, *k[static_cast<int>(m)]);
}
inline void UpperAscii(Document& d) {
    Run(d, kernels::UpperAscii);
}
inline void LowerAscii(Document& d) {
    Run(d, kernels::LowerAscii);
}
inline void UpperWide(Document& d) {
    Run(d, kernels::UpperWide);
}
inline void LowerWide(Document& d) {
    Run(d, kernels::LowerWide);
}
inline void HiraganaToKatakana(Document& d) {
    Run(d, kernels::HiraganaToKatakana);
}
inline void KatakanaToHiragana(Document& d) {
    Run(d, kernels::KatakanaToHiragana);
}

// ---- line editing ----
inline void DeleteBlankLines(Document& d) {
    Run(d, kernels::DeleteBlankLines);
}
inline void CollapseBlankLines(Document& d) {
    Run(d, kernels::CollapseBlankLines);
}
inline void ClearBlankOnlyLines(Document& d) {
    Run(d, kernels::ClearBlankOnlyLines);
}
inline void TrimLeadingBlanks(Document& d) {
    Run(d, kernels::TrimLeadingBlanks);
}
inline void TrimTrailingBlanks(Document& d) {
    Run(d, kernels::TrimTrailingBlanks);
}
inline void DeleteTargetLines(Document& d) {
    Run(d, kernels::DeleteTargetLines);
}
inline void JoinLines(Document& d) {
    Run(d, kernels::JoinLines);
}
// The view is copied into a std::string because TextAt holds its text itself. InsertString fills
// the same struct, so only the kernel named tells the two operations apart.
inline void EmbedString(Document& d, int position, std::string_view text) {
    Run(d, kernels::EmbedString, core::TextAt{position, std::string(text)});
}
inline void EmbedSerialNumbers(Document& d, const format::SerialFormat& f) {
    Run(d, kernels::EmbedSerialNumbers, f);
}
inline void InsertString(Document& d, int position, std::string_view text) {
    Run(d, kernels::InsertString, core::TextAt{position, std::string(text)});
}
// Both numbers reach the kernel as given, with no check or swap here when `first` is greater than
// `last`.
inline void DeleteColumns(Document& d, int first, int last) {
    Run(d, kernels::DeleteColumns, core::ColumnRange{first, last});
}
inline void AppendString(Document& d, std::string_view text) {
    Run(d, kernels::AppendString, core::Text{std::string(text)});
}
// Cut, Indent, Wrap and IndentWrap all pass their number as core::Columns; what the width means is
// up to the kernel.
inline void Cut(Document& d, int width) {
    Run(d, kernels::Cut, core::Columns{width});
}
inline void Indent(Document& d, int width) {
    Run(d, kernels::Indent, core::Columns{width});
}
inline void Wrap(Document& d, int width) {
    Run(d, kernels::Wrap, core::Columns{width});
}
inline void IndentWrap(Document& d, int width) {
    Run(d, kernels::IndentWrap, core::Columns{width});
}
// Returns the Outcome's `count` as an int, so a test can check it beside the resulting text.
inline int ReplaceString(Document& d, std::string_view search, std::string_view replacement) {
    return static_cast<int>(Run(d, kernels::ReplaceString,
                                core::ReplaceText{std::string(search), std::string(replacement)})
                                .count);
}
// All three strings have the same type, so a call with them in the wrong order still compiles: the
// two delimiters come first, then the replacement. The result is the Outcome's `count`, as in
// ReplaceString.
inline int ReplaceRange(Document& d, std::string_view start, std::string_view end,
                        std::string_view replacement) {
    return static_cast<int>(
        Run(d, kernels::ReplaceRange,
            core::ReplaceBetween{std::string(start), std::string(end), std::string(replacement)})
            .count);
}

}  // namespace ops

}  // namespace quillory
