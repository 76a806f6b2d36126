// Line ends kept as the input had them: by default the batch tool writes the terminator of the
// input's first line break; the stored "System"/"CrLf" only when the input has no line break or
// with --eol settings; --eol crlf|cr|lf as given.
#pragma once

#include <string>
#include <string_view>

#include "cli/batch_args.h"
#include "core/settings_store.h"
#include "text/line_list.h"

namespace quillory::cli {

enum class FirstBreak { None, CrLf, Lf };

// The first line break of text read by the text-mode rules: LF, or CR LF when a CR is before
// it (a lone CR is content). The first 0x1A ends the text, and with it the search.
FirstBreak FindFirstBreak(std::string_view bytes);

// The same for a file, read only as far as its first line break; None when it cannot be read.
FirstBreak FirstBreakOfFile(const std::string& path);

// For one document: the input's own terminator goes into the run's settings (`run`), where the
// --eol steps after it can still change it.
void UseInputLineEnd(SettingsStore& run, FirstBreak first);
// An --eol step: crlf, cr or lf as given; kEolSettings the value `stored` keeps.
void SetLineEnd(SettingsStore& run, SettingsStore& stored, int eol);

}  // namespace quillory::cli
