// The window's name for the command library: its identifiers and rows, as ui:: code and the
// parts that register commands have always spelled them.
#pragma once

#include "commands/command_table.h"

namespace quillory::ui {
using namespace ::quillory::commands;  // NOLINT(google-build-using-namespace)
}  // namespace quillory::ui
