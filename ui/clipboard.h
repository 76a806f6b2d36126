// The clipboard's text as a new document takes it.
#pragma once

#include <string>

namespace quillory::codes {
class CodeTable;
}

namespace quillory::ui {

struct ClipboardText {
    std::string bytes;  // the document's lines, ending in CR LF
    bool full = false;  // the table ran out of codes: the text is not all there
};

// Text from other programs ends its lines with LF alone here; they become CR LF. What code
// page 932 lacks (an emoji, 𠮷) takes a code of `table`, the new document's.
ClipboardText ReadClipboardText(codes::CodeTable& table);

}  // namespace quillory::ui
