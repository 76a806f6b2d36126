// The windowed program on a real X server (Xvfb, see run_with_xvfb.sh): the lock panes follow
// the keyboard as the server reports it, and message boxes sit over the middle of their dialog.
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"
#include "ui/view.h"

using namespace quillory;

namespace {

// Returns Qt's own connection, which callers must not close, or null when Qt runs on a platform
// other than X11.
xcb_connection_t* Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The key the server's keyboard map gives `keysym`; 0 when none.
xcb_keycode_t KeycodeOf(xcb_connection_t* c, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Both ends of the range count, hence the + 1. The usual range 8 to 255 gives 248, which still
    // fits the 8-bit request field.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    // 0 can stand for "none" because X keycodes start at 8.
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t found = 0;
    // The map is one flat array with a row of keysyms for each keycode. With 7 keysyms in a row
    // and a lowest keycode of 8, a match at index 14 is in row 2 and gives keycode 10.
    for (int k = 0; k < count && !found; ++k)
        for (int j = 0; j < map->keysyms_per_keycode; ++j)
            if (syms[k * map->keysyms_per_keycode + j] == keysym)
                found = static_cast<xcb_keycode_t>(setup->min_keycode + k);
    // The reply is allocated by xcb and freed by the caller. syms points into it, so it must live
    // until the search is over.
    std::free(map);
    return found;
}

// Keys pressed in order and released in reverse, as if on the keyboard (the XTEST extension's
// FakeInput): {Control_L, W} is Ctrl+W.
void TypeChord(xcb_connection_t* c, std::initializer_list<xcb_keycode_t> keys) {
    // Static because xcb keeps its own index for the extension in this object and uses it again on
    // later calls.
    static xcb_extension_t xtest = {"XTEST", 0};
    // The request as it goes over the wire. xcb fills in major, minor and length when sending.
    struct FakeInput {
        std::uint8_t major, minor;
        std::uint16_t length;
        std::uint8_t type, detail;
        std::uint16_t pad0;
        std::uint32_t time, root, pad1, pad2;
        std::int16_t rootX, rootY;
        std::uint32_t pad3;
        std::uint16_t pad4;
        std::uint8_t pad5, deviceid;
    };
    // The fields must add up to 36 bytes, nine 4-byte units. Padding added between them would
    // shift the later fields.
    static_assert(sizeof(FakeInput) == 36);
    auto send = [c](std::uint8_t type, xcb_keycode_t key) {
        // Zeroing leaves the time at 0, which means no delay, and clears the fields that a key
        // event does not use.
        FakeInput req{};
        req.type = type;
        req.detail = key;
        // One data part, request number 2 of the extension, and no reply expected.
        const xcb_protocol_request_t proto = {1, &xtest, 2, 1};
        // xcb_send_request uses the two entries before the pointer it is given for itself. The
        // data therefore sits in the third, and parts + 2 is passed.
        iovec parts[3];
        parts[2].iov_base = &req;
        parts[2].iov_len = sizeof req;
        xcb_send_request(c, 0, parts + 2, &proto);
    };
    // The reverse release order keeps a modifier down until the keys pressed after it are up.
    for (xcb_keycode_t key : keys) send(XCB_KEY_PRESS, key);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) send(XCB_KEY_RELEASE, *it);
    // xcb buffers requests, so without the flush the keys could stay unsent while the test waits
    // for their effect.
    xcb_flush(c);
}

void TypeKey(xcb_connection_t* c, xcb_keycode_t key) {
    TypeChord(c, {key});
}

// These are keysyms, which name a key's meaning. The keycode differs between keyboards, so
// KeycodeOf looks it up first.
constexpr xcb_keysym_t kControlL = 0xFFE3, kF1 = 0xFFBE;

}  // namespace

// Runs with the keyboard and focus of a real server, so effects arrive later and are polled for
// with the QTRY macros. Each test has its own directory and Application, but the lock state
// belongs to the server and outlives a test.
class XvfbTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Application> app_;

    Application& Start() {
        app_ = std::make_unique<Application>(std::make_unique<IniSettings>(
            dir_->filePath(QStringLiteral("Quillory.conf")).toStdString()));
        app_->Start({});
        return *app_;
    }

  private slots:
    void init() {
        // A failure here skips the test function but still runs cleanup(), which therefore has to
        // accept a null app_.
        QVERIFY2(Connection(), "not on an X server: run through run_with_xvfb.sh");
        dir_ = std::make_unique<QTemporaryDir>();
        ui::SetMessageHook([](QWidget*, const QString&, ui::MessageKind) { return ui::kIdOk; });
    }
    void cleanup() {
        if (app_) {
            app_->MainFrame()->close();
            app_->Shutdown();
            app_.reset();
        }
        ui::SetMessageHook({});
    }

    void lockPanesFollowTheKeyboard_data() {
        QTest::addColumn<int>("pane");
        QTest::addColumn<int>("keysym");
        QTest::addColumn<QString>("text");
        QTest::newRow("Caps Lock") << 1 << 0xFFE5 << "CAP";
        QTest::newRow("Num Lock") << 2 << 0xFF7F << "NUM";
    }
    // The first press turns the lock on and the second turns it off again. The second also
    // restores the server for the next row, which expects its pane to start empty.
    void lockPanesFollowTheKeyboard() {
        QFETCH(int, pane);
        QFETCH(int, keysym);
        QFETCH(QString, text);
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        xcb_connection_t* c = Connection();
        const xcb_keycode_t key = KeycodeOf(c, static_cast<xcb_keysym_t>(keysym));
        QVERIFY(key != 0);
        QCOMPARE(main->IndicatorText(pane), QString());
        // The key goes to whatever has the keyboard; the server tells every client.
        TypeKey(c, key);
        // The key travels to the server and back as an event, so the pane changes only after the
        // event loop has run.
        QTRY_COMPARE(main->IndicatorText(pane), text);
        QCOMPARE(main->IndicatorText(0), QString());  // the other locks stay off
        TypeKey(c, key);
        QTRY_COMPARE(main->IndicatorText(pane), QString());
    }

    // Keys typed on the X server's keyboard, through the window manager's focus: Ctrl+V makes
    // a document, Ctrl+W closes it and the window used before it is active again; F1 opens
    // the help. Each step checks that its key arrived.
    void realKeysCloseToTheLastUsedWindowAndF1Helps() {
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile f(dir_->filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("text\r\n");
        }
        // Start() passes no files, so this test creates the application itself, after both files
        // are written.
        app_ = std::make_unique<Application>(std::make_unique<IniSettings>(
            dir_->filePath(QStringLiteral("Quillory.conf")).toStdString()));
        app_->Start({dir_->filePath("a.txt"), dir_->filePath("b.txt")});
        MainWindow* main = app_->MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        // The file named last is the active one, which makes b.txt the window to return to.
        QCOMPARE(ShownTitle(main->ActiveFrame()), QString("b.txt"));
        // Keys go to whatever has the focus, so each chord waits until the active view has it.
        QTRY_VERIFY(QApplication::focusWidget() == main->ActiveView());
        xcb_connection_t* c = Connection();
        const xcb_keycode_t ctrl = KeycodeOf(c, kControlL), v = KeycodeOf(c, 'v'),
                            w = KeycodeOf(c, 'w'), f1 = KeycodeOf(c, kF1);
        // KeycodeOf returns 0 for a key the map lacks, so one missing key fails here instead of as
        // a timeout later.
        QVERIFY(ctrl && v && w && f1);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        TypeChord(c, {ctrl, v});
        // Two files plus the document made from the clipboard.
        QTRY_COMPARE(main->MdiArea()->subWindowList().size(), 3);
        QCOMPARE(ShownTitle(main->ActiveFrame()), QString("NewTxt1"));
        QTRY_VERIFY(QApplication::focusWidget() == main->ActiveView());
        TypeChord(c, {ctrl, w});
        QTRY_COMPARE(main->MdiArea()->subWindowList().size(), 2);
        // b.txt, not a.txt, must come back, since it was active just before the new document.
        QCOMPARE(ShownTitle(main->ActiveFrame()), QString("b.txt"));
        QTRY_VERIFY(QApplication::focusWidget() == main->ActiveView());
        TypeKey(c, f1);
        QTRY_VERIFY(main->HelpWindow() != nullptr);
    }

    void messageBoxIsCentredOnItsDialog() {
        Application& app = Start();
        ui::SetMessageHook({});  // the real box
        QDialog dialog(app.MainFrame());
        auto* edit = new QLineEdit(&dialog);
        edit->setGeometry(10, 10, 200, 24);
        dialog.resize(344, 190);
        dialog.move(200, 150);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QRect box;
        // Looks again every 10 ms until a modal widget is visible. The dialog itself is opened
        // with show() and is not modal, so it is not taken for the box.
        std::function<void()> look = [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible()) {
                QTimer::singleShot(10, look);
                return;
            }
            // The extra 100 ms let the window manager finish placing the box before it is
            // measured. Accepting it then ends the wait in ShowMessage.
            QTimer::singleShot(100, [&box, w] {
                // The client area: a window manager adds its frame around it.
                box = w->geometry();
                static_cast<QDialog*>(w)->accept();
            });
        };
        // Has to be queued before ShowMessage, which does not return until the box is closed. The
        // box's own event loop runs the timer.
        QTimer::singleShot(0, look);
        ui::ShowMessage(&dialog, QString::fromUtf8(ui::kMsgEnterInteger),
                        ui::MessageKind::Exclamation);
        const QRect client(dialog.mapToGlobal(QPoint(0, 0)), dialog.size());
        // One pixel of difference is allowed because halving rounds: a box 201 wide in a dialog
        // 344 wide leaves 143, so one side gets 71 and the other 72.
        QVERIFY2(qAbs(box.center().x() - client.center().x()) <= 1 &&
                     qAbs(box.center().y() - client.center().y()) <= 1,
                 qPrintable(QStringLiteral("box at %1,%2 %3x%4, dialog at %5,%6 %7x%8")
                                .arg(box.x())
                                .arg(box.y())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(client.x())
                                .arg(client.y())
                                .arg(client.width())
                                .arg(client.height())));
    }
};

QTEST_MAIN(XvfbTest)
#include "xvfb_test.moc"
