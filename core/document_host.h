// What a document asks of the program that shows it: its recent-file list and the wait
// cursor. A document without a host (the batch tool, tests) does without both.
#pragma once

#include <string>

namespace quillory {

class DocumentHost {
  public:
    virtual ~DocumentHost() = default;
    // The document now has this file's name, and the file belongs on the recent-file list.
    virtual void AddToRecentFiles(const std::string& path) = 0;
    // An operation that may take a while begins (true) or ends (false).
    virtual void ShowWaitCursor(bool waiting) = 0;
};

}  // namespace quillory
