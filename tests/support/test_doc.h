// A document over given lines, on settings held in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc.h"
#include "core/profile.h"
#include "core/transaction.h"

namespace quillory::testing {

using Lines = std::vector<std::string>;

inline LineList MakeList(const Lines& lines) {
    LineList list;
    for (const auto& l : lines) list.push_back(l);
    return list;
}

// An edit as the user makes one: `text` in place of line `i`, one undo step, modified.
inline void EditLine(Document& doc, std::size_t i, std::string_view text) {
    OperationTransaction transaction(doc);
    transaction.lines().set(i, text);
    transaction.Commit();
}

struct TestDoc {
    explicit TestDoc(const Lines& lines) : doc(profile) { doc.SetLines(MakeList(lines)); }
    Lines lines() const { return doc.Lines().ToStrings(); }

    MemorySettings profile;
    Document doc;
};

}  // namespace quillory::testing
