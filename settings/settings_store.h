// The persistent settings store: the per-user INI file
// $XDG_CONFIG_HOME/Tallowmere/Quillory.conf (by default under ~/.config).
//
// Every read looks at the file afresh (it is parsed again only when it changed on disk), so
// another running copy's changes show at once. Reading is tolerant: every well-formed entry is
// read whatever else the file holds, and an entry that cannot be read takes its default. A
// write re-reads the file under a lock, changes or adds the one line of its entry and leaves
// every other line as it was; before a file with unreadable lines is rewritten for the first
// time, a copy of it is kept beside it as Quillory.conf.bak. A file that is there but cannot
// be read (no permission, not a regular file) is never written over.
#pragma once

#include <string>

#include "core/profile.h"
#include "settings/ini_file.h"
#include "text/textfile.h"

namespace quillory {

class IniSettings : public SettingsStore {
  public:
    // The user's own file.
    IniSettings();
    // A file at an explicit path (tests point it at a temporary directory).
    explicit IniSettings(const std::string& filePath);
    ~IniSettings() override;

    std::uint32_t GetProfileInt(const std::string& section, const std::string& key,
                                std::uint32_t def) override;
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& def) override;
    bool WriteProfileInt(const std::string& section, const std::string& key,
                         std::int32_t value) override;
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::optional<std::string>& text) override;

    std::string FileName() const { return pathField_; }
    // The path the user's own file has (honours XDG_CONFIG_HOME); empty when neither it nor
    // HOME is set.
    static std::string DefaultFilePath();
    // Where a malformed file is copied before its first rewrite.
    std::string CopyFileName() const { return pathField_ + ".bak"; }

  private:
    void Refresh();
    template <class Change>
    bool Update(Change&& change);

    std::string pathField_;
    IniFile ini_;
    std::string bytes_;  // the file's bytes ini_ was read from
    FileStamp stamp_;    // the file they came from; invalid: none read yet
    bool readable_ = true;
};

}  // namespace quillory
