/*
 * Finds a text's first line break and puts the line end to write into a run's settings. Both
 * finders share one scan, which the file version calls for each 64 KiB read until it meets a break
 * or the end-of-text byte. UseInputLineEnd comes before any SetLineEnd, as both write the same key
 * and the later one wins.
 */
#include "cli/line_ends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "text/textfile.h"

namespace quillory::cli {

namespace {

constexpr char kEndOfText = 0x1A;

// The break at or after `from` in `bytes`, with `before` the byte in front of `from`.
FirstBreak Scan(std::string_view bytes, char before, bool& ended) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // None alone would not tell the file loop whether to stop or read on, so `ended` says it.
        if (c == kEndOfText) {
            ended = true;
            return FirstBreak::None;
        }
        if (c == '\n') {
            ended = true;
            const char prev = i > 0 ? bytes[i - 1] : before;
            return prev == '\r' ? FirstBreak::CrLf : FirstBreak::Lf;
        }
    }
    return FirstBreak::None;
}

}  // namespace

FirstBreak FindFirstBreak(std::string_view bytes) {
    bool ended = false;
    return Scan(bytes, '\0', ended);
}

FirstBreak FirstBreakOfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FirstBreak::None;
    char buf[1 << 16];
    char before = '\0';
    FirstBreak first = FirstBreak::None;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bool ended = false;
        first = Scan(std::string_view(buf, static_cast<std::size_t>(n)), before, ended);
        if (ended) break;
        // A CR LF split between two reads still counts as CrLf: the CR is kept here for an LF at
        // index 0 of the next.
        before = buf[n - 1];
    }
    ::close(fd);
    return first;
}

// None writes nothing, so the value already in `run` stands.
void UseInputLineEnd(SettingsStore& run, FirstBreak first) {
    if (first == FirstBreak::CrLf) run.WriteInt("System", "CrLf", 0);
    if (first == FirstBreak::Lf) run.WriteInt("System", "CrLf", 2);
}

void SetLineEnd(SettingsStore& run, SettingsStore& stored, int eol) {
    run.WriteInt("System", "CrLf",
                 eol == kEolSettings ? static_cast<int>(stored.ReadInt("System", "CrLf", 0)) : eol);
}

}  // namespace quillory::cli
