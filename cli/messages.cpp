/*
 * Chooses the language of a message and fills in its numbers. The Japanese text serves as the key
 * to its English one, and the report functions pass a pattern through that lookup before replacing
 * its marks.
 */
#include "cli/messages.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "res/strings_en.h"

namespace quillory::cli {

bool JapaneseMessages() {
    static const bool japanese = [] {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            // An empty variable counts as unset, and the first one with a value decides: LC_ALL=C
            // with LANG=ja_JP.UTF-8 gives English.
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

std::string_view MessageText(const BatchText& text) {
    return JapaneseMessages() ? text.japanese : text.english;
}

namespace {

std::string Filled(std::string_view pattern, std::initializer_list<unsigned long long> values) {
    std::string s(MessageText(pattern));
    int k = 1;
    for (unsigned long long v : values) {
        const std::string mark = "%" + std::to_string(k++);
        // Marks are found by number, not position, so a translation may order them differently; a
        // mark the pattern lacks is skipped.
        if (const auto at = s.find(mark); at != std::string::npos)
            s.replace(at, mark.size(), std::to_string(v));
    }
    return s;
}

}  // namespace

ShownPlace PlaceShown(const codes::UnconvertibleInText& u) {
    if (u.count == 0) return {};
    return {u.firstLine + 1, u.firstColumn + 1};
}

std::string UnconvertibleMessage(const codes::UnconvertibleInText& u) {
    const ShownPlace at = PlaceShown(u);
    return Filled(res::kMsgUnconvertible,
                  {static_cast<unsigned long long>(u.count), at.line, at.column});
}

// Expects `d` to hold a cut; when both offsets are set, the NUL is the one reported.
std::string RefusalMessage(const DroppedBytes& d) {
    if (d.nul != DroppedBytes::kNone) return Filled(res::kMsgBatchNul, {d.nul});
    return Filled(res::kMsgBatchEarlyEnd, {d.earlyEnd});
}

}  // namespace quillory::cli
