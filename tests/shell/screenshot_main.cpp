// Starts the program on a file, selects some target lines and saves a picture of the screen
// (run by hand under Xvfb: screenshot OUT.png FILE [help|menu|file|yen|modified|dialog:...];
// file: the ﾌｧｲﾙ menu open as Alt+F opens it; yen: with 0x5C shown as ¥; modified: the
// document changed since it was read).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/help.h"
#include "shell/mainframe.h"
#include "ui/frame.h"
#include "ui/view.h"

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    if (argc < 3) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString conf = QDir::tempPath() + QStringLiteral("/quillory-shot.conf");
    QFile::remove(conf);
    const QByteArray mode = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    if (mode == "yen") {
        quillory::IniSettings settings(conf.toStdString());
        settings.WriteInt("System", "YenSign", 1);
    }
    quillory::Application app(std::make_unique<quillory::IniSettings>(conf.toStdString()));
    app.Start({QString::fromLocal8Bit(argv[2])});
    quillory::MainWindow* main = app.MainFrame();
    main->setGeometry(0, 0, 900, 560);
    if (quillory::DocumentWindow* f = main->ActiveFrame()) {
        f->setGeometry(10, 10, 860, 420);
        quillory::Document& doc = f->GetDocument();
        doc.SetTarget(doc.Target().WithRange(3, 5));
        doc.UpdateAllViews();
        main->SetMessageText(QStringLiteral("12,4"));
    }
    const bool help = mode == "help";
    if (mode == "modified")
        if (quillory::DocumentWindow* f = main->ActiveFrame()) {
            f->GetDocument().SetModifiedFlag(true);
            main->UpdateCommandUI();
        }
    if (mode == "menu") {
        if (quillory::DocumentWindow* f = main->ActiveFrame()) {
            f->showMaximized();
            QTimer::singleShot(300, [f] {
                QWidget* vp = f->View()->viewport();
                const QPoint at(200, 90);
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(at),
                                  QPointF(vp->mapToGlobal(at)), Qt::RightButton, Qt::RightButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(vp, &press);
            });
        }
    }
    // A dialog of a command, shown over the window. "bad" then types a value its check refuses
    // and presses OK, so the message box shows too; a number presses that button of it (165:
    // the print format's font button, 106: the editor dialog's browse button); "tabN" shows the
    // Nth page of its tabs (the print dialog's options: dialog:57607:tab1).
    if (mode.startsWith("dialog:")) {
        const QList<QByteArray> parts = mode.split(':');
        const int id = parts.value(1).toInt();
        const QByteArray then = parts.value(2);
        QTimer::singleShot(300, [then] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) return;
            if (then == "bad") {
                if (auto* edit = w->findChild<QLineEdit*>()) {
                    edit->setText(QStringLiteral("x"));
                    if (auto* ok = w->findChild<QPushButton*>(QStringLiteral("1")))
                        QTimer::singleShot(0, ok, &QPushButton::click);
                }
            } else if (then.startsWith("tab")) {
                // The print dialog shows its copies and options tabs after its options button.
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->text().startsWith(QStringLiteral("オプション")) ||
                        b->text().startsWith(QStringLiteral("&Options")))
                        b->click();
                QTimer::singleShot(100, [then] {
                    for (QWidget* top : QApplication::topLevelWidgets())
                        for (QTabWidget* tabs : top->findChildren<QTabWidget*>())
                            tabs->setCurrentIndex(then.mid(3).toInt());
                });
            } else if (!then.isEmpty()) {
                if (auto* button = w->findChild<QPushButton*>(QString::fromLatin1(then)))
                    QTimer::singleShot(0, button, &QPushButton::click);
            }
        });
        QTimer::singleShot(100, [main, id] { main->OnCommand(static_cast<std::uint16_t>(id)); });
    }
    if (mode == "file") {
        QTimer::singleShot(300, [main] {
            if (QWidget* focus = QApplication::focusWidget()) {
                QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
                QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
                QCoreApplication::sendEvent(focus, &alt);
                QCoreApplication::sendEvent(focus, &altUp);
            }
            // The bar is active now; F opens ﾌｧｲﾙ as Alt+F does.
            QKeyEvent f(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
            QCoreApplication::sendEvent(main->menuBar(), &f);
        });
    }
    if (help) {
        main->OnHelpKeyword();
        if (QWidget* h = main->HelpWindow()) h->setGeometry(60, 40, 820, 540);
    }
    QTimer::singleShot(800, [&] {
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        if (shot.isNull() || qgetenv("QT_QPA_PLATFORM") == "offscreen") shot = main->grab();
        shot.save(out);
        QApplication::exit(0);
    });
    return QApplication::exec();
}
