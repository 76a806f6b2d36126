// The lock keys' state for the status bar panes KANA, CAP, NUM and SCRL, as the display server
// has it: on X11 the XKB indicators; elsewhere the keyboard LEDs the system exposes.
#pragma once

#include <functional>

class QObject;

namespace quillory {

struct LockKeys {
    bool kana = false;
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

LockKeys ReadLockKeys();

// Calls `changed` (on the user-interface thread) whenever the display server reports that an
// indicator changed, whichever program has the keyboard, until `owner` goes away. False where
// the platform reports no such changes; the caller then refreshes on its own occasions.
bool WatchLockKeys(QObject* owner, std::function<void()> changed);

}  // namespace quillory
