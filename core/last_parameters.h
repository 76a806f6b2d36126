// The values the parameter dialogs last took, so that each opens where the user left it. They
// belong to one document; the operations never read them.
#pragma once

#include <string>

#include "core/parameters.h"
#include "format/format.h"

namespace quillory {

// A text at a column: what embed and insert take, as the commands' parameters hold it.
using TextAt = core::TextAt;

struct LastParameters {
    int columns = 1;  // the number dialog's last value (it always opens at 0)
    TextAt embed;
    TextAt insert;
    format::SerialFormat serial;
};

}  // namespace quillory
