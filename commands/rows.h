// What the row files share: each menu's rows live in a file of their own (rows_*.cpp) and
// Commands() puts them together.
#pragma once

#include <span>
#include <utility>

#include "commands/command_table.h"
#include "core/doc.h"

namespace quillory::commands {

std::span<const Command> EditRows();
std::span<const Command> FormatRows();
std::span<const Command> ConvertRows();
std::span<const Command> ViewRows();
std::span<const Command> FileRows();
std::span<const Command> OptionsRows();
std::span<const Command> WindowRows();
std::span<const Command> HelpRows();

namespace rows {

using R = Route;
using K = CommandKind;
using D = DialogKind;

inline constexpr const char* kPromptColumns = "桁数を指定してください";
inline constexpr const char* kPromptWrap = "折り返す桁数を指定してください";

}  // namespace rows

}  // namespace quillory::commands

// An operation that takes no arguments from its dialog.
#define QL_OP(body)                                  \
    +[](Document& d, const Parameters&) -> Outcome { \
        body;                                        \
        return {};                                   \
    }
// An operation that takes the parameters `p` of its dialog or batch option.
#define QL_OPA(...) \
    +[](Document& d, [[maybe_unused]] const Parameters& p) -> Outcome { __VA_ARGS__; }
