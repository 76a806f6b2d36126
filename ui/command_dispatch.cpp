/*
 * Carries out menu and key commands on a document and tells the menus how each one stands. An id
 * is looked up in the command table, and the kind of its entry picks the path: ask first, gather
 * parameters in a dialog, run at once, or show a count. Operations that edit go through one
 * wrapper that rolls back when memory runs out, and their callers repaint only when it reports
 * success. The menu queries read the same table entries, so routing and enabling follow one
 * source.
 */
#include "ui/command_dispatch.h"

#include <QString>
#include <QWidget>
#include <memory>

#include "core/doc.h"
#include "core/rollback.h"
#include "res/strings.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/file_messages.h"

namespace quillory::ui {

namespace {

// Dialogs hang on the top-level window that holds the view, not on the view itself; a null parent
// gives a dialog without an owner.
QWidget* DialogParent(QWidget* parent) {
    return parent ? parent->window() : nullptr;
}

// "System"/"Verify" is read afresh each time, so the settings dialog applies at once.
bool Confirm(Document& doc, const Command& c, QWidget* parent) {
    if (doc.Profile().ReadInt("System", "Verify", 1) == 0) return true;
    // Only OK counts as consent; any other way of closing the box leaves the command undone.
    return ShowMessage(parent, QString::fromUtf8(c.confirm), MessageKind::Question) == kIdOk;
}

void Repaint(Document& doc) {
    doc.UpdateAllViews(nullptr);
}

// Runs the operation. When memory runs out part-way the document is put back as it stood
// and the user is told; false then.
bool Run(Document& doc, const Command& c, const Parameters& parameters, QWidget* parent,
         Outcome& outcome) {
    // The lambda fills the caller's `outcome`, so callers read it only after true. On false the
    // user has already been told, and they just return.
    if (RunOrRollBack(doc, [&] { outcome = commands::Run(c, doc, parameters); })) return true;
    ShowMessage(parent, QString::fromUtf8(res::kMsgOutOfMemory), MessageKind::Exclamation);
    return false;
}

void RunConfirmed(Document& doc, const Command& c, QWidget* parent) {
    if (!Confirm(doc, c, parent)) return;
    Outcome outcome;
    if (!Run(doc, c, Parameters{}, parent, outcome)) return;
    if (!outcome.ok()) {
        // Only revert fails: its file could not be read, and nothing changed.
        ShowMessage(parent, ReadFailureText(outcome.file), MessageKind::Exclamation);
        return;
    }
    // Unconvertible characters are not a failure: the operation stands, so the views are updated
    // first and the notice follows.
    Repaint(doc);
    if (outcome.unconvertible.count != 0)
        ShowMessage(parent, UnconvertibleText(outcome.unconvertible), MessageKind::Exclamation);
}

void RunCountingReplace(Document& doc, const Command& c, QWidget* parent,
                        const Parameters& parameters) {
    Outcome outcome;
    if (!Run(doc, c, parameters, parent, outcome)) return;
    const long long count = outcome.count;
    if (count > 0) {
        // The count goes in as text in place of "%d", so a long long needs no matching format: 12
        // replacements put "12" there. The views are repainted once the message is closed.
        ShowMessage(parent, QString::fromUtf8(kMsgReplaced).replace("%d", QString::number(count)),
                    MessageKind::Exclamation);
        Repaint(doc);
    } else {
        ShowMessage(parent, QString::fromUtf8(kMsgNotFound), MessageKind::Exclamation);
    }
}

void RunTargetLinesDialog(Document& doc, QWidget* parent) {
    TargetLinesDialog dlg(DialogParent(parent));
    dlg.SetCodeTable(&doc.Codes());
    const TargetLines& t = doc.Target();
    dlg.startLine_ = t.start();
    dlg.endLine_ = t.end();
    dlg.search_ = t.search();
    dlg.interval_ = t.interval();
    dlg.lineCount_ = static_cast<int>(doc.GetLineCount());
    // Sets the target directly, without the rollback wrapper. The dialog has no field for the
    // exclusive flag, so it is carried over from the old target; otherwise OK would lose it.
    if (RunDialog(dlg) == QDialog::Accepted)
        doc.SetTarget(
            TargetLines(dlg.startLine_, dlg.endLine_, dlg.search_, dlg.interval_, t.exclusive()));
    // Repaints after Cancel too.
    Repaint(doc);
}

// What the dialog of `c` opens on: the document's last values where it keeps them (the number
// dialog keeps its value but opens at 0; the others open empty).
Parameters LastFor(const Document& doc, const Command& c) {
    switch (c.dialog) {
        case DialogKind::EmbedString:
            return doc.Last().embed;
        case DialogKind::InsertString:
            return doc.Last().insert;
        case DialogKind::SerialNumber:
            return doc.Last().serial;
        default:
            return {};
    }
}

// The dialog kind must agree with the alternative held in `p`: std::get throws
// std::bad_variant_access on a mismatch. A new kind that should reopen on its old values needs a
// case both here and in LastFor.
void KeepLast(Document& doc, const Command& c, const Parameters& p) {
    switch (c.dialog) {
        case DialogKind::EmbedString:
            doc.Last().embed = std::get<TextAt>(p);
            break;
        case DialogKind::InsertString:
            doc.Last().insert = std::get<TextAt>(p);
            break;
        case DialogKind::SerialNumber:
            doc.Last().serial = std::get<format::SerialFormat>(p);
            break;
        case DialogKind::InputNumber:
            doc.Last().columns = std::get<Columns>(p).count;
            break;
        default:
            break;
    }
}

void RunParameter(Document& doc, const Command& c, QWidget* parent) {
    // Target lines are set through a dialog of their own and run no operation, so they leave
    // before a ParameterDialog is made.
    if (c.dialog == DialogKind::TargetLines) return RunTargetLinesDialog(doc, parent);
    const std::unique_ptr<ParameterDialog> dlg =
        MakeParameterDialog(c.dialog, DialogParent(parent), QString::fromUtf8(c.dialogPrompt));
    if (!dlg) return;
    dlg->SetCodeTable(&doc.Codes());
    dlg->Set(LastFor(doc, c));
    if (RunDialog(*dlg) != QDialog::Accepted) return;
    const Parameters args = dlg->Get();
    // Kept before the operation starts, so the rollback point already includes these values and a
    // run that fails for memory still leaves them for the next opening. Cancel returns earlier and
    // keeps the old ones.
    KeepLast(doc, c, args);
    if (c.kind == CommandKind::CountingReplace) return RunCountingReplace(doc, c, parent, args);
    if (Outcome outcome; Run(doc, c, args, parent, outcome)) Repaint(doc);
}

}  // namespace

// True means the command was dealt with here, even if the user cancelled or the operation failed;
// false leaves the id to the caller.
bool HandleViewCommand(Document& doc, std::uint16_t id, QWidget* parent) {
    const Command* c = FindCommand(id);
    if (!c || c->route != Route::View) return false;
    switch (c->kind) {
        case CommandKind::Confirmed:
            RunConfirmed(doc, *c, parent);
            return true;
        case CommandKind::Parameter:
        case CommandKind::CountingReplace:
            RunParameter(doc, *c, parent);
            return true;
        case CommandKind::Immediate:
            // Keys reach commands whatever their menu state; an undo without a snapshot would
            // empty the document.
            if (id == ID_EDIT_UNDO && !doc.UndoAvailable()) return true;
            if (Outcome outcome; Run(doc, *c, Parameters{}, parent, outcome)) Repaint(doc);
            return true;
        case CommandKind::CharCount: {
            CharCountDialog dlg(DialogParent(parent));
            // Counting calls the operation directly, with no rollback and no repaint, and has its
            // result before the dialog opens.
            dlg.count_ = static_cast<int>(commands::Run(*c, doc, Parameters{}).count);
            RunDialog(dlg);
            return true;
        }
        case CommandKind::Hooked:
        case CommandKind::Own:
            return false;
    }
    return false;
}

bool IsViewCommand(std::uint16_t id) {
    const Command* c = FindCommand(id);
    return c && c->route == Route::View;
}

// The new-window command is named by id because its need for a document does not follow from the
// three routes tested. An unknown id needs none.
bool NeedsDocument(std::uint16_t id) {
    const Command* c = FindCommand(id);
    return c && (c->route == Route::View || c->route == Route::Document ||
                 c->route == Route::Frame || id == ID_WINDOW_NEW);
}

CommandState UpdateCommand(const CommandContext& context, std::uint16_t id) {
    CommandState s;
    const Command* c = FindCommand(id);
    if (!c) return s;
    if (c->kind == CommandKind::Hooked) {
        s.enabled = false;
        return s;
    }
    if (NeedsDocument(id) && !context.doc) {
        s.enabled = false;
        // Without a document the item stays checkable but unchecked, so it keeps its form in the
        // menu while disabled.
        if (id == ID_EDIT_EXCLUSIVE) s.checkable = true;
        return s;
    }
    // `context.doc` is used unchecked from here on: the undo and exclusive commands must keep a
    // route that NeedsDocument accepts, or a null document would get this far.
    if (id == ID_EDIT_UNDO) s.enabled = context.doc->UndoAvailable();
    if (id == ID_EDIT_EXCLUSIVE) {
        s.checkable = true;
        s.checked = context.doc->Target().exclusive();
    }
    return s;
}

}  // namespace quillory::ui
