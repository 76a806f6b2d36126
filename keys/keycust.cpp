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
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    bool Read(unsigned char* dst, std::size_t n) {
        if (n > m_bytes.size() - m_pos) return false;
        for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<unsigned char>(m_bytes[m_pos + i]);
        m_pos += n;
        return true;
    }

  private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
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
bool ParseRecords(Source& src, std::vector<CKeycust>& out) {
    std::uint16_t count16 = 0;
    if (!ReadU16(src, count16)) return false;
    std::uint32_t count = count16;
    if (count16 == 0xFFFF && !ReadU32(src, count)) return false;

    std::vector<bool> isClass{false};  // number 0 stands for no object
    std::vector<CKeycust> result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t tag = 0;
        if (!ReadU16(src, tag)) return false;
        if (tag == kNewClassTag) {
            std::uint16_t schema = 0, len = 0;
            if (!ReadU16(src, schema) || !ReadU16(src, len)) return false;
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
            if (ref == 0 || ref >= isClass.size() || !isClass[ref]) return false;
        }
        std::uint16_t v[5];
        for (auto& x : v)
            if (!ReadU16(src, x)) return false;
        result.emplace_back(v[0], v[1], v[2], v[3], v[4]);
        isClass.push_back(false);
    }
    out = std::move(result);
    return true;
}

void PutU16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

}  // namespace

CKeycustList::CKeycustList(CProfile* profile) : m_profile(profile) {
    for (int i = 1; i <= 12; ++i) {
        m_keyCodes.push_back(111 + i);
        m_keyNames.push_back("F" + std::to_string(i));
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        m_keyCodes.push_back(static_cast<std::uint32_t>(c));
        m_keyNames.push_back(std::string(1, c));
    }
    static const struct {
        const char* name;
        std::uint32_t code;
    } kNamed[] = {{"Insert", 45}, {"Delete", 46},   {"BackSpace", 8}, {"Enter", 13}, {"Space", 32},
                  {"PageUp", 33}, {"PageDown", 34}, {"End", 35},      {"Home", 36},  {"*", 106},
                  {"+", 107},     {"-", 109},       {"/", 111}};
    for (const auto& k : kNamed) {
        m_keyCodes.push_back(k.code);
        m_keyNames.push_back(k.name);
    }
    for (int d = 0; d <= 9; ++d) {
        m_keyCodes.push_back(96 + d);
        m_keyNames.push_back(std::to_string(d));
    }
}

CKeycustList::~CKeycustList() {
    StorePath();
}

void CKeycustList::StorePath() {
    if (m_profile) m_profile->WriteProfileString(kKeycustSection, kKeycustEntry, m_strPath);
}

bool CKeycustList::Load(const std::optional<std::string>& path) {
    if (path) m_strPath = *path;
    // Through the text layer: a FIFO or a device named here is refused, never waited for.
    std::string bytes;
    if (!ReadFileBytes(m_strPath, bytes).ok()) return false;
    MemorySource src(bytes);
    std::vector<CKeycust> loaded;
    if (!ParseRecords(src, loaded)) return false;
    m_bindings = std::move(loaded);
    StorePath();
    return true;
}

bool CKeycustList::Save(const std::optional<std::string>& path) {
    if (path) m_strPath = *path;
    // The whole file as one "line" without terminator goes through the safe save.
    LineList bytes;
    bytes.push_back(Serialize(m_bindings));
    return SaveTextFile(m_strPath, bytes, "", FileAccess::Interactive).ok();
}

std::string CKeycustList::Serialize(const std::vector<CKeycust>& bindings) {
    std::string s;
    s.reserve(16 + 12 * bindings.size());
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
            PutU16(s, kClassTag | 1);
        }
        PutU16(s, b.m_nKey);
        PutU16(s, b.m_bAlt);
        PutU16(s, b.m_bShift);
        PutU16(s, b.m_bCtrl);
        PutU16(s, b.m_nCommand);
    }
    return s;
}

bool CKeycustList::Parse(std::string_view bytes, std::vector<CKeycust>& out) {
    MemorySource src(bytes);
    return ParseRecords(src, out);
}

std::uint32_t CKeycustList::FindCommand(std::uint32_t key, std::uint32_t alt, std::uint32_t shift,
                                        std::uint32_t ctrl) const {
    const int i = FindBinding(key, alt, shift, ctrl);
    return i < 0 ? 0 : m_bindings[static_cast<size_t>(i)].m_nCommand;
}

int CKeycustList::FindBinding(std::uint32_t key, std::uint32_t alt, std::uint32_t shift,
                              std::uint32_t ctrl) const {
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        const auto& b = m_bindings[i];
        if (b.m_nKey == key && b.m_bAlt == alt && b.m_bShift == shift && b.m_bCtrl == ctrl)
            return static_cast<int>(i);
    }
    return -1;
}

int CKeycustList::FindByCommand(std::uint32_t command) const {
    for (std::size_t i = 0; i < m_bindings.size(); ++i)
        if (m_bindings[i].m_nCommand == command) return static_cast<int>(i);
    return -1;
}

std::string CKeycustList::KeyName(std::uint32_t key) const {
    for (std::size_t i = 0; i < m_keyCodes.size(); ++i)
        if (m_keyCodes[i] == key) return m_keyNames[i];
    return {};
}

std::string CKeycustList::KeyText(std::uint32_t key, std::uint32_t alt, std::uint32_t shift,
                                  std::uint32_t ctrl) const {
    std::string text;
    if (alt) text += "Alt+";
    if (shift) text += "Shift+";
    if (ctrl) text += "Ctrl+";
    return text + KeyName(key);
}

int CKeycustList::Add(const CKeycust& binding) {
    m_bindings.push_back(binding);
    return GetSize() - 1;
}

void CKeycustList::SetCommand(int index, std::uint32_t command) {
    m_bindings.at(static_cast<size_t>(index)).m_nCommand = command;
}

void CKeycustList::RemoveAt(int index) {
    m_bindings.at(static_cast<size_t>(index));  // throws for an index outside the list
    m_bindings.erase(m_bindings.begin() + index);
}

std::string DefaultKeyFilePath(const std::string& folder) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    return path + "quillory.key";
}

}  // namespace quillory
