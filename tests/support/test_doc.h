// A document over given lines, on settings held in memory.
#pragma once

#include <string>
#include <vector>

#include "core/doc.h"
#include "core/profile.h"

namespace quillory::testing {

using Lines = std::vector<std::string>;

inline LineList MakeList(const Lines& lines) {
    LineList list;
    for (const auto& l : lines) list.push_back(l);
    return list;
}

struct TestDoc {
    explicit TestDoc(const Lines& lines) : doc(profile) { doc.SetLines(MakeList(lines)); }
    Lines lines() const { return doc.lines_.ToStrings(); }

    MemorySettings profile;
    Document doc;
};

}  // namespace quillory::testing
