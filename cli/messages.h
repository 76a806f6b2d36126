// The language of the batch tool's messages: Japanese under a Japanese locale, else English.
#pragma once

#include <string_view>

namespace quillory::cli {

// Whether the locale the environment names for messages (LC_ALL, LC_MESSAGES, LANG: the first
// one set) is Japanese ("ja", "ja_JP.UTF-8", ...). Read once.
bool JapaneseMessages();

// One of the program's own texts (UTF-8, as res/strings.h has it) in the messages' language;
// any other text as it is.
std::string_view MessageText(std::string_view japanese);

}  // namespace quillory::cli
