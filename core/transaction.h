// One operation on a document, from its undo snapshot to its modified flag, as one unit: what
// runs inside either finishes whole or, when it throws (memory running out part-way), leaves
// the document as it stood.
#pragma once

#include "core/outcome.h"
#include "core/target_lines.h"
#include "text/line_list.h"

namespace quillory {

class Document;

// Opened on the stack around the body of an operation:
//
//     OperationTransaction t(doc);
//     ... t.lines() / t.SetTarget(...) ...
//     return t.Commit(outcome);
//
// The constructor shows the wait cursor and takes the undo snapshot (when the document keeps
// undo). Commit, or the end of the scope without an exception, ends the operation: storage no
// line uses is freed, the text's guess goes stale and the modified flag is set. Leaving the scope
// by an exception puts back the lines from the transaction's own snapshot (moved, so the way back
// needs no memory), the target, the undo state and the modified flag; the exception goes on.
// Without undo (the batch tool) there is no snapshot: the lines stay as the exception left them.
//
// A transaction opened while another is open on the same document joins it: it takes no
// snapshot and finishes nothing, so that an operation made of steps is still one undo step. Only
// the outermost one puts anything back: an exception the operation catches itself undoes none of
// the steps before it.
class OperationTransaction {
  public:
    explicit OperationTransaction(Document& doc);
    ~OperationTransaction();
    OperationTransaction(const OperationTransaction&) = delete;
    OperationTransaction& operator=(const OperationTransaction&) = delete;

    Document& document() { return doc_; }
    LineList& lines();
    const TargetLines& target() const;
    void SetTarget(TargetLines target);
    // Whether this is the transaction that took the snapshot and will finish the operation.
    bool outermost() const { return outer_; }

    // Ends the operation (for a joined one, only notes `outcome`) and returns `outcome`.
    Outcome Commit(Outcome outcome = {});
    // The outcome Commit was given, empty before.
    const Outcome& outcome() const { return outcome_; }

  private:
    void Finish();
    void RollBack() noexcept;

    Document& doc_;
    bool outer_;
    bool committed_ = false;
    bool snapshot_ = false;  // this transaction took the undo snapshot
    int exceptions_;         // in flight when it opened
    // As the document stood before, for the way back.
    TargetLines target_;
    bool undoAvailable_ = false;
    bool modified_ = false;
    Outcome outcome_;
};

}  // namespace quillory
