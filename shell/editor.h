// The external editor: the "System"/"Editor" setting, starting it on the active document's
// file, and the launch error messages.
#pragma once

#include <string>

#include "core/doc.h"
#include "core/settings_store.h"

namespace quillory::ui {
class CommandRegistry;
}

class QWidget;

namespace quillory {

// Launch result codes: above 31 means the program started.
inline constexpr int kLaunchStarted = 32;
inline constexpr int kLaunchNoAssociation = 31;
inline constexpr int kLaunchFileNotFound = 2;
inline constexpr int kLaunchPathNotFound = 3;
inline constexpr int kLaunchAccessDenied = 5;
inline constexpr int kLaunchOutOfMemory = 8;
inline constexpr int kLaunchBadFormat = 11;
inline constexpr int kLaunchUnknown = 22;

// The message for a launch result code from 0 to 22; null for any other code.
const char* LaunchErrorText(int code);

// The result code for a start that failed with `err`; for a missing file, whether a directory
// on the way is missing too decides between "file" and "path" not found.
int LaunchCodeForErrno(int err, const std::string& program);

// Starts `program` (a path, or a bare name found on the program search path) on its own, with
// `argument` as its single argument, or with none when it is empty. Never through a shell.
int LaunchProgram(const std::string& program, const std::string& argument);

// Shows the table's message for codes 0 to 22; nothing for others.
void ShowLaunchError(QWidget* owner, int code);

// 0 when started; 3 when it could not be, after a message naming the program and the reason
// (an empty setting included).
int RunEditor(QWidget* owner, const std::string& program, const std::string& argument);

// An editor that is installed: $VISUAL when it names a program on the search path, else the
// desktop's opener (xdg-open) when present, else the first desktop text editor found; empty
// when there is none. Never written to the settings.
std::string DefaultEditor();
// "System"/"Editor", read afresh.
std::string EditorSetting(SettingsStore& profile);

// 32792: the editor dialog; OK stores whatever the field holds.
void OnOptionsEditor(QWidget* parent, SettingsStore& profile);
// 32793: starts the editor on the active document's file; none, or a document made from the
// clipboard, starts it without a file. The document is not saved first.
void OnOptionsRunEditor(QWidget* owner, SettingsStore& profile, const Document* activeDoc);

// Adds 32792 and 32793 to `commands`; `profile` is the program's settings.
void RegisterEditorCommands(ui::CommandRegistry& commands, SettingsStore& profile);

}  // namespace quillory
