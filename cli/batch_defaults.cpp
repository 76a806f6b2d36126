#include "cli/batch_defaults.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace quillory::cli {

bool NamesCodeConversion(const Invocation& inv) {
    static constexpr std::string_view kConversions[] = {
        "--jis-to-sjis",  "--sjis-to-jis",  "--euc-to-sjis", "--sjis-to-euc", "--utf8-to-sjis",
        "--sjis-to-utf8", "--auto-to-sjis", "--url-percent", "--url-equals"};
    for (const Step& s : inv.steps) {
        if (s.action != Action::Command) continue;
        for (std::string_view c : kConversions)
            if (s.option == c) return true;
        if (s.option.find("hex") != std::string::npos) return true;  // the code text forms
    }
    return false;
}

std::optional<codes::EncodingGuess> GuessRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    if (st.st_size == 0) {
        ::close(fd);
        return codes::GuessEncoding({});
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return std::nullopt;
    ::madvise(map, size, MADV_SEQUENTIAL);
    const codes::EncodingGuess g =
        codes::GuessEncoding(std::string_view(static_cast<char*>(map), size));
    ::munmap(map, size);
    return g;
}

void ApplyEncodingDefault(Invocation& inv) {
    if (inv.guess || inv.inputBytes || inv.inputEncoding || inv.autoInput ||
        NamesCodeConversion(inv))
        return;
    bool decode = inv.files.empty();  // standard input: guessed once read
    for (const std::string& f : inv.files) {
        if (decode) break;
        if (f == "-") {
            decode = true;
            continue;
        }
        const auto g = GuessRegularFile(f);
        decode = !g || DecodedByDefault(g->encoding);
    }
    if (decode) inv.autoInput = inv.guessedDefault = true;
}

}  // namespace quillory::cli
