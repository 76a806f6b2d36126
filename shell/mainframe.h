// The main window: the document windows in a multiple-document area, the two menus, toolbar
// and status bar, its placement between runs, Paste into a new document, and help.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "shell/help.h"
#include "shell/placement.h"
#include "ui/command_dispatch.h"
#include "ui/command_registry.h"
#include "ui/view.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

namespace quillory {

class Application;
class DocumentWindow;

class MainWindow : public QMainWindow, public WindowHost {
    Q_OBJECT
  public:
    explicit MainWindow(Application& app);
    ~MainWindow() override;

    QMdiArea* MdiArea() const { return mdiArea_; }
    DocumentWindow* ActiveFrame() const;
    DocumentView* ActiveView() const;
    void AddFrame(DocumentWindow* frame);

    // The single command entry, for the active document window's view (or none): one lookup
    // in the registry, then one refresh of the menus and toolbar.
    bool OnCommand(std::uint16_t id);
    bool OnUpdateCommand(std::uint16_t id, CommandUi& ui);
    const ui::CommandRegistry& Commands() const override { return commands_; }
    // Where a part (or a test) adds a command handler while the window lives.
    ui::CommandRegistry& Commands() { return commands_; }

    // WindowHost
    QMenu* FormatMenu() override { return formatMenu_; }
    void SetMessageText(const QString& text) override;
    // The panes, the modified marks and every menu and toolbar state, at once.
    void UpdateCommandUI();
    // Something an item's state depends on changed (a document, the active window, the target,
    // the clipboard, a bar): the one notification after which the states are refreshed, once,
    // at once or when the command that made the change returns. Nothing else refreshes them,
    // but a menu that opens.
    void CommandStatesChanged();
    // Refreshes at once, or once the command that made the change returns.
    void DocumentChanged() override;
    const KeyBindingList* KeyBindings() const override;

    // ---- placement ("Settings"/"WindowPos") ----
    std::optional<WindowPlacement> ReadWindowPlacement();
    bool WriteWindowPlacement(const WindowPlacement& wp);
    static std::optional<WindowPlacement> ParsePlacement(const std::string& text);
    static std::string FormatPlacement(const WindowPlacement& wp);
    WindowPlacement GetWindowPlacement() const;
    void SetWindowPlacement(const WindowPlacement& wp);
    void InitialShowWindow(int nCmdShow);
    // Stores the placement (the first step of closing).
    void StorePlacement();

    // The menus in use: 2 without a document window, 3 with one.
    int CurrentMenu() const { return currentMenu_; }
    const std::vector<QMenu*>& Menu2() const { return menu2_; }
    const std::vector<QMenu*>& Menu3() const { return menu3_; }
    QLabel* MessagePane() const { return messagePane_; }
    QString IndicatorText(int pane) const;
    // The encoding guess of the active document ("UTF-8", "シフトJIS", ...); empty without one.
    QString EncodingText() const;
    void RefreshEncodingPane();
    void RefreshRecentFiles();
    void RefreshIndicators();
    void RefreshTitle();
    // Each document window's "*" and this window's follow their documents' modified flags.
    void RefreshModifiedMarks();
    void RefreshCommandStates();
    // The document window used last of those not in `leaving`; null when none is left.
    QMdiSubWindow* MostRecentFrameExcept(const std::vector<DocumentWindow*>& leaving) const;
    HelpViewer* HelpWindow() const { return help_; }

    void OnEditPaste();
    void OnHelpContents();
    void OnHelpKeyword();

  protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    // Menus, toolbar and accelerators: every action carries its command id in data().
    void BuildMenus();
    void BuildToolBar();
    void BuildAccelerators();
    void BuildStatusBar();
    QAction* MakeAction(const QString& label, std::uint16_t id);
    // What the command hooks see: the active document and view, if any, and this window.
    ui::CommandContext CommandContext() const;
    void ShowMenu(int which);
    void OnSubWindowActivated(QMdiSubWindow* w);
    void FillWindowMenu(QMenu* menu);
    // This window's own commands (paste, help keyword, settings, windows, bars).
    void RegisterCommands();
    void TileWindows(bool sideBySide);
    void ArrangeIcons();

    Application& app_;
    QMdiArea* mdiArea_;
    QToolBar* toolBar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    std::vector<QLabel*> indicators_;
    QLabel* encodingPane_ = nullptr;
    std::vector<QMenu*> menu2_;
    std::vector<QMenu*> menu3_;
    QMenu* formatMenu_ = nullptr;
    std::vector<QMenu*> fileMenus_;
    std::vector<QMenu*> windowMenus_;
    std::multimap<std::uint16_t, QAction*> actions_;
    int currentMenu_ = 0;
    QPointer<HelpViewer> help_;
    bool statesStale_ = false;  // a change since the last refresh of the states
    ui::CommandRegistry commands_;
};

}  // namespace quillory
