// Key bindings: one record per key combination, the list the application owns, the table of
// keys that can be assigned, and the key-definition file the list is kept in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"

namespace quillory {

// A key (Windows virtual-key code) with its Alt, Ctrl and Shift flags, bound to a command.
class CKeycust {
  public:
    CKeycust() = default;
    CKeycust(std::uint32_t key, std::uint32_t alt, std::uint32_t shift, std::uint32_t ctrl,
             std::uint32_t command)
        : m_nKey(key), m_bAlt(alt), m_bCtrl(ctrl), m_bShift(shift), m_nCommand(command) {}

    bool operator==(const CKeycust&) const = default;

    std::uint32_t m_nKey = 0;
    std::uint32_t m_bAlt = 0;
    std::uint32_t m_bCtrl = 0;
    std::uint32_t m_bShift = 0;
    std::uint32_t m_nCommand = 0;
};

// The settings entry that remembers the key-definition file between runs.
inline constexpr const char kKeycustSection[] = "System";
inline constexpr const char kKeycustEntry[] = "Keycust";

class CKeycustList {
  public:
    // `profile` receives the file path after each successful load and when the list goes away;
    // it must outlive the list (or be replaced by SetProfile(nullptr) first).
    explicit CKeycustList(CProfile* profile = nullptr);
    ~CKeycustList();
    CKeycustList(const CKeycustList&) = delete;
    CKeycustList& operator=(const CKeycustList&) = delete;

    void SetProfile(CProfile* profile) { m_profile = profile; }

    // A given path becomes the list's path whatever happens next. The bindings are replaced
    // only when the whole file is well formed; otherwise they stay as they were.
    bool Load(const std::optional<std::string>& path = std::nullopt);
    // Writes the list to its path (a given path becomes the list's path first). The old file
    // stays untouched unless the new one was written completely.
    bool Save(const std::optional<std::string>& path = std::nullopt);

    // Lookups in list order; every flag must be equal, so Ctrl does not match Ctrl+Shift.
    std::uint32_t FindCommand(std::uint32_t key, std::uint32_t alt, std::uint32_t shift,
                              std::uint32_t ctrl) const;
    int FindBinding(std::uint32_t key, std::uint32_t alt, std::uint32_t shift,
                    std::uint32_t ctrl) const;
    int FindByCommand(std::uint32_t command) const;

    // The name of a key-table code; empty for a code outside the table.
    std::string KeyName(std::uint32_t key) const;
    // "Alt+", "Shift+", "Ctrl+" (in that order, as set) and the key name.
    std::string KeyText(std::uint32_t key, std::uint32_t alt, std::uint32_t shift,
                        std::uint32_t ctrl) const;
    std::string KeyText(const CKeycust& binding) const {
        return KeyText(binding.m_nKey, binding.m_bAlt, binding.m_bShift, binding.m_bCtrl);
    }

    // The bindings as an array.
    int GetSize() const { return static_cast<int>(m_bindings.size()); }
    const CKeycust& GetAt(int index) const { return m_bindings.at(static_cast<size_t>(index)); }
    const std::vector<CKeycust>& Bindings() const { return m_bindings; }
    int Add(const CKeycust& binding);
    void SetCommand(int index, std::uint32_t command);
    void RemoveAt(int index);
    void RemoveAll() { m_bindings.clear(); }

    const std::string& GetPath() const { return m_strPath; }
    // Writes the path to "System"/"Keycust" (also done by the destructor).
    void StorePath();

    // The keys that can be assigned, in the order the customization dialog lists them.
    int KeyCount() const { return static_cast<int>(m_keyCodes.size()); }
    std::uint32_t KeyCodeAt(int index) const { return m_keyCodes.at(static_cast<size_t>(index)); }
    const std::string& KeyNameAt(int index) const {
        return m_keyNames.at(static_cast<size_t>(index));
    }

    // The key-definition file form of a list, and its reader. Parse fills `out` only on
    // success and never looks past the end of `bytes`; bytes after the last record are ignored.
    static std::string Serialize(const std::vector<CKeycust>& bindings);
    static bool Parse(std::string_view bytes, std::vector<CKeycust>& out);

  private:
    std::vector<CKeycust> m_bindings;
    std::string m_strPath;
    std::vector<std::uint32_t> m_keyCodes;
    std::vector<std::string> m_keyNames;
    CProfile* m_profile = nullptr;
};

// The default key-definition file in `folder` (the settings folder): the folder, a "/" unless it
// already ends with one, and "quillory.key".
std::string DefaultKeyFilePath(const std::string& folder);

}  // namespace quillory
