#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace quillory {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        if (c < 0x80) {
            n = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
        } else {
            return false;
        }
        if (i + n >= s.size() && n > 0) return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// Section and key names: %XX and %UXXXX stand for the character, '\' for '/'.
std::string UnescapeName(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') {
            out += '/';
            continue;
        }
        if (s[i] == '%') {
            const bool wide = i + 1 < s.size() && s[i + 1] == 'U';
            const std::size_t digits = wide ? 4 : 2, start = i + (wide ? 2 : 1);
            std::uint32_t cp = 0;
            bool ok = start + digits <= s.size();
            for (std::size_t k = 0; ok && k < digits; ++k) {
                const int h = HexValue(s[start + k]);
                ok = h >= 0;
                cp = cp * 16 + static_cast<std::uint32_t>(h < 0 ? 0 : h);
            }
            if (ok) {
                AppendUtf8(out, cp);
                i = start + digits - 1;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// One backslash escape at `s[i]`; false for a backslash that ends the line (a continuation
// line, which a line-by-line reader cannot take).
bool Unescape(std::string_view s, std::size_t& i, std::string& out) {
    if (i + 1 >= s.size()) return false;
    const char e = s[i + 1];
    i += 2;
    switch (e) {
        case 'a':
            out += '\a';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'v':
            out += '\v';
            return true;
        case 'x': {
            std::uint32_t cp = 0;
            std::size_t n = 0;
            while (i < s.size() && HexValue(s[i]) >= 0) {
                if (cp <= 0x10FFFF) cp = cp * 16 + static_cast<std::uint32_t>(HexValue(s[i]));
                ++i, ++n;
            }
            if (n == 0) {
                out += 'x';
            } else {
                AppendUtf8(out, cp);
            }
            return true;
        }
        default:
            break;
    }
    if (e >= '0' && e <= '7') {
        std::uint32_t cp = 0;
        --i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '7') {
            if (cp <= 0x10FFFF) cp = cp * 8 + static_cast<std::uint32_t>(s[i] - '0');
            ++i;
        }
        AppendUtf8(out, cp);
        return true;
    }
    out += e;  // \" \' \? \\ and any other character stand for themselves
    return true;
}

}  // namespace

std::string IniFile::EscapeName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string IniFile::EscapeValue(std::string_view value) {
    static const char kHex[] = "0123456789abcdef";
    std::string prefix = !value.empty() && value.front() == '@' ? "@" : "";
    bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == ',' || c == ';' || u < 0x20 || u == 0x7F) quote = true;
    }
    if (!quote) return prefix + std::string(value);
    std::string out = "\"" + prefix;
    bool afterHex = false;
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        const bool hexDigit = HexValue(c) >= 0;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F || (afterHex && hexDigit)) {
            // A hex digit right after a \x escape would be read as part of it.
            out += "\\x";
            if (u >= 16) out += kHex[u >> 4];
            out += kHex[u & 15];
            afterHex = true;
            continue;
        } else {
            out += c;
        }
        afterHex = false;
    }
    return out + "\"";
}

std::optional<std::string> IniFile::UnescapeValue(std::string_view raw) {
    std::vector<std::string> items;
    std::string cur;
    std::size_t kept = 0;  // `cur` up to its last character that is no unquoted blank
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < raw.size() && (IsBlank(raw[i]) || raw[i] == '\r')) ++i;
    };
    skipBlanks();
    bool quoted = false;
    while (i < raw.size()) {
        const char c = raw[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
                ++i;
                kept = cur.size();
                skipBlanks();
            } else if (c == '\\') {
                if (!Unescape(raw, i, cur)) return std::nullopt;
                kept = cur.size();
            } else {
                cur += c;
                kept = cur.size();
                ++i;
            }
            continue;
        }
        if (c == '"') {
            cur.resize(kept);
            quoted = true;
            ++i;
        } else if (c == ';') {
            break;  // a comment
        } else if (c == ',') {
            cur.resize(kept);
            items.push_back(std::move(cur));
            cur.clear();
            kept = 0;
            ++i;
            skipBlanks();
        } else if (c == '\\') {
            if (!Unescape(raw, i, cur)) return std::nullopt;
            kept = cur.size();
        } else {
            cur += c;
            if (!IsBlank(c) && c != '\r') kept = cur.size();
            ++i;
        }
    }
    if (quoted) return std::nullopt;
    cur.resize(kept);
    std::string value;
    if (items.empty()) {
        value = std::move(cur);
    } else {
        items.push_back(std::move(cur));
        for (std::size_t k = 0; k < items.size(); ++k) value += (k ? "," : "") + items[k];
    }
    if (value.rfind("@@", 0) == 0) return value.substr(1);
    if (value.rfind("@ByteArray(", 0) == 0 && value.back() == ')')
        return value.substr(11, value.size() - 12);
    if (!value.empty() && value.front() == '@') return std::nullopt;  // a typed value
    return value;
}

IniFile::Line IniFile::Parse(std::string_view raw, const std::string& section, bool inReadable) {
    Line line;
    line.raw = std::string(raw);
    const std::string_view t = Trim(raw);
    if (t.empty() || t.front() == ';' || t.front() == '#') return line;
    if (t.front() == '[') {
        const std::size_t close = t.find(']');
        std::string_view rest = close == std::string_view::npos ? t : Trim(t.substr(close + 1));
        if (close == std::string_view::npos ||
            (!rest.empty() && rest[0] != ';' && rest[0] != '#')) {
            line.kind = Kind::BrokenHeader;
            return line;
        }
        line.kind = Kind::Header;
        line.name = UnescapeName(Trim(t.substr(1, close - 1)));
        return line;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos || Trim(t.substr(0, eq)).empty()) return line;
    line.kind = Kind::Entry;
    line.name = UnescapeName(Trim(t.substr(0, eq)));
    line.section = section;
    line.readable = inReadable;
    return line;
}

void IniFile::Classify() {
    std::string section = "General";  // what comes before any header, as Qt names it
    bool readable = true;
    malformed_ = false;
    for (auto& line : lines_) {
        line = Parse(line.raw, section, readable);
        switch (line.kind) {
            case Kind::Header:
                section = line.name;
                readable = true;
                break;
            case Kind::BrokenHeader:
                readable = false;
                malformed_ = true;
                break;
            case Kind::Entry: {
                std::string_view t = Trim(line.raw);
                if (!UnescapeValue(t.substr(t.find('=') + 1))) malformed_ = true;
                break;
            }
            case Kind::Other: {
                std::string_view t = Trim(line.raw);
                if (!t.empty() && t.front() != ';' && t.front() != '#') malformed_ = true;
                break;
            }
        }
        if (!ValidUtf8(line.raw)) malformed_ = true;
    }
}

IniFile::IniFile(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) {
        bom_ = true;
        text.remove_prefix(kBom.size());
    }
    openEnded_ = !text.empty() && text.back() != '\n';
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        Line line;
        line.raw = std::string(text.substr(0, lf));
        lines_.push_back(std::move(line));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    Classify();
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (it->kind != Kind::Entry || !it->readable || it->section != section || it->name != key)
            continue;
        const std::string_view t = Trim(it->raw);
        return UnescapeValue(t.substr(t.find('=') + 1));
    }
    return std::nullopt;
}

std::size_t IniFile::InsertPoint(std::string_view section) const {
    // After the last entry of the section's last readable header.
    std::size_t header = lines_.size();
    for (std::size_t i = lines_.size(); i-- > 0;)
        if (lines_[i].kind == Kind::Header && lines_[i].name == section) {
            header = i;
            break;
        }
    if (header == lines_.size()) return header;
    std::size_t at = header + 1;
    for (std::size_t i = header + 1; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Header || lines_[i].kind == Kind::BrokenHeader) break;
        if (!Trim(lines_[i].raw).empty()) at = i + 1;
    }
    return at;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string escaped = EscapeValue(value);
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (it->kind != Kind::Entry || !it->readable || it->section != section || it->name != key)
            continue;
        // The key as the user spelled it, the line ending as the file has it.
        const bool cr = !it->raw.empty() && it->raw.back() == '\r';
        it->raw = it->raw.substr(0, it->raw.find('=') + 1) + escaped + (cr ? "\r" : "");
        Classify();
        return;
    }
    Line entry;
    entry.raw = EscapeName(key) + "=" + escaped;
    const bool hasSection = std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.kind == Kind::Header && l.name == section;
    });
    if (hasSection) {
        const std::size_t at = InsertPoint(section);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    } else {
        if (!lines_.empty() && !Trim(lines_.back().raw).empty()) lines_.push_back(Line{});
        Line header;
        header.raw = "[" + EscapeName(section) + "]";
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(entry));
    }
    Classify();
}

void IniFile::Remove(std::string_view section, std::string_view key) {
    std::erase_if(lines_, [&](const Line& l) {
        return l.kind == Kind::Entry && l.readable && l.section == section && l.name == key;
    });
    Classify();
}

std::string IniFile::Text() const {
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    for (const auto& line : lines_) {
        out += line.raw;
        out += '\n';
    }
    if (openEnded_ && !lines_.empty()) out.pop_back();
    return out;
}

bool RemoveStaleLockFile(const std::string& lockPath) {
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                 ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The owner locks the file before it writes its process id into it: an empty one may be
    // a lock being taken this moment, unless it has been empty for long.
    if (stale && st.st_size == 0) stale = std::time(nullptr) - st.st_mtime > 30;
    struct stat now {};
    // Removed while we hold its lock, and only if the name still is this file.
    if (stale && ::stat(lockPath.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
        now.st_ino == st.st_ino)
        stale = ::unlink(lockPath.c_str()) == 0;
    else
        stale = false;
    ::close(fd);
    return stale;
}

}  // namespace quillory
