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

class CQuilloryApp;
class CQuilloryFrame;

class CMainFrame : public QMainWindow, public CFrameHost {
    Q_OBJECT
  public:
    explicit CMainFrame(CQuilloryApp& app);
    ~CMainFrame() override;

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    CQuilloryFrame* ActiveFrame() const;
    CQuilloryView* ActiveView() const;
    void AddFrame(CQuilloryFrame* frame);

    // The single command entry, for the active document window's view (or none): one lookup
    // in the registry, then one refresh of the menus and toolbar.
    bool OnCommand(std::uint16_t id);
    bool OnUpdateCommand(std::uint16_t id, CCmdUI& ui);
    const ui::CommandRegistry& Commands() const override { return commands_; }

    // CFrameHost
    QMenu* FormatMenu() override { return m_pFormatMenu; }
    void SetMessageText(const QString& text) override;
    // Enabled and checked states may have changed.
    void UpdateCommandUI();
    // Refreshes at once, or once the command that made the change returns.
    void DocumentChanged() override;
    const CKeycustList* KeyBindings() const override;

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
    int CurrentMenu() const { return m_nCurrentMenu; }
    const std::vector<QMenu*>& Menu2() const { return m_menu2; }
    const std::vector<QMenu*>& Menu3() const { return m_menu3; }
    QLabel* MessagePane() const { return m_pMessagePane; }
    QString IndicatorText(int pane) const;
    // The encoding guess of the active document ("UTF-8", "シフトJIS", ...); empty without one.
    QString EncodingText() const;
    void RefreshEncodingPane();
    void RefreshRecentFiles();
    void RefreshIndicators();
    void RefreshTitle();
    CHelpWindow* HelpWindow() const { return m_pHelp; }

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

    CQuilloryApp& m_app;
    QMdiArea* m_pMdiArea;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pMessagePane = nullptr;
    std::vector<QLabel*> m_indicators;
    QLabel* m_pEncodingPane = nullptr;
    std::vector<QMenu*> m_menu2;
    std::vector<QMenu*> m_menu3;
    QMenu* m_pFormatMenu = nullptr;
    std::vector<QMenu*> m_fileMenus;
    std::vector<QMenu*> m_windowMenus;
    std::multimap<std::uint16_t, QAction*> m_actions;
    int m_nCurrentMenu = 0;
    QPointer<CHelpWindow> m_pHelp;
    ui::CommandRegistry commands_;
};

}  // namespace quillory
