// The windowed program: start-up, the message loop, shutdown.
#include <QApplication>
#include <QStringList>

#include "shell/app.h"

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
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
