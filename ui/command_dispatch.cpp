#include "ui/command_dispatch.h"

#include <QString>
#include <QWidget>
#include <map>

#include "core/doc.h"
#include "core/rollback.h"
#include "res/strings.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/file_messages.h"

namespace quillory::ui {

namespace {

struct Hook {
    CommandHandler handler;
    CommandUpdater updater;
};

std::map<std::uint16_t, Hook>& Hooks() {
    static std::map<std::uint16_t, Hook> hooks;
    return hooks;
}

QWidget* DialogParent(QWidget* parent) {
    return parent ? parent->window() : nullptr;
}

// "System"/"Verify" is read afresh each time, so the settings dialog applies at once.
bool Confirm(Document& doc, const Command& c, QWidget* parent) {
    if (doc.Profile().GetInt("System", "Verify", 1) == 0) return true;
    return ShowMessage(parent, QString::fromUtf8(c.confirm), MessageKind::Question) == kIdOk;
}

void Repaint(Document& doc) {
    doc.UpdateAllViews(nullptr);
}

// Runs the operation. When memory runs out part-way the document is put back as it stood
// and the user is told; false then.
bool Run(Document& doc, const Command& c, const Parameters& parameters, QWidget* parent,
         Outcome& outcome) {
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
        ShowMessage(parent, QString::fromUtf8(kMsgReplaced).replace("%d", QString::number(count)),
                    MessageKind::Exclamation);
        Repaint(doc);
    } else {
        ShowMessage(parent, QString::fromUtf8(kMsgNotFound), MessageKind::Exclamation);
    }
}

void RunParameter(Document& doc, const Command& c, QWidget* parent) {
    QWidget* owner = DialogParent(parent);
    Parameters args;
    switch (c.dialog) {
        case DialogKind::TargetLines: {
            TargetLinesDialog dlg(owner);
            dlg.SetCodeTable(&doc.Codes());
            const TargetLines& t = doc.Target();
            dlg.startLine_ = t.start();
            dlg.endLine_ = t.end();
            dlg.search_ = t.search();
            dlg.interval_ = t.interval();
            dlg.lineCount_ = static_cast<int>(doc.GetLineCount());
            if (RunDialog(dlg) == QDialog::Accepted)
                doc.SetTarget(TargetLines(dlg.startLine_, dlg.endLine_, dlg.search_, dlg.interval_,
                                          t.exclusive()));
            // Repaints after Cancel too.
            Repaint(doc);
            return;
        }
        case DialogKind::EmbedString: {
            EmbedStringDialog dlg(owner);
            dlg.SetCodeTable(&doc.Codes());
            dlg.embedPos_ = doc.Last().embed.position;
            dlg.embed_ = doc.Last().embed.text;
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.Last().embed = {dlg.embedPos_, dlg.embed_};
            args = TextAt{dlg.embedPos_, dlg.embed_};
            break;
        }
        case DialogKind::SerialNumber: {
            SerialNumberDialog dlg(owner);
            dlg.SetCodeTable(&doc.Codes());
            const format::SerialFormat& last = doc.Last().serial;
            dlg.serialPos_ = last.position;
            dlg.serialDigits_ = last.digits;
            dlg.serialInitial_ = last.initial;
            dlg.serialIncrement_ = last.increment;
            dlg.serialSpaceFill_ = last.spaceFill ? 1 : 0;
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.Last().serial =
                format::SerialFormat{dlg.serialPos_, dlg.serialDigits_, dlg.serialInitial_,
                                     dlg.serialIncrement_, dlg.serialSpaceFill_ != 0};
            args = doc.Last().serial;
            break;
        }
        case DialogKind::InsertString: {
            InsertStringDialog dlg(owner);
            dlg.SetCodeTable(&doc.Codes());
            dlg.insertPos_ = doc.Last().insert.position;
            dlg.insert_ = doc.Last().insert.text;
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.Last().insert = {dlg.insertPos_, dlg.insert_};
            args = TextAt{dlg.insertPos_, dlg.insert_};
            break;
        }
        case DialogKind::DeleteColumns: {
            DeleteColumnsDialog dlg(owner);
            dlg.SetCodeTable(&doc.Codes());
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args = ColumnRange{dlg.firstColumn_, dlg.lastColumn_};
            break;
        }
        case DialogKind::InputString: {
            InputStringDialog dlg(owner);
            dlg.SetCodeTable(&doc.Codes());
            dlg.prompt_ = QString::fromUtf8(c.dialogPrompt);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args = Text{dlg.text_};
            break;
        }
        case DialogKind::InputNumber: {
            InputNumberDialog dlg(owner);
            dlg.SetCodeTable(&doc.Codes());
            dlg.prompt_ = QString::fromUtf8(c.dialogPrompt);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.Last().columns = dlg.value_;
            args = Columns{dlg.value_};
            break;
        }
        case DialogKind::Replace: {
            ReplaceDialog dlg(owner);
            dlg.SetCodeTable(&doc.Codes());
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args = ReplaceText{dlg.search_, dlg.replace_};
            RunCountingReplace(doc, c, parent, args);
            return;
        }
        case DialogKind::RangeReplace: {
            RangeReplaceDialog dlg(owner);
            dlg.SetCodeTable(&doc.Codes());
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args = ReplaceBetween{dlg.start_, dlg.end_, dlg.replace_};
            RunCountingReplace(doc, c, parent, args);
            return;
        }
        case DialogKind::None:
            return;
    }
    if (Outcome outcome; Run(doc, c, args, parent, outcome)) Repaint(doc);
}

}  // namespace

void RegisterCommandHandler(std::uint16_t id, CommandHandler handler, CommandUpdater updater) {
    Hooks()[id] = Hook{std::move(handler), std::move(updater)};
}

void UnregisterCommandHandler(std::uint16_t id) {
    Hooks().erase(id);
}

bool HasCommandHandler(std::uint16_t id) {
    auto it = Hooks().find(id);
    return it != Hooks().end() && it->second.handler;
}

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
            if (id == ID_EDIT_UNDO && doc.undoAvailable_ != 1) return true;
            if (Outcome outcome; Run(doc, *c, Parameters{}, parent, outcome)) Repaint(doc);
            return true;
        case CommandKind::CharCount: {
            CharCountDialog dlg(DialogParent(parent));
            dlg.count_ = static_cast<int>(commands::Run(*c, doc, Parameters{}).count);
            RunDialog(dlg);
            return true;
        }
        case CommandKind::Hooked:
            return HandleHookedCommand(id, CommandContext{&doc, parent, parent});
        case CommandKind::Own:
            return false;
    }
    return false;
}

bool HandleHookedCommand(std::uint16_t id, const CommandContext& context) {
    auto it = Hooks().find(id);
    if (it == Hooks().end() || !it->second.handler) return false;
    // A copy: the handler may re-register itself.
    CommandHandler handler = it->second.handler;
    handler(context);
    return true;
}

bool IsViewCommand(std::uint16_t id) {
    const Command* c = FindCommand(id);
    return c && c->route == Route::View;
}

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
        auto it = Hooks().find(id);
        if (it == Hooks().end() || !it->second.handler) {
            s.enabled = false;
            return s;
        }
        if (it->second.updater) return it->second.updater(context);
    }
    if (NeedsDocument(id) && !context.doc) {
        s.enabled = false;
        if (id == ID_EDIT_EXCLUSIVE) s.checkable = true;
        return s;
    }
    if (id == ID_EDIT_UNDO) s.enabled = context.doc->undoAvailable_ == 1;
    if (id == ID_EDIT_EXCLUSIVE) {
        s.checkable = true;
        s.checked = context.doc->Target().exclusive();
    }
    return s;
}

}  // namespace quillory::ui
