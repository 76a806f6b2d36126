// The persistent settings store: the per-user INI file
// $XDG_CONFIG_HOME/Tallowmere/Quillory.conf (by default under ~/.config).
#pragma once

#include <memory>
#include <string>

#include "core/profile.h"

class QSettings;

namespace quillory {

class CSettingsStore : public CProfile {
  public:
    // The user's own file.
    CSettingsStore();
    // A file at an explicit path (tests point it at a temporary directory).
    explicit CSettingsStore(const std::string& filePath);
    ~CSettingsStore() override;

    std::uint32_t GetProfileInt(const std::string& section, const std::string& key,
                                std::uint32_t def) override;
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& def) override;
    bool WriteProfileInt(const std::string& section, const std::string& key,
                         std::int32_t value) override;
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::optional<std::string>& text) override;

    std::string FileName() const;
    // The path the user's own file has (honours XDG_CONFIG_HOME).
    static std::string DefaultFilePath();

  private:
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace quillory
