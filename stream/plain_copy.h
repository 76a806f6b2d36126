// The stream's fast path when nothing changes: a regular file's text that reads and writes back
// as it is (most text) goes to the output without passing through this program's memory. Each
// window of the file is mapped read-only to check it and the kernel copies what was checked,
// while the next window is checked on a thread of its own. Another program cutting the file
// under the mapping raises SIGBUS; the check then fails as a read error instead of ending the
// program.
#pragma once

#include <string_view>

#include "stream/writer.h"

namespace quillory::stream {

struct PlainCopy {
    // The whole input was taken (or the copy failed): nothing is left for the blocks. Otherwise
    // the input's offset is at the start of the first line that needs the lines cut.
    bool taken = false;
    int readError = 0;
};

// Copies from `in`'s offset while its lines, each followed by `terminator`, give the same bytes
// back. Write errors are `out`'s. `threaded`: check on a second thread.
PlainCopy CopyPlainText(int in, Writer& out, std::string_view terminator, bool threaded);

}  // namespace quillory::stream
