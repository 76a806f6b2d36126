#include "cli/batch_defaults.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "cli/stream_codec.h"

namespace quillory::cli {

bool NamesCodeConversion(const Invocation& inv) {
    static constexpr std::string_view kConversions[] = {
        "--jis-to-sjis",  "--sjis-to-jis",  "--euc-to-sjis",  "--sjis-to-euc", "--utf8-to-sjis",
        "--sjis-to-utf8", "--auto-to-sjis", "--url-percent",  "--url-equals",  "--to-code",
        "--to-jis-code",  "--from-code",    "--from-jis-code"};
    for (const Step& s : inv.steps) {
        if (s.action != Action::Command) continue;
        for (std::string_view c : kConversions)
            if (s.option == c) return true;
    }
    return false;
}

bool DefaultDecodes(const codes::EncodingGuess& g, std::string_view text) {
    if (!DecodedByDefault(g.encoding)) return false;
    if (g.bom || (g.encoding != codes::Encoding::Utf16Le && g.encoding != codes::Encoding::Utf16Be))
        return true;
    const std::size_t hi = g.encoding == codes::Encoding::Utf16Le ? 1 : 0;
    std::size_t nuls = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        if (text[i + hi] != '\0') continue;
        const auto lo = static_cast<unsigned char>(text[i + 1 - hi]);
        if (lo < 0x20 && lo != '\t' && lo != '\n' && lo != '\r' && lo != '\f') return false;
        ++nuls;
    }
    return nuls >= 2;
}

codes::EncodingGuess DefaultReading(std::string_view text) {
    // The start tells: Shift-JIS and EUC-JP show in their first kanji, and a UTF-8 text that
    // goes wrong further on still decodes whole (its stray bytes get table codes). Only an
    // ASCII start says nothing yet.
    constexpr std::size_t kSample = 64u << 10;  // as much as a pipe's first block
    std::string_view sample = text;
    if (text.size() > kSample) {
        const std::size_t lf = text.substr(0, kSample).rfind('\n');
        sample = text.substr(0, lf == std::string_view::npos ? kSample : lf + 1);
    }
    codes::EncodingGuess g = codes::GuessEncoding(sample);
    if (g.encoding == codes::Encoding::Ascii && sample.size() < text.size()) {
        sample = text;
        g = codes::GuessEncoding(text);
    }
    if (!DefaultDecodes(g, sample)) g.encoding = codes::Encoding::ShiftJis;
    return g;
}

namespace {

// The default's reading of what `fd` holds, when it is a regular file: read through a
// mapping, the file offset left where it was.
std::optional<codes::EncodingGuess> GuessRegularFd(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || st.st_size <= at) return codes::GuessEncoding({});
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return std::nullopt;
    const codes::EncodingGuess g = DefaultReading(
        std::string_view(static_cast<char*>(map), size).substr(static_cast<std::size_t>(at)));
    ::munmap(map, size);
    return g;
}

std::optional<codes::EncodingGuess> GuessRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto g = GuessRegularFd(fd);
    ::close(fd);
    return g;
}

}  // namespace

ReplayedInput::ReplayedInput(int fd) : from_(fd) {
    // An ASCII start says nothing of the text after it: reading on to its first other byte
    // (and a block past it) keeps a UTF-8 text with a long ASCII head from being read as bytes.
    constexpr std::size_t kBlock = 64 * 1024;
    constexpr std::size_t kAsciiHead = 16u << 20;
    std::size_t want = kBlock, got = 0, ascii = 0;
    head_.resize(want);
    while (got < want) {
        const ssize_t n = ::read(fd, head_.data() + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok_ = false, error_ = errno;
        if (n <= 0) {
            ended_ = true;
            break;
        }
        got += static_cast<std::size_t>(n);
        if (got < want || ascii == want) continue;
        while (ascii < got && static_cast<unsigned char>(head_[ascii]) < 0x80) ++ascii;
        if (ascii < got) {
            want = std::min(std::max(want, ascii + kBlock), kAsciiHead + kBlock);
            ascii = want;  // found: read only to the end of the block past it
        } else if (want < kAsciiHead) {
            want = std::min(2 * want, kAsciiHead);
        }
        head_.resize(want);
    }
    head_.resize(got);
    if (error_) return;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        ok_ = false;
        return;
    }
    reader_ = pair[0], writer_ = pair[1];
    feeder_ = std::thread([this] {
        auto send = [this](const char* p, std::size_t n) {
            while (n) {
                const ssize_t k = ::send(writer_, p, n, MSG_NOSIGNAL);
                if (k < 0 && errno == EINTR) continue;
                if (k <= 0) return false;  // the reader is gone: the run ended early
                p += k, n -= static_cast<std::size_t>(k);
            }
            return true;
        };
        bool going = send(head_.data(), head_.size());
        std::string buf(256 * 1024, '\0');
        while (going && !ended_) {
            const ssize_t n = ::read(from_, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok_ = false;
            if (n <= 0) break;
            going = send(buf.data(), static_cast<std::size_t>(n));
        }
        ::shutdown(writer_, SHUT_WR);
    });
}

ReplayedInput::~ReplayedInput() {
    if (reader_ >= 0) ::shutdown(reader_, SHUT_RDWR);
    if (feeder_.joinable()) feeder_.join();
    if (reader_ >= 0) ::close(reader_);
    if (writer_ >= 0) ::close(writer_);
}

bool EdgesStream(const Invocation& inv) {
    if (inv.check) return false;
    if (inv.outputEncoding && !stream::StreamsAsOutput(*inv.outputEncoding)) return false;
    // The EUC variants' mappings are the whole document's (codes::EucVariantToSjis).
    if (inv.inputEuc != codes::EucMapping::Plain) return false;
    if (inv.outputEncoding && inv.outputEncoding->euc != codes::EucMapping::Plain) return false;
    const bool decodes = inv.inputEncoding || inv.autoInput;
    if (decodes)
        for (const Step& s : inv.steps)
            if (!s.texts.empty()) return false;
    if (inv.inputEncoding) return stream::StreamsAsInput(*inv.inputEncoding);
    if (inv.autoInput && !inv.guessedDefault) return false;
    if (!inv.guessedDefault) return true;
    const std::vector<std::string> inputs =
        inv.files.empty() ? std::vector<std::string>{"-"} : inv.files;
    for (const std::string& f : inputs) {
        const auto g = inv.readings.find(f);
        if (g == inv.readings.end() || !g->second) return false;  // known only once read
        if (DecodedByDefault(g->second->encoding) && !stream::StreamsAsInput(g->second->encoding))
            return false;
    }
    return true;
}

void ApplyEncodingDefault(Invocation& inv, Streams& streams,
                          std::unique_ptr<ReplayedInput>& replay) {
    if (inv.guess || inv.inputBytes || inv.inputEncoding || inv.autoInput ||
        NamesCodeConversion(inv))
        return;
    bool decode = false;
    const std::vector<std::string> inputs =
        inv.files.empty() ? std::vector<std::string>{"-"} : inv.files;
    for (const std::string& f : inputs) {
        if (inv.readings.count(f)) continue;
        std::optional<codes::EncodingGuess> g;
        if (f != "-") {
            g = GuessRegularFile(f);  // nullopt: no regular file, guessed once read
        } else if (!(g = GuessRegularFd(streams.in))) {
            replay = std::make_unique<ReplayedInput>(streams.in);
            if (replay->headError()) return;  // RunBatch reports it
            if (replay->fd() >= 0) {
                streams.in = replay->fd();
                g = DefaultReading(replay->head());
            }
        }
        inv.readings[f] = g;
        decode |= !g || DecodedByDefault(g->encoding);
    }
    if (decode) inv.autoInput = inv.guessedDefault = true;
}

}  // namespace quillory::cli
