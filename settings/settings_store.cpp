#include "settings/settings_store.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

namespace quillory {

namespace {

QString Key(const std::string& section, const std::string& key) {
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

}  // namespace

std::string CSettingsStore::DefaultFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
    return (base + "/Tallowmere/Quillory.conf").toStdString();
}

CSettingsStore::CSettingsStore() : CSettingsStore(DefaultFilePath()) {}

CSettingsStore::CSettingsStore(const std::string& filePath)
    : m_settings(
          std::make_unique<QSettings>(QString::fromStdString(filePath), QSettings::IniFormat)) {}

CSettingsStore::~CSettingsStore() = default;

std::string CSettingsStore::FileName() const {
    return m_settings->fileName().toStdString();
}

std::uint32_t CSettingsStore::GetProfileInt(const std::string& section, const std::string& key,
                                            std::uint32_t def) {
    if (m_settings->status() != QSettings::NoError) return def;
    QVariant v = m_settings->value(Key(section, key));
    if (!v.isValid()) return def;
    bool ok = false;
    // Stored values may be written signed (-1) or unsigned; both keep their 32 bits.
    qlonglong n = v.toString().trimmed().toLongLong(&ok, 0);
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return def;
    return static_cast<std::uint32_t>(n);
}

std::string CSettingsStore::GetProfileString(const std::string& section, const std::string& key,
                                             const std::string& def) {
    if (m_settings->status() != QSettings::NoError) return def;
    QVariant v = m_settings->value(Key(section, key));
    if (!v.isValid()) return def;
    // A value with commas reads back as a list; join it again.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(',').toStdString();
    return v.toString().toStdString();
}

bool CSettingsStore::WriteProfileInt(const std::string& section, const std::string& key,
                                     std::int32_t value) {
    m_settings->setValue(Key(section, key), static_cast<int>(value));
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

bool CSettingsStore::WriteProfileString(const std::string& section, const std::string& key,
                                        const std::optional<std::string>& text) {
    if (text)
        m_settings->setValue(Key(section, key), QString::fromStdString(*text));
    else
        m_settings->remove(Key(section, key));
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

}  // namespace quillory
