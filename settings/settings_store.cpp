#include "settings/settings_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QString>

#include "settings/plain_settings.h"

namespace quillory {

std::string IniSettings::DefaultFilePath() {
    return PlainSettings::DefaultFilePath();  // one rule for the window and the batch tool
}

IniSettings::IniSettings() : IniSettings(DefaultFilePath()) {}

IniSettings::IniSettings(const std::string& filePath) : pathField_(filePath) {
    RemoveStaleLockFile(pathField_ + ".lock");  // left by a copy that was killed
}

IniSettings::~IniSettings() = default;

void IniSettings::Refresh() {
    struct stat st {};
    if (::stat(pathField_.c_str(), &st) != 0 && errno == ENOENT) {
        ini_ = IniFile();
        bytes_.clear();
        stamp_ = {};
        readable_ = true;
        return;
    }
    if (stamp_.valid && !ChangedSince(pathField_, stamp_)) return;
    std::string bytes;
    FileResult r = ReadFileBytes(pathField_, bytes);
    readable_ = r.ok();
    stamp_ = r.stamp;
    bytes_ = readable_ ? std::move(bytes) : std::string();
    ini_ = IniFile(bytes_);
}

template <class Change>
bool IniSettings::Update(Change&& change) {
    const QString path = QString::fromStdString(pathField_);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The lock another copy of the program takes while it writes (QSettings' own name).
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.tryLock(2000);
    stamp_ = {};  // read afresh under the lock
    Refresh();
    if (!readable_) return false;
    const bool malformed = ini_.Malformed();
    change(ini_);
    std::string text = ini_.Text();
    if (text == bytes_) return true;
    if (malformed && ::access(CopyFileName().c_str(), F_OK) != 0) {
        LineList copy;
        copy.push_back(bytes_);
        if (!SaveTextFile(CopyFileName(), copy, "", FileAccess::Interactive).ok()) return false;
    }
    LineList whole;
    whole.push_back(text);
    FileResult r = SaveTextFile(pathField_, whole, "", FileAccess::Interactive);
    if (!r.ok()) {
        stamp_ = {};
        return false;
    }
    bytes_ = std::move(text);
    stamp_ = r.stamp;
    return true;
}

std::uint32_t IniSettings::GetProfileInt(const std::string& section, const std::string& key,
                                         std::uint32_t def) {
    Refresh();
    std::optional<std::string> v = ini_.Get(section, key);
    if (!v) return def;
    bool ok = false;
    // Stored values may be written signed (-1) or unsigned; both keep their 32 bits.
    qlonglong n = QString::fromStdString(*v).trimmed().toLongLong(&ok, 0);
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return def;
    return static_cast<std::uint32_t>(n);
}

std::string IniSettings::GetProfileString(const std::string& section, const std::string& key,
                                          const std::string& def) {
    Refresh();
    return ini_.Get(section, key).value_or(def);
}

bool IniSettings::WriteProfileInt(const std::string& section, const std::string& key,
                                  std::int32_t value) {
    return Update([&](IniFile& ini) { ini.Set(section, key, std::to_string(value)); });
}

bool IniSettings::WriteProfileString(const std::string& section, const std::string& key,
                                     const std::optional<std::string>& text) {
    return Update([&](IniFile& ini) {
        if (text)
            ini.Set(section, key, *text);
        else
            ini.Remove(section, key);
    });
}

}  // namespace quillory
