#include <algorithm>
#include <cstring>

#include "format/format.h"
#include "format/list_edit.h"

namespace quillory::format {

using detail::IsLead;

int LeadByteAt(std::string_view bytes, std::size_t index) {
    if (index >= bytes.size()) return -1;
    std::size_t i = 0;
    while (i < index) i += IsLead(bytes[i]) ? 2 : 1;
    if (i != index) return 0;  // the second byte of the character that began at index - 1
    return IsLead(bytes[index]) ? 1 : 0;
}

std::size_t LeadingBlankLength(std::string_view line) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        if (line[i] == 0x20) {
            ++i;
        } else if (line[i] == '\x81' && i + 1 < n && line[i + 1] == 0x40) {
            i += 2;
        } else {
            break;
        }
    }
    return i;
}

std::string LeadingBlanks(std::string_view line) {
    return std::string(line.substr(0, LeadingBlankLength(line)));
}

bool IsBlankLine(std::string_view line) {
    return LeadingBlankLength(line) == line.size();
}

std::size_t TrimmedLength(std::string_view line) {
    const std::size_t n = line.size();
    if (n == 0) return 0;
    if (line[n - 1] != 0x20 && line[n - 1] != 0x40) return n;
    // Character starts decide whether an 0x81 0x40 is a full-width space, so walk from the
    // start; `keep` ends the last byte that is not removable from the end.
    std::size_t keep = 0;
    std::size_t i = 0;
    while (i < n) {
        const char b = line[i];
        if (b == 0x20) {
            ++i;
        } else if (IsLead(b)) {
            if (i + 1 >= n) return n;  // a lone first byte at the end is kept
            const char t = line[i + 1];
            if (!(b == '\x81' && t == 0x40)) keep = t == 0x20 ? i + 1 : i + 2;
            i += 2;
        } else {
            keep = ++i;
        }
    }
    return keep;
}

std::size_t PieceLength(std::string_view rest, std::size_t room) {
    if (rest.size() <= room) return rest.size();
    std::size_t n = room;
    if (n > 0 && LeadByteAt(rest.substr(0, n), n - 1) != 0) --n;
    if (n == 0) n = std::min<std::size_t>(rest.size(), IsLead(rest[0]) ? 2 : 1);
    return n;
}

std::size_t FindCharAligned(std::string_view line, std::size_t from, std::string_view needle) {
    const std::size_t n = line.size();
    const std::size_t m = needle.size();
    std::size_t pos = from;
    while (pos < n && m <= n - pos) {
        const void* hit = ::memmem(line.data() + pos, n - pos, needle.data(), m);
        if (hit == nullptr) return std::string_view::npos;
        const std::size_t c = static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
        while (pos < c) pos += IsLead(line[pos]) ? 2 : 1;
        if (pos == c) return c;
        // The hit began on a second byte; go on from the character after it.
    }
    return std::string_view::npos;
}

}  // namespace quillory::format
