// The windowed program on a real X server (Xvfb, see run_with_xvfb.sh) while another process
// changes its files: a save over a file changed on disk asks with the real message box and
// does what the answer says, and the settings the window writes change only their own lines
// of a settings file another process rewrote meanwhile.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "core/doc.h"
#include "res/strings.h"
#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "tests/support/program.h"
#include "tests/support/requirements.h"
#include "tests/support/test_doc.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"

using namespace quillory;

namespace {

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `bytes` to `path` from another process, as another program would.
bool WriteFromOutside(const QString& path, const QByteArray& bytes) {
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), QStringLiteral("cat > \"$0\""), path});
    if (!sh.waitForStarted()) return false;
    sh.write(bytes);
    sh.closeWriteChannel();
    return sh.waitForFinished() && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
}

}  // namespace

class OutsideChangesTest : public QObject, protected quillory::testing::ProgramFixture {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
                 "not on an X server: run through run_with_xvfb.sh");
        dir_ = std::make_unique<QTemporaryDir>();
        ui::SetMessageHook({});  // the real message boxes
    }
    void cleanup() { Stop(); }

    void savingOverAFileChangedOutsideAsksFirst_data() {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("Cancel keeps theirs") << false;
        QTest::newRow("OK writes mine") << true;
    }
    void savingOverAFileChangedOutsideAsksFirst() {
        QUILLORY_QREQUIRE(quillory::testing::MissingTool("/bin/sh", "dash"));
        QFETCH(bool, overwrite);
        const QString path = File("shared.txt");
        QVERIFY(WriteFromOutside(path, "mine\r\n"));
        Application& app = Start();
        QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));
        DocumentWindow* f = app.OpenDocumentFile(path);
        QVERIFY(f);
        Document& doc = f->GetDocument();
        testing::EditLine(doc, 0, "my edit");
        doc.SetModifiedFlag(true);
        QVERIFY(WriteFromOutside(path, "theirs, longer\r\n"));

        // Answers the box the save shows by clicking its button, as the user would.
        QString asked;
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                QTimer::singleShot(10, answer);
                return;
            }
            asked = box->text();
            QAbstractButton* button =
                box->button(overwrite ? QMessageBox::Ok : QMessageBox::Cancel);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        };
        QTimer::singleShot(0, answer);
        app.MainFrame()->OnCommand(ui::ID_FILE_SAVE);
        QCOMPARE(asked, QString::fromUtf8(res::kMsgChangedOnDisk));
        QCOMPARE(ReadBytes(path),
                 overwrite ? QByteArray("my edit\r\n") : QByteArray("theirs, longer\r\n"));
        QCOMPARE(doc.IsModified(), !overwrite);
        if (!overwrite) doc.SetModifiedFlag(false);  // leaves without asking again
    }

    void theWindowsSettingsWritesKeepAnotherProcesssChanges() {
        QUILLORY_QREQUIRE(quillory::testing::MissingTool("/bin/sh", "dash"));
        const QString conf = File("Quillory.conf");
        QVERIFY(WriteFromOutside(conf, "[System]\nVerify=1\nCrLf=1\n"));
        Application& app = Start();
        QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));
        const QString opened = File("a.txt");
        QVERIFY(WriteFromOutside(opened, "text\r\n"));
        QVERIFY(app.OpenDocumentFile(opened));
        // Meanwhile another process rewrites the file: other values, a comment, a section of
        // its own, and no line end after its last line.
        const QByteArray theirs = "[System]\nVerify=0\n; theirs\nCrLf=2\n[Theirs]\nKey=1";
        QVERIFY(WriteFromOutside(conf, theirs));
        // Closing the window writes its placement and its recent files.
        Stop();
        const QByteArray after = ReadBytes(conf);
        QVERIFY2(!after.endsWith("\n"), "their file ended without a line end");
        // Without the window's own lines (and the blank line before a section it added), the
        // file is theirs, byte for byte.
        QByteArrayList kept;
        for (const QByteArray& line : after.split('\n')) {
            const bool own = line.isEmpty() || line == "[Settings]" ||
                             line == "[Recent%20File%20List]" || line.startsWith("WindowPos=") ||
                             line.startsWith("Keycust=") ||
                             line == "File1=" + QFile::encodeName(opened);
            if (!own) kept << line;
        }
        QCOMPARE(kept.join('\n'), theirs);
        QVERIFY(after.contains("\nWindowPos="));
        QVERIFY(after.contains("\nFile1=" + QFile::encodeName(opened)));
        IniSettings read(conf.toStdString());
        QCOMPARE(read.ReadInt("System", "Verify", -1), 0);
        QCOMPARE(read.ReadInt("System", "CrLf", -1), 2);
        QCOMPARE(read.ReadInt("Theirs", "Key", -1), 1);
    }
};

QTEST_MAIN(OutsideChangesTest)
#include "outside_changes_test.moc"
