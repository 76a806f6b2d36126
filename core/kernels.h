// Every command's kernel (core/kernel.h), each defined once over the functions of convert/ and
// format/; the command table's rows point at them.
#pragma once

#include "core/kernel.h"

namespace quillory::kernels {

using core::Kernel;

// ---- code conversions (kernels_convert.cpp) ----
extern const Kernel JisToSjis, SjisToJis, EucToSjis, SjisToEuc, UrlPercentToSjis, UrlEqualsToSjis,
    UrlPercentUtf8ToSjis, MimeEncode, CrToLineBreak, LfToLineBreak, CharsToHex, CharsToJisHex,
    HexToChars, JisHexToChars, CountChars;

// ---- forms: width, case, kana (kernels_forms.cpp) ----
extern const Kernel ToHalfWidthAll, ToHalfWidthAlphabet, ToHalfWidthDigits, ToHalfWidthKana,
    ToFullWidthAll, ToFullWidthAlphabet, ToFullWidthDigits, ToFullWidthKana, UpperAscii, LowerAscii,
    UpperWide, LowerWide, HiraganaToKatakana, KatakanaToHiragana;

// ---- line editing (kernels_format.cpp) ----
extern const Kernel Wrap, IndentWrap, Cut, Indent, JoinLines, EmbedString, EmbedSerialNumbers,
    InsertString, DeleteColumns, AppendString, DeleteTargetLines, DeleteBlankLines,
    CollapseBlankLines, ClearBlankOnlyLines, TrimLeadingBlanks, TrimTrailingBlanks, ReplaceString,
    ReplaceRange;

}  // namespace quillory::kernels
