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
bool Confirm(CQuilloryDoc& doc, const Command& c, QWidget* parent) {
    if (doc.Profile().GetInt("System", "Verify", 1) == 0) return true;
    return ShowMessage(parent, QString::fromUtf8(c.confirm), MessageKind::Question) == kIdOk;
}

void Repaint(CQuilloryDoc& doc) {
    doc.UpdateAllViews(nullptr);
}

// Runs the operation. When memory runs out part-way the document is put back as it stood
// and the user is told; false then.
bool Run(CQuilloryDoc& doc, const Command& c, const Parameters& parameters, QWidget* parent,
         Outcome& outcome) {
    if (RunOrRollBack(doc, [&] { outcome = c.run(doc, parameters); })) return true;
    ShowMessage(parent, QString::fromUtf8(res::kMsgOutOfMemory), MessageKind::Exclamation);
    return false;
}

void RunConfirmed(CQuilloryDoc& doc, const Command& c, QWidget* parent) {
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

void RunCountingReplace(CQuilloryDoc& doc, const Command& c, QWidget* parent,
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

void RunParameter(CQuilloryDoc& doc, const Command& c, QWidget* parent) {
    QWidget* owner = DialogParent(parent);
    Parameters args;
    switch (c.dialog) {
        case DialogKind::TargetLines: {
            CTargetLinesDlg dlg(owner);
            const TargetLines& t = doc.Target();
            dlg.m_nStartLine = t.start();
            dlg.m_nEndLine = t.end();
            dlg.m_strSearch = t.search();
            dlg.m_nInterval = t.interval();
            dlg.m_nLineCount = static_cast<int>(doc.GetLineCount());
            if (RunDialog(dlg) == QDialog::Accepted)
                doc.SetTarget(TargetLines(dlg.m_nStartLine, dlg.m_nEndLine, dlg.m_strSearch,
                                          dlg.m_nInterval, t.exclusive()));
            // Repaints after Cancel too.
            Repaint(doc);
            return;
        }
        case DialogKind::EmbedString: {
            CEmbedStringDlg dlg(owner);
            dlg.m_nEmbedPos = doc.Last().embed.position;
            dlg.m_strEmbed = doc.Last().embed.text;
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.Last().embed = {dlg.m_nEmbedPos, dlg.m_strEmbed};
            args = TextAt{dlg.m_nEmbedPos, dlg.m_strEmbed};
            break;
        }
        case DialogKind::SerialNumber: {
            CSerialNumberDlg dlg(owner);
            const format::SerialFormat& last = doc.Last().serial;
            dlg.m_nSerialPos = last.position;
            dlg.m_nSerialDigits = last.digits;
            dlg.m_nSerialInitial = last.initial;
            dlg.m_nSerialIncrement = last.increment;
            dlg.m_bSerialSpaceFill = last.spaceFill ? 1 : 0;
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.Last().serial =
                format::SerialFormat{dlg.m_nSerialPos, dlg.m_nSerialDigits, dlg.m_nSerialInitial,
                                     dlg.m_nSerialIncrement, dlg.m_bSerialSpaceFill != 0};
            args = doc.Last().serial;
            break;
        }
        case DialogKind::InsertString: {
            CInsertStringDlg dlg(owner);
            dlg.m_nInsertPos = doc.Last().insert.position;
            dlg.m_strInsert = doc.Last().insert.text;
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.Last().insert = {dlg.m_nInsertPos, dlg.m_strInsert};
            args = TextAt{dlg.m_nInsertPos, dlg.m_strInsert};
            break;
        }
        case DialogKind::DeleteColumns: {
            CDeleteColumnsDlg dlg(owner);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args = ColumnRange{dlg.m_nFirstColumn, dlg.m_nLastColumn};
            break;
        }
        case DialogKind::InputString: {
            CInputStringDlg dlg(owner);
            dlg.m_strPrompt = QString::fromUtf8(c.dialogPrompt);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args = Text{dlg.m_strText};
            break;
        }
        case DialogKind::InputNumber: {
            CInputNumberDlg dlg(owner);
            dlg.m_strPrompt = QString::fromUtf8(c.dialogPrompt);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.Last().columns = dlg.m_nValue;
            args = Columns{dlg.m_nValue};
            break;
        }
        case DialogKind::Replace: {
            CReplaceDlg dlg(owner);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args = ReplaceText{dlg.m_strSearch, dlg.m_strReplace};
            RunCountingReplace(doc, c, parent, args);
            return;
        }
        case DialogKind::RangeReplace: {
            CRangeReplaceDlg dlg(owner);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args = ReplaceBetween{dlg.m_strStart, dlg.m_strEnd, dlg.m_strReplace};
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

bool HandleViewCommand(CQuilloryDoc& doc, std::uint16_t id, QWidget* parent) {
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
            if (id == ID_EDIT_UNDO && doc.m_bUndoAvailable != 1) return true;
            if (Outcome outcome; Run(doc, *c, Parameters{}, parent, outcome)) Repaint(doc);
            return true;
        case CommandKind::CharCount: {
            CCharCountDlg dlg(DialogParent(parent));
            dlg.m_nCount = doc.CountChars();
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
    if (id == ID_EDIT_UNDO) s.enabled = context.doc->m_bUndoAvailable == 1;
    if (id == ID_EDIT_EXCLUSIVE) {
        s.checkable = true;
        s.checked = context.doc->Target().exclusive();
    }
    return s;
}

}  // namespace quillory::ui
