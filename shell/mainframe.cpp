#include "shell/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <cstdio>

#include "res/strings.h"
#include "shell/app.h"
#include "shell/help.h"
#include "shell/lock_keys.h"
#include "shell/settings_dlg.h"
#include "ui/command_dispatch.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/display.h"
#include "ui/file_messages.h"
#include "ui/frame.h"
#include "ui/menu_key_text.h"
#include "ui/menus.h"
#include "ui/shared_mnemonics.h"

namespace quillory {

namespace {

const char kIdleText[] = "ﾚﾃﾞｨ";

}  // namespace

CMainFrame::CMainFrame(CQuilloryApp& app) : m_app(app), m_pMdiArea(new QMdiArea(this)) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QString::fromUtf8(res::kAppTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillory.png")));
    m_pMdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_pMdiArea->setBackground(QColor(128, 128, 128));
    setCentralWidget(m_pMdiArea);
    BuildMenus();
    BuildToolBar();
    BuildAccelerators();
    BuildStatusBar();
    RegisterCommands();
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    ShowMenu(2);
    RefreshRecentFiles();
    // The lock keys change while any of our windows has the keyboard.
    qApp->installEventFilter(this);
    resize(800, 600);
}

CMainFrame::~CMainFrame() {
    // The area and its windows go after this object; they must not call back into it.
    disconnect(m_pMdiArea, nullptr, this, nullptr);
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList()) w->removeEventFilter(this);
    qApp->removeEventFilter(this);
    delete m_pHelp;
}

// ---------------------------------------------------------------------------------------------
// Menus, toolbar, accelerators

QAction* CMainFrame::MakeAction(const QString& label, std::uint16_t id) {
    auto* a = new QAction(label, this);
    a->setData(static_cast<int>(id));
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions.emplace(id, a);
    return a;
}

void CMainFrame::BuildMenus() {
    // Both menus come from the command table; the window swaps them in ShowMenu.
    ui::UseFirstOfSharedMnemonics(menuBar());
    const ui::CommandSink sink = [this](std::uint16_t id) { OnCommand(id); };
    for (const ui::MenuKind kind : {ui::MenuKind::NoDocument, ui::MenuKind::Document}) {
        ui::BuiltMenus built = ui::BuildMenus(this, kind, sink, {});
        for (QAction* a : built.actions) m_actions.emplace(ui::ActionCommandId(a), a);
        // The recent files go between the placeholder and the separator after it.
        QAction* placeholder = built.recentFilePlaceholder;
        placeholder->setObjectName(QStringLiteral("mruPlaceholder"));
        const QList<QAction*> items = built.fileMenu->actions();
        const qsizetype at = items.indexOf(placeholder);
        if (at >= 0 && at + 1 < items.size())
            items[at + 1]->setObjectName(QStringLiteral("mruEnd"));
        m_fileMenus.push_back(built.fileMenu);
        if (QMenu* w = built.windowMenu) {
            connect(w, &QMenu::aboutToShow, this, [this, w] { FillWindowMenu(w); });
            m_windowMenus.push_back(w);
        }
        (kind == ui::MenuKind::Document ? m_menu3 : m_menu2) = built.topLevel;
    }
    m_pFormatMenu = m_menu3.at(ui::kFormatMenuIndex);
    m_pFormatMenu->setObjectName(QStringLiteral("formatMenu"));
    for (const auto* list : {&m_menu2, &m_menu3})
        for (QMenu* m : *list) connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
}

void CMainFrame::BuildToolBar() {
    m_pToolBar = addToolBar(QStringLiteral("ツールバー"));
    m_pToolBar->setObjectName(QStringLiteral("toolBar"));
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (QAction* a : ui::BuildToolBar(m_pToolBar, [this](std::uint16_t id) { OnCommand(id); }))
        m_actions.emplace(ui::ActionCommandId(a), a);
}

void CMainFrame::BuildAccelerators() {
    ui::BuildAccelerators(this, [this](std::uint16_t id) { OnCommand(id); });
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("statusBar"));
    m_pMessagePane = new QLabel(QString::fromUtf8(kIdleText), sb);
    m_pMessagePane->setObjectName(QStringLiteral("messagePane"));
    sb->addWidget(m_pMessagePane, 1);
    const QFontMetrics fm(sb->font());
    // The guess pane keeps the width of its longest name.
    m_pEncodingPane = new QLabel(sb);
    m_pEncodingPane->setObjectName(QStringLiteral("encodingPane"));
    m_pEncodingPane->setAlignment(Qt::AlignCenter);
    m_pEncodingPane->setFrameShape(QFrame::Panel);
    m_pEncodingPane->setFrameShadow(QFrame::Sunken);
    int widest = 0;
    for (const char* name : {res::kEncodingShiftJis, res::kEncodingUtf16Le, res::kEncodingBinary})
        widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(name)));
    m_pEncodingPane->setFixedWidth(widest + 12);
    sb->addPermanentWidget(m_pEncodingPane);
    for (const char* text : {"KANA", "CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(sb);
        pane->setObjectName(QString::fromLatin1(text));
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        // The pane keeps its width while its key is off.
        pane->setFixedWidth(fm.horizontalAdvance(QString::fromLatin1(text)) + 12);
        sb->addPermanentWidget(pane);
        m_indicators.push_back(pane);
    }
    RefreshIndicators();
}

void CMainFrame::ShowMenu(int which) {
    if (m_nCurrentMenu == which) return;
    m_nCurrentMenu = which;
    QMenuBar* bar = menuBar();
    bar->clear();
    for (QMenu* m : which == 3 ? m_menu3 : m_menu2) bar->addAction(m->menuAction());
}

// ---------------------------------------------------------------------------------------------
// Command routing

CQuilloryFrame* CMainFrame::ActiveFrame() const {
    return qobject_cast<CQuilloryFrame*>(m_pMdiArea->activeSubWindow());
}

CQuilloryView* CMainFrame::ActiveView() const {
    CQuilloryFrame* f = ActiveFrame();
    return f ? f->View() : nullptr;
}

bool CMainFrame::OnCommand(std::uint16_t id) {
    return commands_.Dispatch(id, CommandContext());
}

void CMainFrame::DocumentChanged() {
    if (!commands_.Dispatching()) UpdateCommandUI();
}

bool CMainFrame::OnUpdateCommand(std::uint16_t id, CCmdUI& ui) {
    const std::optional<ui::CommandState> s = commands_.State(id, CommandContext());
    if (!s) return false;
    ui.enabled = s->enabled;
    ui.checkable = s->checkable;
    ui.checked = s->checked;
    return true;
}

const CKeycustList* CMainFrame::KeyBindings() const {
    return &m_app.KeyBindings();
}

ui::CommandContext CMainFrame::CommandContext() const {
    ui::CommandContext c;
    c.parent = const_cast<CMainFrame*>(this);
    if (CQuilloryFrame* f = ActiveFrame()) {
        c.doc = &f->GetDocument();
        c.view = f->View();
    }
    return c;
}

void CMainFrame::UpdateCommandUI() {
    RefreshEncodingPane();
    for (auto& [id, action] : m_actions) {
        CCmdUI ui;
        const bool handled = OnUpdateCommand(id, ui);
        action->setEnabled(handled && ui.enabled);
        action->setCheckable(ui.checkable);
        if (ui.checkable) action->setChecked(ui.checked);
    }
}

void CMainFrame::RegisterCommands() {
    using ui::CommandContext;
    using ui::CommandState;
    auto always = [](const CommandContext&) { return CommandState{}; };
    auto withWindow = [this](const CommandContext&) {
        CommandState s;
        s.enabled = ActiveFrame() != nullptr;
        return s;
    };
    auto add = [this](std::uint16_t id, std::function<void()> run, ui::CommandRegistry::Updater u) {
        commands_.Add(
            id, [run = std::move(run)](const CommandContext&) { run(); }, std::move(u));
    };
    add(
        cmd::ID_EDIT_PASTE, [this] { OnEditPaste(); }, always);
    add(
        cmd::ID_HELP_KEYWORD, [this] { OnHelpKeyword(); }, always);
    add(
        cmd::ID_OPTIONS_SETTINGS, [this] { RunSettingsCommand(m_app.Profile(), this); }, always);
    commands_.Add(
        cmd::ID_WINDOW_NEW,
        [this](const CommandContext& c) {
            if (c.doc) m_app.CreateFrame(*c.doc);
        },
        withWindow);
    add(
        cmd::ID_WINDOW_CASCADE, [this] { m_pMdiArea->cascadeSubWindows(); }, withWindow);
    add(
        cmd::ID_WINDOW_TILE_HORZ, [this] { TileWindows(false); }, withWindow);
    add(
        cmd::ID_WINDOW_TILE_VERT, [this] { TileWindows(true); }, withWindow);
    add(
        cmd::ID_WINDOW_ARRANGE, [this] { ArrangeIcons(); }, withWindow);
    auto shown = [](const QWidget* w) {
        return [w](const CommandContext&) {
            CommandState s;
            s.checkable = true;
            s.checked = w->isVisible();
            return s;
        };
    };
    add(
        cmd::ID_VIEW_TOOLBAR, [this] { m_pToolBar->setVisible(!m_pToolBar->isVisible()); },
        shown(m_pToolBar));
    add(
        cmd::ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        shown(statusBar()));
    m_app.RegisterCommands(commands_);
    commands_.SetAfterDispatch([this] { UpdateCommandUI(); });
}

// ---------------------------------------------------------------------------------------------
// Document windows

void CMainFrame::AddFrame(CQuilloryFrame* frame) {
    m_pMdiArea->addSubWindow(frame);
    frame->installEventFilter(this);
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* w) {
    // The last window's close leaves no active window: back to menu 2.
    const bool any = !m_pMdiArea->subWindowList().isEmpty();
    ShowMenu(any ? 3 : 2);
    if (w) UpdateMenus(m_app.KeyBindings(), this);  // the key texts of the document menu
    RefreshTitle();
    UpdateCommandUI();
}

void CMainFrame::RefreshTitle() {
    QString title = QString::fromUtf8(res::kAppTitle);
    if (CQuilloryFrame* f = ActiveFrame()) title += QStringLiteral(" - ") + f->windowTitle();
    setWindowTitle(title);
}

void CMainFrame::FillWindowMenu(QMenu* menu) {
    // Drop the previous list of windows (everything after the fixed items).
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions)
        if (a->property("windowList").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
    if (windows.isEmpty()) return;
    QAction* sep = menu->addSeparator();
    sep->setProperty("windowList", true);
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        ++n;
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle()));
        a->setProperty("windowList", true);
        a->setCheckable(true);
        a->setChecked(w == m_pMdiArea->activeSubWindow());
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) {
                if (target->isMinimized()) target->showNormal();
                m_pMdiArea->setActiveSubWindow(target);
            }
        });
    }
}

void CMainFrame::TileWindows(bool sideBySide) {
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (!w->isMinimized()) windows.push_back(w);
    if (windows.empty()) return;
    const QRect area = m_pMdiArea->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[static_cast<std::size_t>(i)];
        if (w->isMaximized()) w->showNormal();
        if (sideBySide) {
            const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
            w->setGeometry(x0, 0, x1 - x0, area.height());
        } else {
            const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
            w->setGeometry(0, y0, area.width(), y1 - y0);
        }
    }
}

void CMainFrame::ArrangeIcons() {
    const QRect area = m_pMdiArea->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList()) {
        if (!w->isMinimized()) continue;
        const QSize s = w->size();
        w->move(x, area.height() - s.height());
        x += s.width();
    }
}

// ---------------------------------------------------------------------------------------------
// Status bar

void CMainFrame::SetMessageText(const QString& text) {
    m_pMessagePane->setText(text);
}

QString CMainFrame::IndicatorText(int pane) const {
    if (pane < 0 || pane >= static_cast<int>(m_indicators.size())) return {};
    return m_indicators[static_cast<std::size_t>(pane)]->text();
}

QString CMainFrame::EncodingText() const {
    return m_pEncodingPane ? m_pEncodingPane->text() : QString();
}

void CMainFrame::RefreshEncodingPane() {
    if (!m_pEncodingPane) return;
    CQuilloryFrame* f = ActiveFrame();
    // The document works its guess out again only after an operation changed it.
    const QString text = f ? ui::EncodingPaneText(f->GetDocument().Guess().encoding) : QString();
    if (m_pEncodingPane->text() != text) m_pEncodingPane->setText(text);
}

void CMainFrame::RefreshIndicators() {
    static const char* const kTexts[] = {"KANA", "CAP", "NUM", "SCRL"};
    const LockKeys keys = ReadLockKeys();
    const bool on[] = {keys.kana, keys.caps, keys.num, keys.scroll};
    for (std::size_t i = 0; i < m_indicators.size(); ++i) {
        const QString text = on[i] ? QString::fromLatin1(kTexts[i]) : QString();
        if (m_indicators[i]->text() != text) m_indicators[i]->setText(text);
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock ||
            key == Qt::Key_Kana_Lock || key == Qt::Key_Kana_Shift)
            RefreshIndicators();
    } else if (e->type() == QEvent::WindowActivate && watched == this) {
        RefreshIndicators();
    } else if (e->type() == QEvent::WindowTitleChange &&
               (watched == this || qobject_cast<CQuilloryFrame*>(watched))) {
        // A maximised document window adds " - [name]" to this title: the name stays once.
        RefreshTitle();
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Recent files

void CMainFrame::RefreshRecentFiles() {
    const QStringList& files = m_app.RecentFiles();
    for (QMenu* menu : m_fileMenus) {
        QAction* placeholder = nullptr;
        QAction* end = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("mruPlaceholder")) placeholder = a;
            if (a->objectName() == QLatin1String("mruEnd")) end = a;
            if (a->property("mruEntry").toBool()) {
                menu->removeAction(a);
                for (auto it = m_actions.begin(); it != m_actions.end();)
                    it = it->second == a ? m_actions.erase(it) : std::next(it);
                a->deleteLater();
            }
        }
        if (!placeholder || !end) continue;
        placeholder->setVisible(files.isEmpty());
        for (int i = 0; i < files.size(); ++i) {
            const QString label =
                QStringLiteral("&%1 %2").arg(i + 1).arg(CQuilloryApp::AbbreviatePath(files[i]));
            QAction* a = MakeAction(label, static_cast<std::uint16_t>(cmd::ID_FILE_MRU_FILE1 + i));
            a->setProperty("mruEntry", true);
            a->setStatusTip(QStringLiteral("この文書を開く"));
            menu->insertAction(end, a);
        }
    }
    UpdateCommandUI();
}

// ---------------------------------------------------------------------------------------------
// Placement

std::optional<WindowPlacement> CMainFrame::ParsePlacement(const std::string& text) {
    return quillory::ParsePlacement(text);
}

std::string CMainFrame::FormatPlacement(const WindowPlacement& wp) {
    return quillory::FormatPlacement(wp);
}

std::optional<WindowPlacement> CMainFrame::ReadWindowPlacement() {
    return ParsePlacement(m_app.Profile().GetProfileString("Settings", "WindowPos", ""));
}

bool CMainFrame::WriteWindowPlacement(const WindowPlacement& wp) {
    return m_app.Profile().WriteProfileString("Settings", "WindowPos", FormatPlacement(wp));
}

WindowPlacement CMainFrame::GetWindowPlacement() const {
    WindowPlacement wp;
    const Qt::WindowStates state = windowState();
    wp.showCmd = (state & Qt::WindowMinimized) ? 2 : (state & Qt::WindowMaximized) ? 3 : 1;
    wp.flags = (state & Qt::WindowMaximized) ? 2 : 0;
    QRect normal = (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
                       ? normalGeometry()
                       : geometry();
    if (!normal.isValid()) normal = geometry();
    wp.left = normal.left();
    wp.top = normal.top();
    wp.right = normal.left() + normal.width();
    wp.bottom = normal.top() + normal.height();
    return wp;
}

void CMainFrame::SetWindowPlacement(const WindowPlacement& wp) {
    if (std::optional<QRect> r = PlacementRect(wp)) setGeometry(*r);
}

void CMainFrame::InitialShowWindow(int nCmdShow) {
    bool restoreMaximized = false;
    if (std::optional<WindowPlacement> wp = ReadWindowPlacement()) {
        if (nCmdShow != 1) wp->showCmd = static_cast<unsigned>(nCmdShow);
        SetWindowPlacement(*wp);
        nCmdShow = static_cast<int>(wp->showCmd);
        restoreMaximized = (wp->flags & 2) != 0;
    }
    switch (nCmdShow) {
        case 0:
            break;  // hidden
        case 3:
            showMaximized();
            break;
        case 2:
        case 6:
        case 7:
            setWindowState(restoreMaximized ? (Qt::WindowMinimized | Qt::WindowMaximized)
                                            : Qt::WindowMinimized);
            show();
            break;
        default:
            showNormal();
            break;
    }
}

void CMainFrame::StorePlacement() {
    WriteWindowPlacement(GetWindowPlacement());
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    StorePlacement();
    if (!m_app.SaveAllModified()) {
        e->ignore();
        return;
    }
    m_app.CloseAllDocuments();
    if (m_pHelp) m_pHelp->close();
    e->accept();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------------------------------------
// Paste and help

void CMainFrame::OnEditPaste() {
    m_app.NewDocumentFromClipboard();
}

void CMainFrame::OnHelpContents() {
    if (!m_pHelp) m_pHelp = new CHelpWindow(nullptr);
    if (!m_pHelp->Load(HelpFilePath())) {
        ui::ShowMessage(this, MissingHelpText(HelpFilePath()), ui::MessageKind::Exclamation);
        return;
    }
    m_pHelp->ShowContents();
}

void CMainFrame::OnHelpKeyword() {
    if (!m_pHelp) m_pHelp = new CHelpWindow(nullptr);
    if (!m_pHelp->Load(HelpFilePath())) {
        ui::ShowMessage(this, MissingHelpText(HelpFilePath()), ui::MessageKind::Exclamation);
        return;
    }
    m_pHelp->ShowKeywordSearch(QString());
}

}  // namespace quillory
