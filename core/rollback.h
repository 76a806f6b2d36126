// An operation that runs out of memory part-way leaves the document as it was before it.
#pragma once

#include <new>
#include <stdexcept>

#include "core/doc.h"

namespace quillory {

// Runs `op` on `doc`; true when it finished. When memory ran out, the document is put back:
// the lines from the snapshot the operation took (moved back, so the way back needs no
// memory), or left alone when it took none (nothing changes the lines before the snapshot),
// and the range, the undo state and the modified flag as they were. An operation that took
// its snapshot has replaced the one before it, so no undo is left then.
template <class Op>
bool RunOrRollBack(Document& doc, Op&& op) {
    const std::uint64_t snapshots = doc.snapshots_;
    const TargetLines target = doc.Target();
    const int undo = doc.undoAvailable_;
    const bool modified = doc.IsModified();
    try {
        op();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (doc.snapshots_ != snapshots) {
        doc.lines_ = std::move(doc.undoLines_);
        doc.undoLines_ = LineList();
        doc.undoAvailable_ = 0;
    } else {
        doc.undoAvailable_ = undo;
    }
    doc.SetTarget(target);
    doc.SetModifiedFlag(modified);
    return false;
}

}  // namespace quillory
