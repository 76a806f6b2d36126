// Text crossing the command line: arguments and messages are in the locale's encoding, the
// program's own texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory::cli {

// Call once after setlocale(LC_ALL, ""): remembers the locale's character set.
void InitLocaleEncoding();

// The locale's bytes as UTF-8; nullopt when they are not valid in that encoding. A C or POSIX
// locale is taken as UTF-8, as terminals and scripts here send UTF-8 whatever LANG says.
std::optional<std::string> LocaleToUtf8(std::string_view bytes);

// True in a Shift-JIS locale. There the bytes of an argument are the document's own and are
// taken as they stand: the C library reads 0x5C and 0x7E as U+00A5 and U+203E, which have no
// way back to a backslash and a tilde.
bool LocaleIsShiftJis();
// Whole Shift-JIS characters: one-byte characters and lead bytes each with a trail byte.
bool IsShiftJisText(std::string_view bytes);

// UTF-8 in the locale's encoding; characters it cannot hold become '?'.
std::string Utf8ToLocale(std::string_view utf8);

}  // namespace quillory::cli
