// The settings file's text, line by line: read tolerantly and edited in place.
//
// The format is the INI form the settings have always been written in (Qt's): "[Section]"
// headers and "key=value" lines, section and key names with %XX / %UXXXX escapes, values
// plain or in double quotes with backslash escapes, ';' starting a comment outside quotes, and
// unquoted commas separating a list (read back joined with ','). Every line stands on its own:
// a line that cannot be read (a broken header, a line without '=', an unterminated quote) is
// kept as it is and costs only its own entry; the entries under a broken header are kept but
// not read, since the section they were meant for is unknown. Writing an entry changes or adds
// its one line and leaves every other line, comments and malformed ones included, untouched:
// a UTF-8 byte order mark before the first line is skipped and kept, and a file whose last line
// has no line end still ends without one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class IniFile {
  public:
    IniFile() = default;
    explicit IniFile(std::string_view text);

    // The value of the last readable `key` in `section`; nullopt when there is none or its
    // value cannot be read.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);
    void Remove(std::string_view section, std::string_view key);

    std::string Text() const;
    // Some line could not be read: the file was written by hand or damaged.
    bool Malformed() const { return malformed_; }

    // The forms the file uses, exposed for the tests.
    static std::string EscapeName(std::string_view name);
    static std::string EscapeValue(std::string_view value);
    static std::optional<std::string> UnescapeValue(std::string_view raw);

  private:
    enum class Kind { Other, Header, BrokenHeader, Entry };
    struct Line {
        std::string raw;  // as in the file, without its LF (a CR before it stays)
        Kind kind = Kind::Other;
        std::string name;     // section (Header) or key (Entry), unescaped
        std::string section;  // the readable section an Entry is in; empty after a broken one
        bool readable = false;
    };
    static Line Parse(std::string_view raw, const std::string& section, bool inReadable);
    void Classify();
    std::size_t InsertPoint(std::string_view section) const;

    std::vector<Line> lines_;
    bool malformed_ = false;
    bool bom_ = false;        // the text began with a UTF-8 byte order mark
    bool openEnded_ = false;  // its last line had no line end
};

// Removes the lock file another copy of the program (QLockFile) left at `lockPath` when it was
// killed: only the caller's own, and only when no living process holds its lock. True when it
// was removed.
bool RemoveStaleLockFile(const std::string& lockPath);

}  // namespace quillory
