// The windowed program: start-up, the message loop, shutdown.
#include <signal.h>

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <new>

#include "res/strings.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"

namespace {

// Out of memory in a handler the operations' own guard does not cover: a message, not an
// abort (an exception must not leave an event handler).
class GuardedApplication : public QApplication {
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
    // --help and --version answer without a display.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        if (help || std::strcmp(argv[i], "--version") == 0) {
            const QString text = help ? quillory::CommandLineHelp() : quillory::VersionText();
            std::fputs(text.toLocal8Bit().constData(), stdout);
            return 0;
        }
    }
    // A FIFO whose reader went away while we wrote it is a failed save, not the end.
    ::signal(SIGPIPE, SIG_IGN);
    GuardedApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt has taken its own options; every other word is a document (the shell split them).
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const quillory::CommandLine line = quillory::ParseCommandLine(args);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "quillory: %s (see 'quillory --help')\n",
                     line.error.toLocal8Bit().constData());
        return 2;
    }
    quillory::Application app;
    if (!app.Start(line.words)) return app.Shutdown();
    const int code = QApplication::exec();
    const int exitCode = app.Shutdown();
    return code != 0 ? code : exitCode;
}
