// The settings store in plain C++, so that the batch tool loads no Qt library; the window's
// IniSettings (settings_store.h) is the same store. Its lock file has the format of Qt's
// QLockFile, which older copies of the window take, so all of them can share one file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings_store.h"
#include "settings/ini_file.h"
#include "text/textfile.h"

namespace quillory {

class PlainSettings : public SettingsStore {
  public:
    // The user's own file.
    PlainSettings();
    // A file at an explicit path.
    explicit PlainSettings(const std::string& filePath);
    ~PlainSettings() override;

    std::uint32_t ReadUnsigned(const std::string& section, const std::string& key,
                               std::uint32_t def) override;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) override;
    bool WriteInt(const std::string& section, const std::string& key, std::int32_t value) override;
    bool WriteString(const std::string& section, const std::string& key,
                     const std::optional<std::string>& text) override;

    std::string FileName() const { return path_; }
    // $XDG_CONFIG_HOME/Tallowmere/Quillory.conf when that is an absolute path, else under
    // $HOME/.config; empty when neither is set.
    static std::string DefaultFilePath();
    std::string CopyFileName() const { return path_ + ".bak"; }

    // An integer entry as the window's store reads it: blanks around it ignored, an optional
    // sign, 0x for hexadecimal, 0b for binary, a leading 0 for octal; nullopt when that is not
    // all there is or the value is outside 64 bits.
    static std::optional<long long> ParseInt(const std::string& text);

  private:
    void Refresh();
    template <class Change>
    bool Update(Change&& change);

    std::string path_;
    IniFile ini_;
    std::string bytes_;  // the file's bytes ini_ was read from
    FileStamp stamp_;    // the file they came from; invalid: none read yet
    bool readable_ = true;
};

// The lock a writer of the settings file holds, in the window's format (pid, program name and
// host on three lines, in <file>.lock): another writer waits for it, a lock left by a process
// that is gone or older than 30 seconds is taken over.
class SettingsLock {
  public:
    SettingsLock(const std::string& lockPath, int waitMilliseconds);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    bool TryOnce();
    std::string path_;
    int fd_ = -1;
};

}  // namespace quillory
