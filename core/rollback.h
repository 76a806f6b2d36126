// An operation that runs out of memory part-way leaves the document as it was before it.
#pragma once

#include <new>
#include <stdexcept>

#include "core/doc.h"

namespace quillory {

// Runs `op` on `doc`; true when it finished. When memory ran out, the document is as it was:
// the operation's transaction has put back its lines and undo state (core/transaction.h), and
// the range and the modified flag go back here too, for what changed them before the
// transaction opened or without one.
template <class Op>
bool RunOrRollBack(Document& doc, Op&& op) {
    const TargetLines target = doc.Target();
    const bool modified = doc.IsModified();
    try {
        op();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    doc.SetTarget(target);
    doc.SetModifiedFlag(modified);
    return false;
}

}  // namespace quillory
