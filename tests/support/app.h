// The application object and modal dialogs, for the tests of the windowed parts.
#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace quillory::testing {

// One QApplication for the whole test program, made on first use.
inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "quillory_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

// Runs `step` once the next modal dialog is up.
inline void WhenModal(std::function<void(QWidget*)> step) {
    QTimer::singleShot(0, [step] {
        if (QWidget* w = QApplication::activeModalWidget())
            step(w);
        else
            WhenModal(step);
    });
}

}  // namespace quillory::testing
