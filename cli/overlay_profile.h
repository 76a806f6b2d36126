// Settings given on the command line laid over the user's store for one run: reads see the
// given values first, writes stay in memory and never reach the user's file.
#pragma once

#include <string>

#include "core/profile.h"

namespace quillory::cli {

class COverlayProfile : public CProfile {
  public:
    explicit COverlayProfile(CProfile& base) : m_base(base) {}

    std::uint32_t GetProfileInt(const std::string& section, const std::string& key,
                                std::uint32_t def) override {
        if (m_overlay.HasInt(section, key)) return m_overlay.GetProfileInt(section, key, def);
        return m_base.GetProfileInt(section, key, def);
    }
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& def) override {
        if (m_overlay.HasString(section, key)) return m_overlay.GetProfileString(section, key, def);
        return m_base.GetProfileString(section, key, def);
    }
    bool WriteProfileInt(const std::string& section, const std::string& key,
                         std::int32_t value) override {
        return m_overlay.WriteProfileInt(section, key, value);
    }
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::optional<std::string>& text) override {
        // Removing an entry would have to hide the base's value as well; nothing here needs it.
        if (!text) return false;
        return m_overlay.WriteProfileString(section, key, text);
    }

  private:
    CProfile& m_base;
    CMemoryProfile m_overlay;
};

}  // namespace quillory::cli
