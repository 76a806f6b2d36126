// The windowed program: start-up, the message loop, shutdown.
#include <signal.h>

#include <QApplication>
#include <QStringList>

#include <new>

#include "res/strings.h"
#include "shell/app.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"

namespace {

// Out of memory in a handler the operations' own guard does not cover: a message, not an
// abort (an exception must not leave an event handler).
class CQuilloryApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override {
        try {
            return QApplication::notify(receiver, e);
        } catch (const std::bad_alloc&) {
            quillory::ui::ShowMessage(activeWindow(),
                                      QString::fromUtf8(quillory::res::kMsgOutOfMemory),
                                      quillory::ui::MessageKind::Exclamation);
            return false;
        }
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    // A FIFO whose reader went away while we wrote it is a failed save, not the end.
    ::signal(SIGPIPE, SIG_IGN);
    CQuilloryApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));
    QApplication::setQuitOnLastWindowClosed(false);
    quillory::CQuilloryApp app;
    // The shell has already split and unquoted the words; together they are the one path.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!app.InitInstance(args)) return app.ExitInstance();
    const int code = QApplication::exec();
    const int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
