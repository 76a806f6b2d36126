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

#include "settings/plain_settings.h"

namespace quillory {

// The window's store is the plain one (the batch tool's too); opening a file it also clears
// the lock file a killed copy left behind.
class IniSettings : public PlainSettings {
  public:
    // The user's own file.
    IniSettings();
    // A file at an explicit path (tests point it at a temporary directory).
    explicit IniSettings(const std::string& filePath);
};

}  // namespace quillory
