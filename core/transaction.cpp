/*
 * Groups nested steps on a document by a depth counter kept in the document: the transaction that
 * finds it at zero saves the state and later finishes or rolls back, and the others just count.
 * Edits go straight to the document's own lines, and the destructor settles what Commit has not.
 */
#include "core/transaction.h"

#include <exception>
#include <utility>

#include "core/doc.h"

namespace quillory {

OperationTransaction::OperationTransaction(Document& doc)
    : doc_(doc), outer_(doc.transactionDepth_ == 0), exceptions_(std::uncaught_exceptions()) {
    if (!outer_) {
        ++doc_.transactionDepth_;
        return;
    }
    target_ = doc_.target_;
    undoAvailable_ = doc_.undoAvailable_;
    modified_ = doc_.IsModified();
    doc_.operationWait_.emplace(doc_);
    if (doc_.undoEnabled_) {
        try {
            // Copied aside first: when memory runs out here the document has not changed.
            LineList snapshot = doc_.lines_;
            TargetLines range = doc_.target_;
            doc_.undoLines_ = std::move(snapshot);
            doc_.savedTarget_ = std::move(range);
        } catch (...) {
            // The destructor does not run when the constructor throws, so the wait is ended here;
            // the depth is raised last for the same reason.
            doc_.operationWait_.reset();
            throw;
        }
        doc_.undoAvailable_ = true;
        snapshot_ = true;
    }
    ++doc_.transactionDepth_;
}

OperationTransaction::~OperationTransaction() {
    if (outer_ && !committed_) {
        // Opened with 1 exception already in flight and left normally, the count is still 1, so
        // the work is finished and not rolled back.
        if (std::uncaught_exceptions() > exceptions_) {
            RollBack();
        } else {
            try {
                Finish();
            } catch (...) {
                // Only the storage clean-up can fail here, and the lines are whole without it.
                doc_.SetModifiedFlag(true);
            }
        }
    }
    --doc_.transactionDepth_;
    if (outer_) doc_.operationWait_.reset();
}

LineList& OperationTransaction::lines() {
    return doc_.lines_;
}

const TargetLines& OperationTransaction::target() const {
    return doc_.target_;
}

void OperationTransaction::SetTarget(TargetLines target) {
    doc_.target_ = std::move(target);
}

Outcome OperationTransaction::Commit(Outcome outcome) {
    if (outer_ && !committed_) Finish();
    // Set after Finish: if that throws out of the scope, the destructor still finds the
    // transaction uncommitted and rolls back.
    committed_ = true;
    outcome_ = outcome;
    return outcome;
}

void OperationTransaction::Finish() {
    doc_.guessStale_ = true;
    // This can run out of memory, so the guess is marked stale before it.
    doc_.lines_.CompactIfWasteful();
    doc_.SetModifiedFlag(true);
}

void OperationTransaction::RollBack() noexcept {
    if (snapshot_) {
        // The snapshot replaced the one before it: no undo is left.
        doc_.lines_ = std::move(doc_.undoLines_);
        doc_.undoLines_ = LineList();
        doc_.undoAvailable_ = false;
    } else {
        doc_.undoAvailable_ = undoAvailable_;
    }
    doc_.target_ = std::move(target_);
    doc_.SetModifiedFlag(modified_);
}

}  // namespace quillory
