// Files dropped on a window open as 開く opens them.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quillory {

// Makes `window` (and every child that takes no drops itself) accept files from other programs;
// `open` gets the local path of each dropped file, in the order given.
void AcceptFileDrops(QWidget* window, std::function<void(const QString&)> open);

}  // namespace quillory
