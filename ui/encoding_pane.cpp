#include "ui/encoding_pane.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "convert/guess.h"
#include "core/doc.h"
#include "res/strings.h"
#include "ui/file_messages.h"

namespace quillory::ui {

namespace {

// Enough lines to outvote a few stray bytes, few enough for every refresh of the pane.
constexpr std::size_t kSampleLines = 4096;
constexpr std::size_t kSampleBytes = std::size_t{4} << 20;

bool HasHighByte(std::string_view line) {
    return std::any_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

std::optional<codes::Encoding> MostlyEncoding(const Document& doc) {
    const std::size_t n = doc.GetLineCount();
    if (n == 0) return std::nullopt;
    const std::size_t step = std::max<std::size_t>(1, n / kSampleLines);
    // Bytes of lines read as each encoding (indexed by its value), and of lines that read as
    // none of them.
    std::array<std::size_t, 16> votes{};
    std::size_t undecided = 0, read = 0;
    for (std::size_t i = 0; i < n && read < kSampleBytes; i += step) {
        const std::string_view line = doc.GetLine(i);
        read += line.size();
        if (line.find('\0') != std::string_view::npos) return std::nullopt;
        const std::optional<codes::Encoding> e = codes::GuessLineEncoding(line);
        const auto index = e ? static_cast<std::size_t>(*e) : votes.size();
        if (index < votes.size())
            votes[index] += line.size();
        else if (HasHighByte(line))
            undecided += line.size();
    }
    std::size_t total = undecided;
    for (std::size_t v : votes) total += v;
    const auto best = std::max_element(votes.begin(), votes.end());
    if (*best == 0 || *best * 2 <= total) return std::nullopt;
    return static_cast<codes::Encoding>(best - votes.begin());
}

QString EncodingPaneText(Document& doc) {
    // A file decoded on open is held in its own encoding whatever its lines now read as; a
    // wrong guess would garble it unnoticed, so the pane says whether it was one.
    if (doc.SaveForm().encoding != codes::Encoding::ShiftJis)
        return QString::fromUtf8(doc.EncodingPicked() ? res::kEncodingPicked
                                                      : res::kEncodingGuessed)
            .arg(EncodingPaneText(doc.SaveForm().encoding));
    const codes::Encoding guess = doc.Guess().encoding;
    if (guess == codes::Encoding::Binary)
        if (const std::optional<codes::Encoding> mostly = MostlyEncoding(doc))
            return QString::fromUtf8(res::kEncodingMostly).arg(EncodingPaneText(*mostly));
    return EncodingPaneText(guess);
}

}  // namespace quillory::ui
