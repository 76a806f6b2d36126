// Settings given on the command line laid over the user's store for one run: reads see the
// given values first, writes stay in memory and never reach the user's file.
#pragma once

#include <string>

#include "core/profile.h"

namespace quillory::cli {

class OverlaySettings : public SettingsStore {
  public:
    explicit OverlaySettings(SettingsStore& base) : base_(base) {}

    std::uint32_t GetProfileInt(const std::string& section, const std::string& key,
                                std::uint32_t def) override {
        if (overlay_.HasInt(section, key)) return overlay_.GetProfileInt(section, key, def);
        return base_.GetProfileInt(section, key, def);
    }
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& def) override {
        if (overlay_.HasString(section, key)) return overlay_.GetProfileString(section, key, def);
        return base_.GetProfileString(section, key, def);
    }
    bool WriteProfileInt(const std::string& section, const std::string& key,
                         std::int32_t value) override {
        return overlay_.WriteProfileInt(section, key, value);
    }
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::optional<std::string>& text) override {
        // Removing an entry would have to hide the base's value as well; nothing here needs it.
        if (!text) return false;
        return overlay_.WriteProfileString(section, key, text);
    }

  private:
    SettingsStore& base_;
    MemorySettings overlay_;
};

}  // namespace quillory::cli
