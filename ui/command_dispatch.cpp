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
bool Confirm(CQuilloryDoc& doc, const CommandInfo& c, QWidget* parent) {
    if (doc.Profile().GetInt("System", "Verify", 1) == 0) return true;
    return ShowMessage(parent, QString::fromUtf8(c.confirm), MessageKind::Question) == kIdOk;
}

void Repaint(CQuilloryDoc& doc) {
    doc.UpdateAllViews(nullptr);
}

// Runs the operation. When memory runs out part-way the document is put back as it stood
// and the user is told; false then.
bool Run(CQuilloryDoc& doc, const CommandInfo& c, const OpArgs& args, QWidget* parent,
         int& result) {
    if (RunOrRollBack(doc, [&] { result = c.run(doc, args); })) return true;
    ShowMessage(parent, QString::fromUtf8(res::kMsgOutOfMemory), MessageKind::Exclamation);
    return false;
}

void RunConfirmed(CQuilloryDoc& doc, const CommandInfo& c, QWidget* parent) {
    if (!Confirm(doc, c, parent)) return;
    if (c.id == ID_FILE_REVERT) {
        // The one command that reads a file: its outcome says why it could not.
        FileResult r;
        if (!RunOrRollBack(doc, [&] { r = doc.ReloadFile(); })) {
            ShowMessage(parent, QString::fromUtf8(res::kMsgOutOfMemory), MessageKind::Exclamation);
            return;
        }
        if (!r.ok()) {
            // Nothing changed.
            ShowMessage(parent, ReadFailureText(r), MessageKind::Exclamation);
            return;
        }
        Repaint(doc);
        return;
    }
    int result = 0;
    if (!Run(doc, c, OpArgs{}, parent, result)) return;
    Repaint(doc);
}

void RunCountingReplace(CQuilloryDoc& doc, const CommandInfo& c, QWidget* parent,
                        const OpArgs& args) {
    int count = 0;
    if (!Run(doc, c, args, parent, count)) return;
    if (count > 0) {
        ShowMessage(parent, QString::fromUtf8(kMsgReplaced).replace("%d", QString::number(count)),
                    MessageKind::Exclamation);
        Repaint(doc);
    } else {
        ShowMessage(parent, QString::fromUtf8(kMsgNotFound), MessageKind::Exclamation);
    }
}

void RunParameter(CQuilloryDoc& doc, const CommandInfo& c, QWidget* parent) {
    QWidget* owner = DialogParent(parent);
    OpArgs args;
    switch (c.dialog) {
        case DialogKind::TargetLines: {
            CTargetLinesDlg dlg(owner);
            dlg.m_nStartLine = doc.m_nStartLine;
            dlg.m_nEndLine = doc.m_nEndLine;
            dlg.m_strSearch = doc.m_strSearch;
            dlg.m_nInterval = doc.m_nInterval;
            dlg.m_nLineCount = static_cast<int>(doc.GetLineCount());
            if (RunDialog(dlg) == QDialog::Accepted)
                doc.SetTargetConditions(dlg.m_nStartLine, dlg.m_nEndLine, dlg.m_strSearch,
                                        dlg.m_nInterval);
            // Repaints after Cancel too.
            Repaint(doc);
            return;
        }
        case DialogKind::EmbedString: {
            CEmbedStringDlg dlg(owner);
            dlg.m_nEmbedPos = doc.m_nEmbedPos;
            dlg.m_strEmbed = doc.m_strEmbed;
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.m_nEmbedPos = dlg.m_nEmbedPos;
            doc.m_strEmbed = dlg.m_strEmbed;
            break;
        }
        case DialogKind::SerialNumber: {
            CSerialNumberDlg dlg(owner);
            dlg.m_nSerialPos = doc.m_nSerialPos;
            dlg.m_nSerialDigits = doc.m_nSerialDigits;
            dlg.m_nSerialInitial = doc.m_nSerialInitial;
            dlg.m_nSerialIncrement = doc.m_nSerialIncrement;
            dlg.m_bSerialSpaceFill = doc.m_bSerialSpaceFill;
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.m_nSerialPos = dlg.m_nSerialPos;
            doc.m_nSerialDigits = dlg.m_nSerialDigits;
            doc.m_nSerialInitial = dlg.m_nSerialInitial;
            doc.m_nSerialIncrement = dlg.m_nSerialIncrement;
            doc.m_bSerialSpaceFill = dlg.m_bSerialSpaceFill;
            break;
        }
        case DialogKind::InsertString: {
            CInsertStringDlg dlg(owner);
            dlg.m_nInsertPos = doc.m_nInsertPos;
            dlg.m_strInsert = doc.m_strInsert;
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.m_nInsertPos = dlg.m_nInsertPos;
            doc.m_strInsert = dlg.m_strInsert;
            break;
        }
        case DialogKind::DeleteColumns: {
            CDeleteColumnsDlg dlg(owner);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args.first = dlg.m_nFirstColumn;
            args.last = dlg.m_nLastColumn;
            break;
        }
        case DialogKind::InputString: {
            CInputStringDlg dlg(owner);
            dlg.m_strPrompt = QString::fromUtf8(c.dialogPrompt);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args.text1 = dlg.m_strText;
            break;
        }
        case DialogKind::InputNumber: {
            CInputNumberDlg dlg(owner);
            dlg.m_strPrompt = QString::fromUtf8(c.dialogPrompt);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            doc.m_nColumns = dlg.m_nValue;
            break;
        }
        case DialogKind::Replace: {
            CReplaceDlg dlg(owner);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args.text1 = dlg.m_strSearch;
            args.text2 = dlg.m_strReplace;
            RunCountingReplace(doc, c, parent, args);
            return;
        }
        case DialogKind::RangeReplace: {
            CRangeReplaceDlg dlg(owner);
            if (RunDialog(dlg) != QDialog::Accepted) return;
            args.text1 = dlg.m_strStart;
            args.text2 = dlg.m_strEnd;
            args.text3 = dlg.m_strReplace;
            RunCountingReplace(doc, c, parent, args);
            return;
        }
        case DialogKind::None:
            return;
    }
    int result = 0;
    if (Run(doc, c, args, parent, result)) Repaint(doc);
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
    const CommandInfo* c = FindCommand(id);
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
            if (int result = 0; Run(doc, *c, OpArgs{}, parent, result)) Repaint(doc);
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
    const CommandInfo* c = FindCommand(id);
    return c && c->route == Route::View;
}

bool NeedsDocument(std::uint16_t id) {
    const CommandInfo* c = FindCommand(id);
    return c && (c->route == Route::View || c->route == Route::Document ||
                 c->route == Route::Frame || id == ID_WINDOW_NEW);
}

CommandState UpdateCommand(const CommandContext& context, std::uint16_t id) {
    CommandState s;
    const CommandInfo* c = FindCommand(id);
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
        s.checked = context.doc->m_bExclusive == 1;
    }
    return s;
}

}  // namespace quillory::ui
