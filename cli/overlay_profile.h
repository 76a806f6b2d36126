// Settings given on the command line laid over the user's store for one run: reads see the
// given values first, writes stay in memory and never reach the user's file.
#pragma once

#include <string>

#include "core/settings_store.h"

namespace quillory::cli {

class OverlaySettings : public SettingsStore {
  public:
    explicit OverlaySettings(SettingsStore& base) : base_(base) {}

    std::uint32_t ReadUnsigned(const std::string& section, const std::string& key,
                               std::uint32_t def) override {
        if (overlay_.HasInt(section, key)) return overlay_.ReadUnsigned(section, key, def);
        return base_.ReadUnsigned(section, key, def);
    }
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) override {
        if (overlay_.HasString(section, key)) return overlay_.ReadString(section, key, def);
        return base_.ReadString(section, key, def);
    }
    bool WriteInt(const std::string& section, const std::string& key, std::int32_t value) override {
        return overlay_.WriteInt(section, key, value);
    }
    bool WriteString(const std::string& section, const std::string& key,
                     const std::optional<std::string>& text) override {
        // Removing an entry would have to hide the base's value as well; nothing here needs it.
        if (!text) return false;
        return overlay_.WriteString(section, key, text);
    }

  private:
    SettingsStore& base_;
    MemorySettings overlay_;
};

}  // namespace quillory::cli
