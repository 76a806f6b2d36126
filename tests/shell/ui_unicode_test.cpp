// The window with text beyond code page 932: a UTF-8 file opens decoded and is saved back as
// UTF-8 with its own line ends, emoji are drawn, copied and typed into the dialogs.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "core/doc.h"
#include "res/strings.h"
#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/mainframe.h"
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
        DocumentWindow::s_nShowCmd = 1;
        app_ = std::make_unique<Application>(
            std::make_unique<IniSettings>(File(QStringLiteral("Quillory.conf")).toStdString()));
        app_->InitInstance({});
        app_->Profile().WriteProfileInt("System", "Verify", 0);  // no question before each run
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
        QCOMPARE(app.MainFrame()->EncodingText(), QString::fromUtf8(res::kEncodingUtf8));

        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_CONVERT_ALL_TO_NARROW));
        QVERIFY(doc.IsModified());
        QCOMPARE(app.MainFrame()->EncodingText(), QString::fromUtf8(res::kEncodingUtf8));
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
