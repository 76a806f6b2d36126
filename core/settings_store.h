// The settings store as the document and the front ends see it: sections and keys with integer
// and string values (UTF-8), each read with a default. Readers fetch afresh at every use.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace quillory {

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    // The stored value, or `def` when the entry is missing or unreadable.
    virtual std::uint32_t ReadUnsigned(const std::string& section, const std::string& key,
                                       std::uint32_t def) = 0;
    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) = 0;
    virtual bool WriteInt(const std::string& section, const std::string& key,
                          std::int32_t value) = 0;
    // An absent text (nullopt) removes the entry.
    virtual bool WriteString(const std::string& section, const std::string& key,
                             const std::optional<std::string>& text) = 0;

    // Signed view of an integer entry, as most readers want it.
    std::int32_t ReadInt(const std::string& section, const std::string& key, std::int32_t def) {
        return static_cast<std::int32_t>(
            ReadUnsigned(section, key, static_cast<std::uint32_t>(def)));
    }
};

// A store that lives in memory only (tests, and the batch tool when asked not to read settings).
class MemorySettings : public SettingsStore {
  public:
    std::uint32_t ReadUnsigned(const std::string& section, const std::string& key,
                               std::uint32_t def) override {
        auto it = ints_.find({section, key});
        return it == ints_.end() ? def : it->second;
    }
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) override {
        auto it = strings_.find({section, key});
        return it == strings_.end() ? def : it->second;
    }
    bool WriteInt(const std::string& section, const std::string& key, std::int32_t value) override {
        ints_[{section, key}] = static_cast<std::uint32_t>(value);
        return true;
    }
    bool WriteString(const std::string& section, const std::string& key,
                     const std::optional<std::string>& text) override {
        if (text)
            strings_[{section, key}] = *text;
        else
            strings_.erase({section, key});
        return true;
    }
    bool HasInt(const std::string& section, const std::string& key) const {
        return ints_.count({section, key}) != 0;
    }
    bool HasString(const std::string& section, const std::string& key) const {
        return strings_.count({section, key}) != 0;
    }

  private:
    std::map<std::pair<std::string, std::string>, std::uint32_t> ints_;
    std::map<std::pair<std::string, std::string>, std::string> strings_;
};

}  // namespace quillory
