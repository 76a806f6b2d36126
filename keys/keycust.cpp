/*
 * Keeps the key bindings in memory and converts them to and from a binary archive with
 * little-endian numbers. Load reads the whole file, ParseRecords builds a separate vector, and
 * only a complete parse replaces bindings_; Save goes the other way through Serialize. Serialize
 * and ParseRecords must agree on tags, field order and class numbering. The constructor builds the
 * table of assignable keys as parallel code and name vectors, which KeyName searches. Load and
 * Save both work on path_, which StorePath writes to the settings store.
 */
#include "keys/keycust.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "text/line_list.h"
#include "text/textfile.h"

namespace quillory {

namespace {

// Tags of the object archive the file is written in.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
constexpr std::uint16_t kSchema = 1;
constexpr std::string_view kClassName = "CKeycust";
constexpr std::size_t kMaxClassName = 64;

// Sources hand out exactly the bytes asked for, or fail without reading further.
class MemorySource {
  public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    bool Read(unsigned char* dst, std::size_t n) {
        // Compares with the bytes left instead of adding n to pos_, which could overflow. pos_
        // never passes the size, so the subtraction cannot wrap.
        if (n > bytes_.size() - pos_) return false;
        for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<unsigned char>(bytes_[pos_ + i]);
        pos_ += n;
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

template <class Source>
bool ReadU16(Source& src, std::uint16_t& v) {
    unsigned char b[2];
    if (!src.Read(b, 2)) return false;
    v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
}

template <class Source>
bool ReadU32(Source& src, std::uint32_t& v) {
    unsigned char b[4];
    if (!src.Read(b, 4)) return false;
    v = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
}

// Reads the count and the records. Classes and objects are numbered from 1 in the order they
// appear; only a class may be referred to, since a reference to an object read before would
// put one record into the list twice and 0 would put in an empty entry.
template <class Source>
bool ParseRecords(Source& src, std::vector<KeyBinding>& out) {
    std::uint16_t count16 = 0;
    if (!ReadU16(src, count16)) return false;
    std::uint32_t count = count16;
    // 0xFFFF is not a count but the sign that a 32-bit count follows.
    if (count16 == 0xFFFF && !ReadU32(src, count)) return false;

    std::vector<bool> isClass{false};  // number 0 stands for no object
    std::vector<KeyBinding> result;
    // The count only bounds the loop and reserves no memory. A file that claims more records than
    // it holds fails at the first missing tag.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t tag = 0;
        if (!ReadU16(src, tag)) return false;
        // Must come before the kClassTag test: 0xFFFF has that bit too and would pass for a
        // reference to class 0x7FFF.
        if (tag == kNewClassTag) {
            std::uint16_t schema = 0, len = 0;
            if (!ReadU16(src, schema) || !ReadU16(src, len)) return false;
            // Keeps the read below within name, whatever length the file gives.
            if (len >= kMaxClassName) return false;
            unsigned char name[kMaxClassName];
            if (!src.Read(name, len)) return false;
            if (std::string_view(reinterpret_cast<const char*>(name), len) != kClassName)
                return false;
            if (schema != kSchema) return false;
            isClass.push_back(true);
        } else {
            std::uint32_t ref = 0;
            if (tag == kBigObjectTag) {
                std::uint32_t big = 0;
                if (!ReadU32(src, big)) return false;
                if (!(big & kBigClassTag)) return false;
                ref = big & ~kBigClassTag;
            } else if (tag & kClassTag) {
                ref = tag & ~kClassTag;
            } else {
                return false;  // the null object or an object read before
            }
            // The range check must precede the lookup, as ref comes from the file. After one
            // record isClass is {false, true, false}: tag 0x8001 finds class 1, while 0x8002 names
            // the record itself and is refused.
            if (ref == 0 || ref >= isClass.size() || !isClass[ref]) return false;
        }
        std::uint16_t v[5];
        for (auto& x : v)
            if (!ReadU16(src, x)) return false;
        // Key, alt, shift, ctrl, command: the order Serialize writes and the constructor takes.
        // KeyBinding declares ctrl before shift, so going by its members would swap the two.
        result.emplace_back(v[0], v[1], v[2], v[3], v[4]);
        // Each record takes a number as well, which keeps the numbers of any later classes right.
        isClass.push_back(false);
    }
    out = std::move(result);
    return true;
}

// Writes the low byte first and drops everything above 16 bits, so a binding's field comes back
// from the file unchanged only up to 0xFFFF.
void PutU16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

}  // namespace

KeyBindingList::KeyBindingList(SettingsStore* profile) : profile_(profile) {
    for (int i = 1; i <= 12; ++i) {
        keyCodes_.push_back(111 + i);
        keyNames_.push_back("F" + std::to_string(i));
    }
    // The virtual-key codes of the letters equal their ASCII codes, 65 to 90.
    for (char c = 'A'; c <= 'Z'; ++c) {
        keyCodes_.push_back(static_cast<std::uint32_t>(c));
        keyNames_.push_back(std::string(1, c));
    }
    static const struct {
        const char* name;
        std::uint32_t code;
    } kNamed[] = {{"Insert", 45}, {"Delete", 46},   {"BackSpace", 8}, {"Enter", 13}, {"Space", 32},
                  {"PageUp", 33}, {"PageDown", 34}, {"End", 35},      {"Home", 36},  {"*", 106},
                  {"+", 107},     {"-", 109},       {"/", 111}};
    for (const auto& k : kNamed) {
        keyCodes_.push_back(k.code);
        keyNames_.push_back(k.name);
    }
    // These are the keypad digits: 7 is code 103. The main keyboard's digits, 48 to 57, are not in
    // the table, so KeyName gives an empty name for them.
    for (int d = 0; d <= 9; ++d) {
        keyCodes_.push_back(96 + d);
        keyNames_.push_back(std::to_string(d));
    }
}

// Save and a failed Load can change path_ without storing it; this writes it if a profile is still
// set.
KeyBindingList::~KeyBindingList() {
    StorePath();
}

void KeyBindingList::StorePath() {
    if (profile_) profile_->WriteString(kKeycustSection, kKeycustEntry, path_);
}

bool KeyBindingList::Load(const std::optional<std::string>& path) {
    if (path) path_ = *path;
    // Through the text layer: a FIFO or a device named here is refused, never waited for.
    std::string bytes;
    if (!ReadFileBytes(path_, bytes).ok()) return false;
    MemorySource src(bytes);
    std::vector<KeyBinding> loaded;
    if (!ParseRecords(src, loaded)) return false;
    bindings_ = std::move(loaded);
    StorePath();
    return true;
}

bool KeyBindingList::Save(const std::optional<std::string>& path) {
    if (path) path_ = *path;
    // The whole file as one "line" without terminator goes through the safe save.
    LineList bytes;
    bytes.push_back(Serialize(bindings_));
    return SaveTextFile(path_, bytes, "", FileAccess::Interactive).ok();
}

std::string KeyBindingList::Serialize(const std::vector<KeyBinding>& bindings) {
    std::string s;
    // Below 0xFFFF records, n of them take 14 + 12n bytes: 2 for the count, 12 for each tag with
    // its five fields, and 12 more for the class description in the first. An empty list takes 2
    // bytes.
    s.reserve(16 + 12 * bindings.size());
    // A list of exactly 0xFFFF records needs the long form, because that value marks it. The low
    // half of the count goes first, as ReadU32 expects.
    if (bindings.size() < 0xFFFF) {
        PutU16(s, static_cast<std::uint32_t>(bindings.size()));
    } else {
        PutU16(s, 0xFFFF);
        const auto n = static_cast<std::uint32_t>(bindings.size());
        PutU16(s, n & 0xFFFF);
        PutU16(s, n >> 16);
    }
    bool first = true;
    for (const auto& b : bindings) {
        if (first) {
            PutU16(s, kNewClassTag);
            PutU16(s, kSchema);
            PutU16(s, static_cast<std::uint32_t>(kClassName.size()));
            s.append(kClassName);
            first = false;
        } else {
            // The class described with the first record has number 1, so each later record refers
            // to it with 0x8001.
            PutU16(s, kClassTag | 1);
        }
        PutU16(s, b.key());
        PutU16(s, b.alt());
        PutU16(s, b.shift());
        PutU16(s, b.ctrl());
        PutU16(s, b.command());
    }
    return s;
}

bool KeyBindingList::Parse(std::string_view bytes, std::vector<KeyBinding>& out) {
    MemorySource src(bytes);
    return ParseRecords(src, out);
}

// Returns 0 when nothing matches, so a binding whose command is 0 looks the same as no binding.
std::uint32_t KeyBindingList::FindCommand(std::uint32_t key, std::uint32_t alt, std::uint32_t shift,
                                          std::uint32_t ctrl) const {
    const int i = FindBinding(key, alt, shift, ctrl);
    return i < 0 ? 0 : bindings_[static_cast<size_t>(i)].command();
}

// The first match wins, so an earlier binding hides a later one for the same keys. Flags are
// compared as numbers: a stored 2 does not match a 1, though KeyText shows both as set.
int KeyBindingList::FindBinding(std::uint32_t key, std::uint32_t alt, std::uint32_t shift,
                                std::uint32_t ctrl) const {
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        const auto& b = bindings_[i];
        if (b.key() == key && b.alt() == alt && b.shift() == shift && b.ctrl() == ctrl)
            return static_cast<int>(i);
    }
    return -1;
}

int KeyBindingList::FindByCommand(std::uint32_t command) const {
    for (std::size_t i = 0; i < bindings_.size(); ++i)
        if (bindings_[i].command() == command) return static_cast<int>(i);
    return -1;
}

std::string KeyBindingList::KeyName(std::uint32_t key) const {
    for (std::size_t i = 0; i < keyCodes_.size(); ++i)
        if (keyCodes_[i] == key) return keyNames_[i];
    return {};
}

std::string KeyBindingList::KeyText(std::uint32_t key, std::uint32_t alt, std::uint32_t shift,
                                    std::uint32_t ctrl) const {
    std::string text;
    if (alt) text += "Alt+";
    if (shift) text += "Shift+";
    if (ctrl) text += "Ctrl+";
    return text + KeyName(key);
}

// Does not look for an existing binding of the same keys; a caller that wants to replace one has
// to find it first.
int KeyBindingList::Add(const KeyBinding& binding) {
    bindings_.push_back(binding);
    return GetSize() - 1;
}

void KeyBindingList::SetCommand(int index, std::uint32_t command) {
    bindings_.at(static_cast<size_t>(index)).SetCommand(command);
}

void KeyBindingList::RemoveAt(int index) {
    bindings_.at(static_cast<size_t>(index));  // throws for an index outside the list
    // Later bindings move down by one, so indexes past this one that a caller still holds are out
    // of date.
    bindings_.erase(bindings_.begin() + index);
}

std::string DefaultKeyFilePath(const std::string& folder) {
    std::string path = folder;
    // back() needs a non-empty string, hence the order of the tests. An empty folder gives
    // "/quillory.key".
    if (path.empty() || path.back() != '/') path += '/';
    return path + "quillory.key";
}

}  // namespace quillory
