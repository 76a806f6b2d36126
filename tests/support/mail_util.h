// Shift-JIS fixtures written in UTF-8, and Python run as an outside check.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/cp932.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

// The code page 932 bytes of UTF-8 text (every character of the fixtures has a form).
inline std::string S(const std::string& utf8) {
    return cp932::FromUtf8(utf8).bytes;
}

inline std::string U(const std::string& sjis) {
    return cp932::ToUtf8(sjis);
}

// Runs `script` with python3 on the file holding `input`; its standard output, or nullopt-like
// empty with `ok` false when it fails.
inline std::string RunPython(const std::string& script, const std::string& input, bool* ok) {
    TempDir dir;
    const std::string in = dir.File("in"), py = dir.File("check.py"), out = dir.File("out");
    WriteFile(in, input);
    WriteFile(py, script);
    const std::string cmd = "python3 '" + py + "' '" + in + "' > '" + out + "'";
    *ok = std::system(cmd.c_str()) == 0;
    return ReadFile(out);
}

inline std::string RunCommand(const std::string& command, const std::string& input, bool* ok) {
    TempDir dir;
    const std::string in = dir.File("in"), out = dir.File("out");
    WriteFile(in, input);
    const std::string cmd = command + " < '" + in + "' > '" + out + "'";
    *ok = std::system(cmd.c_str()) == 0;
    return ReadFile(out);
}

}  // namespace quillory::testing
