// The window with text beyond code page 932: a UTF-8 file opens decoded and is saved back as
// UTF-8 with its own line ends, emoji are drawn, copied and typed into the dialogs.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "core/doc.h"
#include "res/strings.h"
#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/file_dialog.h"
#include "shell/mainframe.h"
#include "tests/support/app.h"
#include "tests/support/requirements.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"
#include "ui/view.h"

using namespace quillory;

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QByteArray LineBytes(const Document& doc, std::size_t i) {
    return QByteArray(doc.GetLine(i).data(), qsizetype(doc.GetLine(i).size()));
}

QString Shown(const Document& doc, std::size_t i) {
    return QString::fromStdString(codes::LineToUtf8(doc.GetLine(i), &doc.Codes()));
}

// 941 characters beyond code page 932, one more than a table holds.
QString TooManyForTheTable() {
    QString text;
    for (char32_t c = 0x1F300; c < 0x1F300 + codes::CodeTable::kCapacity + 1; ++c)
        text += QString::fromUcs4(&c, 1);
    return text;
}

}  // namespace

class UiUnicodeTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Application> app_;
    QStringList messages_;
    int answer_ = ui::kIdOk;

    QString File(const QString& name) const { return dir_->filePath(name); }

    Application& Start() {
        app_.reset();
        DocumentWindow::g_showCmd = 1;
        app_ = std::make_unique<Application>(
            std::make_unique<IniSettings>(File(QStringLiteral("Quillory.conf")).toStdString()));
        app_->Start({});
        app_->Profile().WriteInt("System", "Verify", 0);  // no question before each run
        return *app_;
    }
    DocumentWindow* Open(const QByteArray& bytes, const QString& name) {
        WriteBytes(File(name), bytes);
        return app_->OpenDocumentFile(File(name));
    }
    // Runs a command whose dialog gets `search` and `replace` typed and OK pressed.
    void TypeIntoReplace(const QString& search, const QString& replace) {
        bool typed = false;
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) return;
            auto* s = w->findChild<QLineEdit*>(QStringLiteral("108"));
            auto* r = w->findChild<QLineEdit*>(QStringLiteral("104"));
            auto* ok = w->findChild<QPushButton*>(QStringLiteral("1"));
            if (!s || !r || !ok) return;
            s->setText(search);
            r->setText(replace);
            typed = true;
            ok->click();
        });
        app_->MainFrame()->OnCommand(cmd::ID_FORMAT_REPLACE);
        QVERIFY(typed);
    }
    // 名前を付けて保存 through its own dialog: `choice` in 文字コード, `path` as the name.
    // What 文字コード showed when the dialog came up.
    QString SaveAsThroughDialog(int choice, const QString& path) {
        QString shown = QStringLiteral("(no dialog)");
        quillory::testing::WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            auto* combo = dialog ? dialog->findChild<QComboBox*>("encodingCombo") : nullptr;
            if (!combo) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
                return;
            }
            shown = combo->currentText();
            combo->setCurrentIndex(choice);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog takes the name then
        });
        app_->MainFrame()->OnCommand(cmd::ID_FILE_SAVE_AS);
        return shown;
    }
    // 文字コードを指定して開き直す through its dialog, picking `choice`; the list as shown
    // and the row it had selected.
    QStringList ReopenThroughDialog(int choice, int* selected = nullptr) {
        QStringList items;
        quillory::testing::WhenModal([&](QWidget* w) {
            auto* list = w->findChild<QListWidget*>("encodingList");
            auto* d = qobject_cast<QDialog*>(w);
            if (!list || !d) return;
            for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
            if (selected) *selected = list->currentRow();
            list->setCurrentRow(choice);
            d->accept();
        });
        app_->MainFrame()->OnCommand(cmd::ID_FILE_REOPEN_ENCODING);
        return items;
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        messages_.clear();
        answer_ = ui::kIdOk;
        ui::SetMessageHook([this](QWidget*, const QString& text, ui::MessageKind) {
            messages_ << text;
            return answer_;
        });
    }
    void cleanup() {
        if (app_) app_->MainFrame()->close();
        app_.reset();
        ui::SetMessageHook(nullptr);
    }

    // Opened decoded, narrowed, saved: still UTF-8, the emoji whole, LF line ends.
    void utf8FileSurvivesNarrowAndSave() {
        Application& app = Start();
        const QByteArray in = QStringLiteral("ＡＢＣ😀テスト𠮷\nabc　é全角\n").toUtf8();
        DocumentWindow* frame = Open(in, QStringLiteral("u8.txt"));
        QVERIFY(frame);
        const Document& doc = frame->GetDocument();
        QVERIFY(!doc.IsModified());
        QCOMPARE(doc.GetLineCount(), std::size_t{2});
        QCOMPARE(app.MainFrame()->EncodingText(), QStringLiteral("UTF-8 (推定)"));

        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_CONVERT_ALL_TO_NARROW));
        QVERIFY(doc.IsModified());
        QCOMPARE(app.MainFrame()->EncodingText(), QStringLiteral("UTF-8 (推定)"));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE));
        QCOMPARE(QString::fromUtf8(ReadBytes(File(QStringLiteral("u8.txt")))),
                 QStringLiteral("ABC😀ﾃｽﾄ𠮷\nabc é全角\n"));
        QVERIFY(!doc.IsModified());
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));

        // Ctrl+C copies the characters themselves.
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_EDIT_COPY));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("ABC😀ﾃｽﾄ𠮷\r\nabc é全角\r\n"));
    }

    // CR LF files keep CR LF; a file with a byte order mark keeps it.
    void ownLineEndAndMarkKept_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("crlf") << QStringLiteral("一😀\r\n二\r\n").toUtf8();
        QTest::newRow("bom_lf") << QByteArray("\xef\xbb\xbf") + QStringLiteral("😀\n").toUtf8();
        QTest::newRow("euc_lf") << QByteArray("\xc6\xfc\xcb\xdc\n\xa9\xa1\n");  // with a hole
    }
    void ownLineEndAndMarkKept() {
        QFETCH(QByteArray, bytes);
        Application& app = Start();
        DocumentWindow* frame = Open(bytes, QStringLiteral("f.txt"));
        QVERIFY(frame);
        // A change and back, so the save really writes.
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_CONVERT_ALL_TO_NARROW));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE));
        QCOMPARE(ReadBytes(File(QStringLiteral("f.txt"))).toHex(' '), bytes.toHex(' '));
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
    }

    // An emoji typed into 置換 finds the emoji, and one typed as the replacement is inserted.
    void typedEmojiInReplace() {
        Application& app = Start();
        DocumentWindow* frame = Open(QStringLiteral("a😀b😀\nc\n").toUtf8(), "r.txt");
        QVERIFY(frame);
        TypeIntoReplace(QStringLiteral("😀"), QStringLiteral("🍣"));
        QCOMPARE(messages_.value(0),
                 QString::fromUtf8(ui::kMsgReplaced).replace("%d", QString::number(2)));
        TypeIntoReplace(QStringLiteral("c"), QStringLiteral("한é"));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE));
        QCOMPARE(QString::fromUtf8(ReadBytes(File(QStringLiteral("r.txt")))),
                 QStringLiteral("a🍣b🍣\n한é\n"));
    }

    // A Shift-JIS document given an emoji asks before it is saved with 〓 in its place.
    void shiftJisSaveAsksFirst() {
        Application& app = Start();
        DocumentWindow* frame = Open(QByteArray("x\r\ny\r\n"), "s.txt");
        QVERIFY(frame);
        QCOMPARE(frame->GetDocument().SaveForm().encoding, codes::Encoding::ShiftJis);
        TypeIntoReplace(QStringLiteral("x"), QStringLiteral("😀"));
        messages_.clear();
        answer_ = ui::kIdNo;
        app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE);
        QCOMPARE(messages_, QStringList{QString::fromUtf8(res::kMsgSaveLosesTableCodes).arg(1)});
        QCOMPARE(ReadBytes(File(QStringLiteral("s.txt"))), QByteArray("x\r\ny\r\n"));
        QVERIFY(frame->GetDocument().IsModified());
        answer_ = ui::kIdYes;
        app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE);
        QCOMPARE(ReadBytes(File(QStringLiteral("s.txt"))), QByteArray("\x81\xac\r\ny\r\n"));
        QVERIFY(!frame->GetDocument().IsModified());
    }

    // ---- other encodings: save as, reopen, the open setting ----

    // 名前を付けて保存 shows the file's encoding and writes the one picked, with the file's LF;
    // the document then reads back from it (revert) the same lines.
    void saveAsOffersTheEncodings_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("pane");
        // Shift-JIS ends its lines as 設定 says (CR LF by default).
        QTest::newRow("sjis") << 0 << QByteArray("93 fa 96 7b 0d 0a") << "シフトJIS";
        QTest::newRow("utf8") << 1 << QByteArray("e6 97 a5 e6 9c ac 0a") << "UTF-8 (推定)";
        QTest::newRow("utf8_bom") << 2 << QByteArray("ef bb bf e6 97 a5 e6 9c ac 0a")
                                  << "UTF-8 (指定)";
        QTest::newRow("utf16le") << 3 << QByteArray("ff fe e5 65 2c 67 0a 00") << "UTF-16LE (指定)";
        QTest::newRow("utf16be") << 4 << QByteArray("fe ff 65 e5 67 2c 00 0a") << "UTF-16BE (指定)";
        QTest::newRow("euc") << 5 << QByteArray("c6 fc cb dc 0a") << "EUC (指定)";
        QTest::newRow("jis") << 6 << QByteArray("1b 24 42 46 7c 4b 5c 1b 28 42 0a") << "JIS (指定)";
    }
    void saveAsOffersTheEncodings() {
        QFETCH(int, choice);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, pane);
        Application& app = Start();
        DocumentWindow* frame = Open(QStringLiteral("日本\n").toUtf8(), "in.txt");
        QVERIFY(frame);
        const Document& doc = frame->GetDocument();
        QCOMPARE(SaveAsThroughDialog(choice, File("out.txt")), QStringLiteral("UTF-8"));
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
        QCOMPARE(ReadBytes(File("out.txt")).toHex(' '), bytes);
        QCOMPARE(QString::fromStdString(doc.GetPathName()), File("out.txt"));
        QCOMPARE(app.MainFrame()->EncodingText(), pane);
        // Saved again, and read back, in the encoding picked.
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_CONVERT_ALL_TO_NARROW));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE));
        QCOMPARE(ReadBytes(File("out.txt")).toHex(' '), bytes);
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_REVERT));
        QCOMPARE(Shown(doc, 0), QStringLiteral("日本"));
        QCOMPARE(doc.GetLineCount(), std::size_t{1});
        QVERIFY(!doc.IsModified());
        // The original is as it was.
        QCOMPARE(QString::fromUtf8(ReadBytes(File("in.txt"))), QStringLiteral("日本\n"));
    }

    // What the picked encoding cannot hold is asked about first; no leaves everything as it was.
    void saveAsAsksWhatTheEncodingLacks() {
        Application& app = Start();
        DocumentWindow* frame = Open(QStringLiteral("日😀\n").toUtf8(), "e.txt");
        QVERIFY(frame);
        const Document& doc = frame->GetDocument();
        answer_ = ui::kIdNo;
        SaveAsThroughDialog(5, File("euc.txt"));
        QCOMPARE(messages_,
                 QStringList{
                     QString::fromUtf8(res::kMsgSaveLosesIn).arg(QStringLiteral("EUC-JP")).arg(1)});
        QVERIFY(!QFile::exists(File("euc.txt")));
        QCOMPARE(doc.SaveForm().encoding, codes::Encoding::Utf8);
        QCOMPARE(app.MainFrame()->EncodingText(), QStringLiteral("UTF-8 (推定)"));
        answer_ = ui::kIdYes;
        SaveAsThroughDialog(5, File("euc.txt"));
        QCOMPARE(ReadBytes(File("euc.txt")).toHex(' '), QByteArray("c6 fc a2 ae 0a"));
        // Shift-JIS asks with its own question.
        messages_.clear();
        answer_ = ui::kIdNo;
        SaveAsThroughDialog(0, File("sj.txt"));
        QCOMPARE(messages_, QStringList{QString::fromUtf8(res::kMsgSaveLosesTableCodes).arg(1)});
        QVERIFY(!QFile::exists(File("sj.txt")));
        // UTF-16 holds the emoji: no question.
        messages_.clear();
        SaveAsThroughDialog(3, File("u16.txt"));
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
        QCOMPARE(ReadBytes(File("u16.txt")).toHex(' '),
                 QByteArray("ff fe e5 65 3d d8 00 de 0a 00"));
    }

    // A save as that cannot write leaves the document in the encoding it had.
    void failedSaveAsKeepsTheEncoding() {
        Application& app = Start();
        DocumentWindow* frame = Open(QStringLiteral("日😀\n").toUtf8(), "k.txt");
        QVERIFY(frame);
        Document& doc = frame->GetDocument();
        const FileResult r = doc.SaveIn(File("k.txt/below.txt").toStdString(),
                                        codes::OutputForm(codes::Encoding::Utf16Le, true));
        QVERIFY(!r.ok());
        QCOMPARE(doc.SaveForm().encoding, codes::Encoding::Utf8);
        QVERIFY(!doc.EncodingPicked());
        QCOMPARE(app.MainFrame()->EncodingText(), QStringLiteral("UTF-8 (推定)"));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_CONVERT_ALL_TO_NARROW));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE));
        QCOMPARE(QString::fromUtf8(ReadBytes(File("k.txt"))), QStringLiteral("日😀\n"));
    }

    // A wrong guess put right: the list marks the guess; a modified document asks first.
    void reopenInPickedEncoding() {
        Application& app = Start();
        const QByteArray utf8 = QStringLiteral("日本😀\n").toUtf8();
        DocumentWindow* frame = Open(utf8, "r.txt");
        QVERIFY(frame);
        Document& doc = frame->GetDocument();
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_CONVERT_ALL_TO_NARROW));
        QVERIFY(doc.IsModified());
        CommandUi state;
        QVERIFY(app.MainFrame()->OnUpdateCommand(cmd::ID_FILE_REOPEN_ENCODING, state));
        QVERIFY(state.enabled);

        answer_ = ui::kIdNo;
        int selected = -1;
        const QStringList items = ReopenThroughDialog(0, &selected);
        QCOMPARE(items, (QStringList{"シフトJIS", "UTF-8 (自動判別)", "UTF-8 (BOM付き)", "UTF-16LE",
                                     "UTF-16BE", "EUC-JP", "JIS"}));
        QCOMPARE(selected, 1);
        QCOMPARE(messages_, QStringList{QString::fromUtf8(res::kMsgReopenDiscards).arg("r.txt")});
        QVERIFY(doc.IsModified());
        QCOMPARE(doc.SaveForm().encoding, codes::Encoding::Utf8);

        // As Shift-JIS: the file's very bytes, the pane the guess of them.
        answer_ = ui::kIdYes;
        ReopenThroughDialog(0);
        QCOMPARE(LineBytes(doc, 0), utf8.chopped(1));
        QCOMPARE(doc.SaveForm().encoding, codes::Encoding::ShiftJis);
        QVERIFY(!doc.IsModified());
        QCOMPARE(app.MainFrame()->EncodingText(), QStringLiteral("UTF-8"));
        // As EUC-JP, then as UTF-8 again: picked, not guessed, and saved back as it came.
        messages_.clear();
        ReopenThroughDialog(5);
        QCOMPARE(app.MainFrame()->EncodingText(), QStringLiteral("EUC (指定)"));
        ReopenThroughDialog(1, &selected);
        QCOMPARE(selected, 5);
        QCOMPARE(Shown(doc, 0), QStringLiteral("日本😀"));
        QCOMPARE(app.MainFrame()->EncodingText(), QStringLiteral("UTF-8 (指定)"));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_CONVERT_ALL_TO_NARROW));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE));
        QCOMPARE(ReadBytes(File("r.txt")), utf8);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
    }

    // Reopened in UTF-8, a file that starts with the mark is saved with it, whichever UTF-8
    // was picked; one without, without.
    void reopenKeepsTheFilesMark_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("choice");
        QTest::newRow("mark_plain_pick") << QByteArray("\xEF\xBB\xBF\xE6\x97\xA5\n") << 1;
        QTest::newRow("no_mark_bom_pick") << QByteArray("\xE6\x97\xA5\n") << 2;
    }
    void reopenKeepsTheFilesMark() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, choice);
        Application& app = Start();
        app.Profile().WriteInt("System", "OpenEncoding", 1);
        DocumentWindow* frame = Open(bytes, "m.txt");
        QVERIFY(frame);
        Application::g_reopenEncodingHook = [choice](int, std::optional<int>) { return choice; };
        app.MainFrame()->OnCommand(cmd::ID_FILE_REOPEN_ENCODING);
        Application::g_reopenEncodingHook = nullptr;
        QCOMPARE(Shown(frame->GetDocument(), 0), QStringLiteral("日"));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_CONVERT_ALL_TO_NARROW));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE));
        QCOMPARE(ReadBytes(File("m.txt")).toHex(' '), bytes.toHex(' '));
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
    }

    // 設定's 開くときの文字コード シフトJIS opens every file as its bytes.
    void openSettingShiftJisReadsBytes() {
        Application& app = Start();
        int shownBefore = -1;
        auto pick = [&shownBefore](int index) {
            ui::SetDialogRunner([index, &shownBefore](QDialog& d) {
                auto* combo = d.findChild<QComboBox*>(QStringLiteral("121"));
                if (!combo) return int(QDialog::Rejected);
                d.show();  // the stored values come into the controls
                shownBefore = combo->currentIndex();
                combo->setCurrentIndex(index);
                d.accept();
                return int(QDialog::Accepted);
            });
        };
        pick(1);
        app.MainFrame()->OnCommand(cmd::ID_OPTIONS_SETTINGS);
        ui::SetDialogRunner({});
        QCOMPARE(shownBefore, 0);
        QCOMPARE(app.Profile().ReadInt("System", "OpenEncoding", 0), 1);
        const QByteArray utf8 = QStringLiteral("日本😀\n").toUtf8();
        DocumentWindow* frame = Open(utf8, "b.txt");
        QVERIFY(frame);
        QCOMPARE(LineBytes(frame->GetDocument(), 0), utf8.chopped(1));
        QCOMPARE(frame->GetDocument().SaveForm().encoding, codes::Encoding::ShiftJis);
        QCOMPARE(app.MainFrame()->EncodingText(), QStringLiteral("UTF-8"));
        // And back to 自動判別.
        pick(0);
        app.MainFrame()->OnCommand(cmd::ID_OPTIONS_SETTINGS);
        ui::SetDialogRunner({});
        QCOMPARE(shownBefore, 1);
        QCOMPARE(app.Profile().ReadInt("System", "OpenEncoding", 1), 0);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
    }

    // A paste keeps its emoji; one with more than the table holds is refused, with a message.
    void pasteThroughTheTable() {
        Application& app = Start();
        QGuiApplication::clipboard()->setText(QStringLiteral("🍣と😀\n𠮷"));
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_EDIT_PASTE));
        Document& doc = app.MainFrame()->ActiveFrame()->GetDocument();
        QCOMPARE(Shown(doc, 0), QStringLiteral("🍣と😀"));
        QCOMPARE(Shown(doc, 1), QStringLiteral("𠮷"));
        // Never saved: nothing to read again.
        CommandUi state;
        QVERIFY(app.MainFrame()->OnUpdateCommand(cmd::ID_FILE_REOPEN_ENCODING, state));
        QVERIFY(!state.enabled);
        app.MainFrame()->OnCommand(cmd::ID_FILE_REOPEN_ENCODING);  // a key bound to it
        QCOMPARE(messages_, QStringList{QString::fromUtf8(res::kMsgReopenUnnamed)});
        messages_.clear();
        SaveAsThroughDialog(1, File("p.txt"));
        QCOMPARE(QString::fromUtf8(ReadBytes(File("p.txt"))), QStringLiteral("🍣と😀\r\n𠮷\r\n"));
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));

        QGuiApplication::clipboard()->setText(TooManyForTheTable());
        const int windows = int(app.MainFrame()->MdiArea()->subWindowList().size());
        app.MainFrame()->OnCommand(cmd::ID_EDIT_PASTE);
        QCOMPARE(messages_, QStringList{QString::fromUtf8(res::kMsgPasteTableFull)});
        QCOMPARE(int(app.MainFrame()->MdiArea()->subWindowList().size()), windows);
    }

    // A file with more than the table holds: opening says so, and reopening leaves the
    // document as it was.
    void fullTableOnOpenAndReopen() {
        Application& app = Start();
        const QByteArray many = TooManyForTheTable().toUtf8() + "\n";
        WriteBytes(File("many.txt"), many);
        QVERIFY(!app.OpenDocumentFile(File("many.txt")));
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0], QString::fromUtf8(res::kMsgOpenTableFull));
        messages_.clear();
        app.Profile().WriteInt("System", "OpenEncoding", 1);
        DocumentWindow* frame = app.OpenDocumentFile(File("many.txt"));
        QVERIFY(frame);
        Document& doc = frame->GetDocument();
        Application::g_reopenEncodingHook = [](int, std::optional<int>) { return 1; };
        app.MainFrame()->OnCommand(cmd::ID_FILE_REOPEN_ENCODING);
        Application::g_reopenEncodingHook = nullptr;
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_[0], QString::fromUtf8(res::kMsgOpenTableFull));
        QCOMPARE(LineBytes(doc, 0), many.chopped(1));
        QCOMPARE(doc.SaveForm().encoding, codes::Encoding::ShiftJis);
        QVERIFY(!doc.IsModified());
    }

    // The view draws the emoji from the colour face: its cells hold its yellow.
    void emojiIsDrawn() {
        QUILLORY_QREQUIRE(
            quillory::testing::MissingFont("Noto Color Emoji", "fonts-noto-color-emoji"));
        Start();
        DocumentWindow* frame = Open(QStringLiteral("😀😀😀😀\n").toUtf8(), "e.txt");
        QVERIFY(frame);
        frame->resize(400, 200);
        const QImage shot = frame->View()->viewport()->grab().toImage();
        if (qEnvironmentVariableIsSet("QUILLORY_SHOT"))
            shot.save(qEnvironmentVariable("QUILLORY_SHOT"));
        int yellow = 0;
        for (int y = 0; y < shot.height() && y < 30; ++y)
            for (int x = 0; x < shot.width() && x < 120; ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 180 && c.green() > 120 && c.blue() < 100) ++yellow;
            }
        QVERIFY2(yellow > 20, qPrintable(QString::number(yellow)));
    }
};

QTEST_MAIN(UiUnicodeTest)
#include "tests/support/requirements.h"
#include "ui_unicode_test.moc"
