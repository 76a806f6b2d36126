// The batch tool's command line: arguments in order become a list of steps (target and setting
// changes, document operations), checked completely before any file is touched.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillory::cli {

enum class Action {
    // Target lines and settings: they change what the operations after them do.
    Lines,
    Search,
    Interval,
    Exclusive,
    SelectAll,
    Eol,
    JisKana,
    JisDesignation,
    ZeroFill,
    SpaceFill,
    // Document operations.
    JisToSjis,
    SjisToJis,
    EucToSjis,
    SjisToEuc,
    UrlPercentToSjis,
    UrlEqualsToSjis,
    CrToLineBreak,
    LfToLineBreak,
    CharsToHex,
    CharsToJisHex,
    HexToChars,
    JisHexToChars,
    ToHalfWidth,
    ToFullWidth,
    UpperAscii,
    LowerAscii,
    UpperWide,
    LowerWide,
    HiraganaToKatakana,
    KatakanaToHiragana,
    WrapLines,
    IndentWrapLines,
    CutLines,
    IndentLines,
    JoinLines,
    DeleteTargetLines,
    DeleteBlankLines,
    CollapseBlankLines,
    ClearBlankOnlyLines,
    TrimLeadingBlanks,
    TrimTrailingBlanks,
    AppendString,
    EmbedString,
    InsertString,
    DeleteColumns,
    EmbedSerialNumbers,
    ReplaceString,
    ReplaceRange,
    CountChars,
};

// One argument-driven step. Numbers and texts are in the order the option takes them; texts are
// already code page 932 bytes. Width modes, line terminators and the JIS choices arrive as
// their numbers (WidthMode order; 0 CR LF, 1 CR, 2 LF as "System"/"CrLf" stores it).
struct Step {
    Action action;
    std::string option;  // as typed, for messages
    std::vector<int> numbers;
    std::vector<std::string> texts;
};

struct Invocation {
    std::vector<Step> steps;
    std::vector<std::string> files;  // "-" is standard input
    std::optional<std::string> output;
    bool inPlace = false;
    unsigned threads = 0;  // --threads: 0 for one per core
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Invocation invocation;
    std::string error;  // one line, UTF-8, without the program name; empty when parsing succeeded
    bool ok() const { return error.empty(); }
};

// `args` excludes the program name.
ParseResult ParseArguments(const std::vector<std::string>& args);

// The --help text (UTF-8): every option, the operations grouped like the menus, each with the
// menu caption beside it.
std::string HelpText();

}  // namespace quillory::cli
