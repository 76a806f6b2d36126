#include "settings/settings_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QString>

namespace quillory {

std::string CSettingsStore::DefaultFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
    return (base + "/Tallowmere/Quillory.conf").toStdString();
}

CSettingsStore::CSettingsStore() : CSettingsStore(DefaultFilePath()) {}

CSettingsStore::CSettingsStore(const std::string& filePath) : m_path(filePath) {}

CSettingsStore::~CSettingsStore() = default;

void CSettingsStore::Refresh() {
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0 && errno == ENOENT) {
        m_ini = IniFile();
        m_bytes.clear();
        m_stamp = {};
        m_readable = true;
        return;
    }
    if (m_stamp.valid && !ChangedSince(m_path, m_stamp)) return;
    std::string bytes;
    FileResult r = ReadFileBytes(m_path, bytes);
    m_readable = r.ok();
    m_stamp = r.stamp;
    m_bytes = m_readable ? std::move(bytes) : std::string();
    m_ini = IniFile(m_bytes);
}

template <class Change>
bool CSettingsStore::Update(Change&& change) {
    const QString path = QString::fromStdString(m_path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The lock another copy of the program takes while it writes (QSettings' own name).
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.tryLock(2000);
    m_stamp = {};  // read afresh under the lock
    Refresh();
    if (!m_readable) return false;
    const bool malformed = m_ini.Malformed();
    change(m_ini);
    std::string text = m_ini.Text();
    if (text == m_bytes) return true;
    if (malformed && ::access(CopyFileName().c_str(), F_OK) != 0) {
        LineList copy;
        copy.push_back(m_bytes);
        if (!SaveTextFile(CopyFileName(), copy, "", FileAccess::Interactive).ok()) return false;
    }
    LineList whole;
    whole.push_back(text);
    FileResult r = SaveTextFile(m_path, whole, "", FileAccess::Interactive);
    if (!r.ok()) {
        m_stamp = {};
        return false;
    }
    m_bytes = std::move(text);
    m_stamp = r.stamp;
    return true;
}

std::uint32_t CSettingsStore::GetProfileInt(const std::string& section, const std::string& key,
                                            std::uint32_t def) {
    Refresh();
    std::optional<std::string> v = m_ini.Get(section, key);
    if (!v) return def;
    bool ok = false;
    // Stored values may be written signed (-1) or unsigned; both keep their 32 bits.
    qlonglong n = QString::fromStdString(*v).trimmed().toLongLong(&ok, 0);
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return def;
    return static_cast<std::uint32_t>(n);
}

std::string CSettingsStore::GetProfileString(const std::string& section, const std::string& key,
                                             const std::string& def) {
    Refresh();
    return m_ini.Get(section, key).value_or(def);
}

bool CSettingsStore::WriteProfileInt(const std::string& section, const std::string& key,
                                     std::int32_t value) {
    return Update([&](IniFile& ini) { ini.Set(section, key, std::to_string(value)); });
}

bool CSettingsStore::WriteProfileString(const std::string& section, const std::string& key,
                                        const std::optional<std::string>& text) {
    return Update([&](IniFile& ini) {
        if (text)
            ini.Set(section, key, *text);
        else
            ini.Remove(section, key);
    });
}

}  // namespace quillory
