// The status bar's encoding pane: the document's guess, and for a text the guess gives up on
// as binary, what most of it still reads as ("ほぼEUC" for EUC text with a few stray bytes).
#pragma once

#include <QString>

#include <optional>

#include "convert/codec.h"

namespace quillory {
class Document;
}

namespace quillory::ui {

// The encoding most of the document's non-ASCII bytes read as, line by line, when it holds
// more than half of them; empty when none does or a line holds NUL (a binary file's mark).
// Looks at no more than a few thousand lines spread over the document.
std::optional<codes::Encoding> MostlyEncoding(const Document& doc);

// The pane's text for the document: for a file decoded on open its encoding, guessed
// ("UTF-8 (推定)") or named by the user ("UTF-8 (指定)"); else its guess, or "ほぼ" and the
// encoding it mostly is.
QString EncodingPaneText(Document& doc);

}  // namespace quillory::ui
