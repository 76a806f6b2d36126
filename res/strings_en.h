// English equivalents of the program's own texts (UTF-8), for the batch tool under a locale
// that is not Japanese. Keyed by the Japanese text; "%d" stands where the Japanese has it.
#pragma once

#include "res/strings.h"

namespace quillory::res {

struct EnglishText {
    const char* japanese;
    const char* english;
};

inline constexpr EnglishText kEnglishTexts[] = {
    {kMsgFileNotFound, "file not found"},
    {kMsgCannotWrite, "cannot write the file"},
    {kMsgCannotReadAll, "could not read the whole file"},
    {kMsgNotRegularFile, "not a regular file"},
    {kMsgOutOfMemory, "out of memory"},
    {kMsgOldTextKeptIn, "the old text is kept in %1"},
    {"%d個の置換を行いました", "%d replacement(s) made"},
    {"文字列が見つかりません", "string not found"},
    {kMsgUnconvertible, "%1 character(s) could not be converted (the first at line %2, column %3)"},
    {kMsgCodeTableFull,
     "too many different characters beyond code page 932 (940 at most): nothing was written"},
    {kMsgBatchNul,
     "NUL byte at offset %1: not read (--allow-cut reads it cut, or name its "
     "encoding with --input-encoding)"},
    {kMsgBatchEarlyEnd,
     "end-of-text byte 0x1A at offset %1 before the end: not read "
     "(--allow-cut reads the text before it)"},
};

}  // namespace quillory::res
