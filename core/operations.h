// The document's operations that the streaming batch runs do not share: the target-line
// commands, revert, the Unicode and guessed-code conversions and the mail body decoders. Each
// runs in the document's transaction (core/transaction.h) and returns what the front end
// reports.
#pragma once

#include "core/doc.h"
#include "core/outcome.h"

namespace quillory::ops {

// ---- target lines and undo ----
// Every line: the range from the first to the last, every line's interval, no search text.
Outcome SelectAllLines(Document& doc);
Outcome ToggleExclusive(Document& doc);
// Back to the snapshot of the last operation; nothing when there is none (an undo without a
// snapshot would empty the document).
Outcome Undo(Document& doc);

// ---- file ----
// Reads the file again as it was opened; the file's result, and what could not be converted
// when it was opened converted.
Outcome Revert(Document& doc);

// ---- code conversions ----
// The conversions that can meet characters without a form in the target report them, with
// the line and column of the first.
Outcome Utf8ToSjis(Document& doc);
Outcome SjisToUtf8(Document& doc);
// Each target line in the encoding it reads as alone (the whole document's guess when the
// line does not tell) to Shift-JIS.
Outcome AutoToSjis(Document& doc);
// Target lines split at the CR LF pairs they hold.
Outcome SplitAtCrLf(Document& doc);

// ---- mail bodies and headers (doc_mail.cpp) ----
// Encoded words to their text; a folded header whose fold lies between two encoded words is
// joined into one line. Malformed words are left and counted with what the charsets could
// not convert.
Outcome MimeDecode(Document& doc);
// Bodies to their bytes, split at the line breaks they hold; what is no such body is left
// and counted.
Outcome QpDecode(Document& doc);
Outcome Base64Decode(Document& doc);

}  // namespace quillory::ops
