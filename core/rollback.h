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
bool RunOrRollBack(CQuilloryDoc& doc, Op&& op) {
    const std::uint64_t snapshots = doc.m_nSnapshots;
    const TargetLines target = doc.Target();
    const int undo = doc.m_bUndoAvailable;
    const bool modified = doc.IsModified();
    try {
        op();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (doc.m_nSnapshots != snapshots) {
        doc.m_lines = std::move(doc.m_undoLines);
        doc.m_undoLines = LineList();
        doc.m_bUndoAvailable = 0;
    } else {
        doc.m_bUndoAvailable = undo;
    }
    doc.SetTarget(target);
    doc.SetModifiedFlag(modified);
    return false;
}

}  // namespace quillory
