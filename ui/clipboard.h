// The clipboard's text as a new document takes it.
#pragma once

#include <string>

namespace quillory::ui {

struct ClipboardText {
    std::string bytes;  // code page 932, lines ending in CR LF
    int replaced = 0;   // characters without a Shift-JIS form, written as '?'
};

// Text from other programs ends its lines with LF alone here; they become CR LF.
ClipboardText ReadClipboardText();

}  // namespace quillory::ui
