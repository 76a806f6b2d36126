// The key customization as the program's menus and command dispatch see it.
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>
#include <set>

#include "core/doc.h"
#include "keys/command_names.h"
#include "keys/keycust.h"
#include "ui/command_registry.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/key_commands.h"
#include "ui/key_customize_dlg.h"
#include "ui/key_dispatch.h"
#include "ui/menu_key_text.h"
#include "ui/menus.h"

using namespace quillory;

namespace {

// Checks the key customization against the program's own tables and menus: command names against
// captions, the accelerator test against the accelerator table, and the dialog against a menu bar
// built as the program builds it. The dialog is opened by a command sent through the registry, and
// a replaced dialog runner then plays the user. The runner and the hooks are shared by the whole
// program, so a test that sets one puts the earlier one back or clears it when done.
QAction* ActionOf(QMenuBar* bar, uint id) {
    QWidget* menu = FindMenu(bar, id);
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (ui::ActionCommandId(a) == id) return a;
    return nullptr;
}

}  // namespace

class KeysWiringTest : public QObject {
    Q_OBJECT
  private slots:
    // The names the dialog lists are the menu captions without mnemonics and dots; only the two
    // URL items are named by their first word.
    void commandNamesFollowTheMenuCaptions() {
        CommandNameTable t;
        t.AppendStandardCommands();
        QStringList differing;
        for (int i = 0; i < t.GetSize(); ++i) {
            // Ids and names run in parallel: entry i of one belongs to entry i of the other.
            const ui::Command* c = ui::FindCommand(static_cast<std::uint16_t>(t.Ids()[i]));
            QVERIFY2(c && c->caption, qPrintable(QString::number(t.Ids()[i])));
            const QString caption = QString::fromStdString(ui::PlainCaption(c->caption));
            const QString name = QString::fromStdString(t.Names()[i]);
            if (caption != name) {
                // A difference passes only as a shortening: the caption must begin with the name.
                QVERIFY2(caption.startsWith(name), qPrintable(caption + " / " + name));
                differing << QString::number(t.Ids()[i]);
            }
        }
        // The ids are collected in table order, so the order counts here, and a third differing
        // name would fail.
        QCOMPARE(differing, (QStringList{"32787", "32796"}));
    }

    void acceleratorsAreTheMainWindows() {
        std::set<std::tuple<unsigned, bool, bool, bool>> table;
        for (const auto& a : ui::Accelerators()) {
            // One direction: what the table lists is recognized. The loops below add the other,
            // that nothing else is, over 255 key codes times 8 modifier sets, 2040 cases.
            QVERIFY(IsAcceleratorKey(a.key, a.alt, a.shift, a.ctrl));
            table.insert({a.key, a.alt, a.shift, a.ctrl});
        }
        for (unsigned vk = 1; vk < 256; ++vk)
            for (int m = 0; m < 8; ++m) {
                // The bits of m are the modifiers: 5 is 1 + 4, which means Alt and Ctrl without
                // Shift.
                const bool alt = m & 1, shift = m & 2, ctrl = m & 4;
                QCOMPARE(IsAcceleratorKey(vk, alt, shift, ctrl),
                         table.count({vk, alt, shift, ctrl}) == 1);
            }
    }

    // The command opens the dialog over the window it came from and writes into its menu bar.
    void customizeCommandEditsTheDocumentMenu() {
        QMainWindow main;
        // The callback does nothing because the items are only read; the command is dispatched by
        // hand.
        ui::BuildMenuBar(main.menuBar(), ui::MenuKind::Document, [](std::uint16_t) {}, {});
        QWidget* view = new QWidget;
        main.setCentralWidget(view);
        KeyBindingList bindings;
        CommandNameTable names;
        names.AppendStandardCommands();
        ui::CommandRegistry commands;
        // Shows that the registration below, and not the registry itself, supplies the command.
        QVERIFY(!commands.Handles(ui::ID_OPTIONS_KEY_CUSTOMIZE));
        RegisterKeyCustomizeCommand(commands, bindings, names);
        QVERIFY(commands.Handles(ui::ID_OPTIONS_KEY_CUSTOMIZE));

        int runs = 0;
        // Takes the place of the dialog's own event loop: it is called during Dispatch and works
        // on the dialog as a user would.
        auto old = ui::SetDialogRunner([&](QDialog& d) {
            ++runs;
            auto* dlg = qobject_cast<KeyCustomizeDialog*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            // A failing QCOMPARE does a plain return, which a lambda returning int cannot contain,
            // so an inner one holds it. The failure is recorded and the runner goes on.
            [&] { QCOMPARE(dlg->parentWidget(), &main); }();
            dlg->CtrlBox()->click();
            // This lands on Ctrl+F1, the key selected after the click on Ctrl.
            dlg->CommandList()->setCurrentRow(names.IndexOf(ui::ID_FILE_OPEN) + 1);
            dlg->KeyList()->setCurrentRow(12);  // Ctrl+A
            dlg->CommandList()->setCurrentRow(names.IndexOf(ui::ID_FORMAT_WRAP) + 1);
            return int(QDialog::Rejected);  // Escape: the assignments stay
        });
        // It is a command of the document menu: the registry passes it on with a document.
        MemorySettings profile;
        Document doc(profile);
        ui::CommandContext ctx;
        ctx.parent = view;
        // Without a document the command is refused before any dialog runs, which is why runs ends
        // at 1 and not 2.
        QVERIFY(!commands.Dispatch(ui::ID_OPTIONS_KEY_CUSTOMIZE, ctx));
        ctx.doc = &doc;
        QVERIFY(commands.Dispatch(ui::ID_OPTIONS_KEY_CUSTOMIZE, ctx));
        // The runner holds references to this function's locals, so it must not stay installed
        // once they are gone.
        ui::SetDialogRunner(old);
        QCOMPARE(runs, 1);
        QCOMPARE(bindings.FindCommand(112, 0, 0, 1), uint(ui::ID_FILE_OPEN));
        QCOMPARE(bindings.FindCommand('A', 0, 0, 1), uint(ui::ID_FORMAT_WRAP));
        QAction* open = ActionOf(main.menuBar(), ui::ID_FILE_OPEN);
        QVERIFY(open);
        QVERIFY(open->text().endsWith(QStringLiteral("\tCtrl+F1")));
        QCOMPARE(open->text().count(QLatin1Char('\t')), 1);
        QAction* wrap = ActionOf(main.menuBar(), ui::ID_FORMAT_WRAP);
        QCOMPARE(wrap->text(), QString::fromUtf8("折り返し(&O)...\tCtrl+A"));

        // A fresh menu bar gets every key text back.
        ui::BuildMenuBar(main.menuBar(), ui::MenuKind::Document, [](std::uint16_t) {}, {});
        // The key texts live in the labels alone: a rebuilt bar has lost them while the bindings
        // remain, so UpdateMenus has to follow a rebuild.
        QVERIFY(!ActionOf(main.menuBar(), ui::ID_FORMAT_WRAP)->text().contains('\t'));
        UpdateMenus(bindings, &main);
        QCOMPARE(ActionOf(main.menuBar(), ui::ID_FORMAT_WRAP)->text(),
                 QString::fromUtf8("折り返し(&O)...\tCtrl+A"));
    }

    // The dialog's failure messages are the program's message boxes.
    void messagesGoThroughTheMessageHook() {
        QStringList shown;
        auto oldHook = ui::SetMessageHook([&](QWidget*, const QString& text, ui::MessageKind k) {
            shown << text;
            [&] { QCOMPARE(k, ui::MessageKind::Exclamation); }();
            return ui::kIdOk;
        });
        // One path serves both directions; its directory does not exist, so the load and the save
        // both fail.
        KeyCustomizeDialog::g_fileNameHook = [](bool) {
            return QStringLiteral("/nonexistent/x.key");
        };
        KeyBindingList bindings;
        CommandNameTable names;
        names.AppendStandardCommands();
        {
            KeyCustomizeDialog dlg(bindings, names, nullptr);
            // Load comes before save because the messages are compared in this order.
            dlg.LoadButton()->click();
            dlg.SaveButton()->click();
        }
        // The hook is static and would otherwise go on answering for dialogs opened later.
        KeyCustomizeDialog::g_fileNameHook = nullptr;
        ui::SetMessageHook(oldHook);
        QCOMPARE(shown, (QStringList{QString::fromUtf8("読み込めません"),
                                     QString::fromUtf8("保存できません")}));
    }
};

QTEST_MAIN(KeysWiringTest)
#include "keys_wiring_test.moc"
