#include "cli/messages.h"

#include <cstdlib>
#include <string>

#include "res/strings_en.h"

namespace quillory::cli {

bool JapaneseMessages() {
    static const bool japanese = [] {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            if (value && *value) return std::string_view(value).substr(0, 2) == "ja";
        }
        return false;
    }();
    return japanese;
}

std::string_view MessageText(std::string_view japanese) {
    if (JapaneseMessages()) return japanese;
    for (const res::EnglishText& t : res::kEnglishTexts)
        if (japanese == t.japanese) return t.english;
    return japanese;
}

}  // namespace quillory::cli
