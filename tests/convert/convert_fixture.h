// Helpers for the conversion tests: a document made from given lines, and hex dumps so that
// failures show the bytes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/doc.h"

namespace quillory::testing {

using Lines = std::vector<std::string>;

inline LineList MakeList(const Lines& lines) {
    LineList list;
    for (const auto& l : lines) list.push_back(l);
    return list;
}

struct DocFixture {
    CMemoryProfile profile;
    CQuilloryDoc doc{profile};
    explicit DocFixture(const Lines& lines) { doc.SetLines(MakeList(lines)); }
    Lines lines() const { return doc.m_lines.ToStrings(); }
};

inline std::string Hex(const std::string& s) {
    std::string h;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        h += buf;
    }
    return h;
}

inline std::string Hex(const Lines& lines) {
    std::string h;
    for (const auto& l : lines) h += "[" + Hex(l) + "]";
    return h;
}

// Runs a line converter of the form f(in, out) on one string.
template <class F>
std::string Convert(F&& f, const std::string& in) {
    std::string out;
    f(in, out);
    return out;
}

}  // namespace quillory::testing
