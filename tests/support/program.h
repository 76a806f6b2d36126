// The whole program on a settings file of the test's own, in a temporary folder: for the Qt Test
// programs of the main window, which derive from it beside QObject.
#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "ui/frame.h"

namespace quillory::testing {

class ProgramFixture {
  protected:
    std::unique_ptr<QTemporaryDir> dir_;  // made afresh by each test's init()
    std::unique_ptr<Application> app_;

    QString ConfPath() const { return dir_->filePath(QStringLiteral("Quillory.conf")); }
    QString File(const QString& name) const { return dir_->filePath(name); }

    // A fresh program on the test's settings file.
    Application& Start(const QStringList& args = {}) {
        app_.reset();
        DocumentWindow::g_showCmd = 1;
        app_ =
            std::make_unique<Application>(std::make_unique<IniSettings>(ConfPath().toStdString()));
        app_->Start(args);
        return *app_;
    }
    void Stop() {
        if (!app_) return;
        app_->MainFrame()->close();
        app_->Shutdown();
        app_.reset();
    }
};

}  // namespace quillory::testing
