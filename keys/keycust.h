// Key bindings: one record per key combination, the list the application owns, the table of
// keys that can be assigned, and the key-definition file the list is kept in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_store.h"

namespace quillory {

// A key (Windows virtual-key code) with its Alt, Ctrl and Shift flags, bound to a command.
class KeyBinding {
  public:
    KeyBinding() = default;
    KeyBinding(std::uint32_t key, std::uint32_t alt, std::uint32_t shift, std::uint32_t ctrl,
               std::uint32_t command)
        : key_(key), alt_(alt), ctrl_(ctrl), shift_(shift), command_(command) {}

    bool operator==(const KeyBinding&) const = default;

    std::uint32_t key() const { return key_; }
    std::uint32_t alt() const { return alt_; }
    std::uint32_t ctrl() const { return ctrl_; }
    std::uint32_t shift() const { return shift_; }
    std::uint32_t command() const { return command_; }
    void SetCommand(std::uint32_t command) { command_ = command; }

  private:
    std::uint32_t key_ = 0;
    std::uint32_t alt_ = 0;
    std::uint32_t ctrl_ = 0;
    std::uint32_t shift_ = 0;
    std::uint32_t command_ = 0;
};

// The settings entry that remembers the key-definition file between runs.
inline constexpr const char kKeycustSection[] = "System";
inline constexpr const char kKeycustEntry[] = "Keycust";

class KeyBindingList {
  public:
    // `profile` receives the file path after each successful load and when the list goes away;
    // it must outlive the list (or be replaced by SetProfile(nullptr) first).
    explicit KeyBindingList(SettingsStore* profile = nullptr);
    ~KeyBindingList();
    KeyBindingList(const KeyBindingList&) = delete;
    KeyBindingList& operator=(const KeyBindingList&) = delete;

    void SetProfile(SettingsStore* profile) { profile_ = profile; }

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
    std::string KeyText(const KeyBinding& binding) const {
        return KeyText(binding.key(), binding.alt(), binding.shift(), binding.ctrl());
    }

    // The bindings as an array.
    int GetSize() const { return static_cast<int>(bindings_.size()); }
    const KeyBinding& GetAt(int index) const { return bindings_.at(static_cast<size_t>(index)); }
    const std::vector<KeyBinding>& Bindings() const { return bindings_; }
    int Add(const KeyBinding& binding);
    void SetCommand(int index, std::uint32_t command);
    void RemoveAt(int index);
    void RemoveAll() { bindings_.clear(); }

    const std::string& GetPath() const { return path_; }
    // Writes the path to "System"/"Keycust" (also done by the destructor).
    void StorePath();

    // The keys that can be assigned, in the order the customization dialog lists them.
    int KeyCount() const { return static_cast<int>(keyCodes_.size()); }
    std::uint32_t KeyCodeAt(int index) const { return keyCodes_.at(static_cast<size_t>(index)); }
    const std::string& KeyNameAt(int index) const {
        return keyNames_.at(static_cast<size_t>(index));
    }

    // The key-definition file form of a list, and its reader. Parse fills `out` only on
    // success and never looks past the end of `bytes`; bytes after the last record are ignored.
    static std::string Serialize(const std::vector<KeyBinding>& bindings);
    static bool Parse(std::string_view bytes, std::vector<KeyBinding>& out);

  private:
    std::vector<KeyBinding> bindings_;
    std::string path_;
    std::vector<std::uint32_t> keyCodes_;
    std::vector<std::string> keyNames_;
    SettingsStore* profile_ = nullptr;
};

// The default key-definition file in `folder` (the settings folder): the folder, a "/" unless it
// already ends with one, and "quillory.key".
std::string DefaultKeyFilePath(const std::string& folder);

}  // namespace quillory
