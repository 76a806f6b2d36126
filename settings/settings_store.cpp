#include "settings/settings_store.h"

namespace quillory {

IniSettings::IniSettings() : IniSettings(DefaultFilePath()) {}

IniSettings::IniSettings(const std::string& filePath) : PlainSettings(filePath) {
    RemoveStaleLockFile(filePath + ".lock");  // left by a copy that was killed
}

}  // namespace quillory
