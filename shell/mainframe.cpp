/*
 * Runs the main window around an MDI area. Menus, toolbar and shortcuts send command ids to
 * OnCommand, which dispatches them through a registry together with the active window's document
 * and view. The registry also answers what state a command is in, and RefreshCommandStates copies
 * that into the actions kept in actions_. A change reported while a command runs only sets
 * statesStale_, and the hook after the dispatch does the refresh. Window activation, title changes
 * and document changes bring the title, the modified marks and the encoding pane up to date.
 */
#include "shell/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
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
#include "ui/encoding_pane.h"
#include "ui/file_messages.h"
#include "ui/frame.h"
#include "ui/menu_key_text.h"
#include "ui/menus.h"
#include "ui/shared_mnemonics.h"

namespace quillory {

namespace {

const char kIdleText[] = "ﾚﾃﾞｨ";

}  // namespace

MainWindow::MainWindow(Application& app) : app_(app), mdiArea_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QString::fromUtf8(res::kAppTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillory.png")));
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setBackground(QColor(128, 128, 128));
    // Closing a window goes back to the one used before it, as in every MDI program.
    mdiArea_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(mdiArea_);
    // The order matters. RegisterCommands copies the toolBar_ pointer into a command's updater, so
    // the toolbar must exist by then. RefreshRecentFiles fills the file menus made by BuildMenus
    // and ends with a state refresh, which asks the registered commands.
    BuildMenus();
    BuildToolBar();
    BuildAccelerators();
    BuildStatusBar();
    RegisterCommands();
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &MainWindow::OnSubWindowActivated);
    connect(toolBar_, &QToolBar::visibilityChanged, this, &MainWindow::CommandStatesChanged);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &MainWindow::CommandStatesChanged);
    ShowMenu(2);
    RefreshRecentFiles();
    // The lock keys change while any of our windows has the keyboard.
    qApp->installEventFilter(this);
    resize(800, 600);
}

MainWindow::~MainWindow() {
    // The area and its windows go after this object; they must not call back into it.
    disconnect(mdiArea_, nullptr, this, nullptr);
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) w->removeEventFilter(this);
    qApp->removeEventFilter(this);
    // The help window is created without a parent, so nothing else deletes it. Deleting null does
    // nothing.
    delete help_;
}

// ---------------------------------------------------------------------------------------------
// Menus, toolbar, accelerators

QAction* MainWindow::MakeAction(const QString& label, std::uint16_t id) {
    // The window owns the action, and its entry in actions_ is what lets RefreshCommandStates
    // enable or check it. An action deleted earlier than the window must leave actions_ first, as
    // RefreshRecentFiles sees to.
    auto* a = new QAction(label, this);
    a->setData(static_cast<int>(id));
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_.emplace(id, a);
    return a;
}

void MainWindow::BuildMenus() {
    // Both menus come from the command table; the window swaps them in ShowMenu.
    ui::UseFirstOfSharedMnemonics(menuBar());
    const ui::CommandSink sink = [this](std::uint16_t id) { OnCommand(id); };
    // Each pass builds a complete set of menus with its own actions: menu2_ for the window without
    // documents, menu3_ for the one with them. The digits are the values ShowMenu takes.
    for (const ui::MenuKind kind : {ui::MenuKind::NoDocument, ui::MenuKind::Document}) {
        ui::BuiltMenus built = ui::BuildMenus(this, kind, sink, {});
        for (QAction* a : built.actions) actions_.emplace(ui::ActionCommandId(a), a);
        // The recent files go between the placeholder and the separator after it.
        QAction* placeholder = built.recentFilePlaceholder;
        placeholder->setObjectName(QStringLiteral("mruPlaceholder"));
        const QList<QAction*> items = built.fileMenu->actions();
        // The item after the placeholder is named as the end mark, and new entries go in front of
        // it. RefreshRecentFiles finds both by object name and adds nothing to a menu that lacks
        // either.
        const qsizetype at = items.indexOf(placeholder);
        if (at >= 0 && at + 1 < items.size())
            items[at + 1]->setObjectName(QStringLiteral("mruEnd"));
        fileMenus_.push_back(built.fileMenu);
        if (QMenu* w = built.windowMenu) {
            connect(w, &QMenu::aboutToShow, this, [this, w] { FillWindowMenu(w); });
            windowMenus_.push_back(w);
        }
        (kind == ui::MenuKind::Document ? menu3_ : menu2_) = built.topLevel;
    }
    formatMenu_ = menu3_.at(ui::kFormatMenuIndex);
    formatMenu_->setObjectName(QStringLiteral("formatMenu"));
    // Asking again just before a menu opens also catches changes that nobody reported.
    for (const auto* list : {&menu2_, &menu3_})
        for (QMenu* m : *list) connect(m, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandUI);
}

void MainWindow::BuildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("ツールバー"));
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    for (QAction* a : ui::BuildToolBar(toolBar_, [this](std::uint16_t id) { OnCommand(id); }))
        actions_.emplace(ui::ActionCommandId(a), a);
}

void MainWindow::BuildAccelerators() {
    // These are not entered in actions_, so RefreshCommandStates does not touch them.
    ui::BuildAccelerators(this, [this](std::uint16_t id) { OnCommand(id); });
}

void MainWindow::BuildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("statusBar"));
    messagePane_ = new QLabel(QString::fromUtf8(kIdleText), sb);
    messagePane_->setObjectName(QStringLiteral("messagePane"));
    sb->addWidget(messagePane_, 1);
    const QFontMetrics fm(sb->font());
    // The guess pane keeps the width of its longest name.
    encodingPane_ = new QLabel(sb);
    encodingPane_->setObjectName(QStringLiteral("encodingPane"));
    encodingPane_->setAlignment(Qt::AlignCenter);
    encodingPane_->setFrameShape(QFrame::Panel);
    encodingPane_->setFrameShadow(QFrame::Sunken);
    int widest = 0;
    for (const char* name : {res::kEncodingShiftJis, res::kEncodingUtf16Le, res::kEncodingBinary})
        widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(name)));
    // These texts are patterns with a place for the encoding's name, so they are measured filled
    // in, not as they stand.
    for (const char* form : {res::kEncodingMostly, res::kEncodingGuessed, res::kEncodingPicked})
        widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(form).arg(
                                      QString::fromUtf8(res::kEncodingUtf16Le))));
    widest =
        std::max(widest, fm.horizontalAdvance(QString::fromUtf8(res::kEncodingMostly)
                                                  .arg(QString::fromUtf8(res::kEncodingShiftJis))));
    // The 12 pixels leave room for the sunken frame: a widest text of 90 makes a pane of 102. A
    // fixed width keeps the neighbouring panes still when the text changes.
    encodingPane_->setFixedWidth(widest + 12);
    sb->addPermanentWidget(encodingPane_);
    // The order is shared with RefreshIndicators and IndicatorText, which find a pane by its
    // index: 0 is KANA, 3 is SCRL. Change it in all of them together.
    for (const char* text : {"KANA", "CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(sb);
        pane->setObjectName(QString::fromLatin1(text));
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        // The pane keeps its width while its key is off.
        pane->setFixedWidth(fm.horizontalAdvance(QString::fromLatin1(text)) + 12);
        sb->addPermanentWidget(pane);
        indicators_.push_back(pane);
    }
    RefreshIndicators();
}

void MainWindow::ShowMenu(int which) {
    if (currentMenu_ == which) return;
    currentMenu_ = which;
    QMenuBar* bar = menuBar();
    // clear() takes the menus off the bar without deleting them, so the same ones can be put back
    // later.
    bar->clear();
    for (QMenu* m : which == 3 ? menu3_ : menu2_) bar->addAction(m->menuAction());
}

// ---------------------------------------------------------------------------------------------
// Command routing

DocumentWindow* MainWindow::ActiveFrame() const {
    // Null when no window is active. ActiveView and CommandContext pass that on as a null view and
    // document.
    return qobject_cast<DocumentWindow*>(mdiArea_->activeSubWindow());
}

DocumentView* MainWindow::ActiveView() const {
    DocumentWindow* f = ActiveFrame();
    return f ? f->View() : nullptr;
}

bool MainWindow::OnCommand(std::uint16_t id) {
    // The context is made anew for each dispatch, so a command acts on the window that is active
    // at that moment.
    return commands_.Dispatch(id, CommandContext());
}

void MainWindow::DocumentChanged() {
    // The pane and the marks follow the change at once, before any message about it.
    RefreshEncodingPane();
    RefreshModifiedMarks();
    CommandStatesChanged();
}

void MainWindow::CommandStatesChanged() {
    // A command that reports three changes causes one refresh: each report sets the flag, and the
    // hook set in RegisterCommands looks at it when the command is done. Outside a command the
    // refresh happens at once.
    statesStale_ = true;
    if (!commands_.Dispatching()) RefreshCommandStates();
}

bool MainWindow::OnUpdateCommand(std::uint16_t id, CommandUi& ui) {
    const std::optional<ui::CommandState> s = commands_.State(id, CommandContext());
    // An id the registry does not know leaves `ui` untouched, and RefreshCommandStates then
    // disables its action.
    if (!s) return false;
    ui.enabled = s->enabled;
    ui.checkable = s->checkable;
    ui.checked = s->checked;
    return true;
}

const KeyBindingList* MainWindow::KeyBindings() const {
    return &app_.KeyBindings();
}

ui::CommandContext MainWindow::CommandContext() const {
    ui::CommandContext c;
    // The context carries a plain pointer to its parent window, while this method is const so that
    // state queries can use it too.
    c.parent = const_cast<MainWindow*>(this);
    if (DocumentWindow* f = ActiveFrame()) {
        c.doc = &f->GetDocument();
        c.view = f->View();
    }
    return c;
}

void MainWindow::UpdateCommandUI() {
    RefreshEncodingPane();
    RefreshModifiedMarks();
    RefreshCommandStates();
}

void MainWindow::RefreshCommandStates() {
    // Cleared before the loop, so that a change marked while the loop runs is not wiped out at its
    // end.
    statesStale_ = false;
    for (auto& [id, action] : actions_) {
        CommandUi ui;
        const bool handled = OnUpdateCommand(id, ui);
        action->setEnabled(handled && ui.enabled);
        action->setCheckable(ui.checkable);
        // setChecked sends toggled but not triggered, so showing a state here does not run the
        // command again.
        if (ui.checkable) action->setChecked(ui.checked);
    }
}

void MainWindow::RegisterCommands() {
    using ui::CommandContext;
    using ui::CommandState;
    auto always = [](const CommandContext&) { return CommandState{}; };
    // For commands that need a document window; without one they are greyed out.
    auto withWindow = [this](const CommandContext&) {
        CommandState s;
        s.enabled = ActiveFrame() != nullptr;
        return s;
    };
    // Wraps a handler that has no use for the context. ID_WINDOW_NEW is added directly because it
    // needs the context's document.
    auto add = [this](std::uint16_t id, std::function<void()> run, ui::CommandRegistry::Updater u) {
        commands_.Add(
            id, [run = std::move(run)](const CommandContext&) { run(); }, std::move(u));
    };
    add(
        cmd::ID_EDIT_PASTE, [this] { OnEditPaste(); }, always);
    add(
        cmd::ID_HELP_KEYWORD, [this] { OnHelpKeyword(); }, always);
    add(
        cmd::ID_OPTIONS_SETTINGS,
        [this] {
            // How the views draw 0x5C may have changed.
            if (RunSettingsCommand(app_.Profile(), this))
                for (QMdiSubWindow* w : mdiArea_->subWindowList())
                    if (auto* f = qobject_cast<DocumentWindow*>(w)) f->View()->viewport()->update();
        },
        always);
    commands_.Add(
        cmd::ID_WINDOW_NEW,
        [this](const CommandContext& c) {
            // The updater greys the item out, but the handler still checks for itself, as a
            // dispatch can come with no window active.
            if (c.doc) app_.CreateFrame(*c.doc);
        },
        withWindow);
    add(
        cmd::ID_WINDOW_CASCADE, [this] { mdiArea_->cascadeSubWindows(); }, withWindow);
    add(
        cmd::ID_WINDOW_TILE_HORZ, [this] { TileWindows(false); }, withWindow);
    add(
        cmd::ID_WINDOW_TILE_VERT, [this] { TileWindows(true); }, withWindow);
    add(
        cmd::ID_WINDOW_ARRANGE, [this] { ArrangeIcons(); }, withWindow);
    // The widget's pointer is copied when the command is registered, so it must exist then and
    // live as long as the command.
    auto shown = [](const QWidget* w) {
        return [w](const CommandContext&) {
            CommandState s;
            s.checkable = true;
            s.checked = w->isVisible();
            return s;
        };
    };
    add(
        cmd::ID_VIEW_TOOLBAR, [this] { toolBar_->setVisible(!toolBar_->isVisible()); },
        shown(toolBar_));
    add(
        cmd::ID_VIEW_STATUS_BAR,
        [this] {
            // The toolbar reports its own hiding through visibilityChanged, connected in the
            // constructor. The status bar has no such signal, so the change is reported by hand.
            statusBar()->setVisible(!statusBar()->isVisible());
            CommandStatesChanged();
        },
        shown(statusBar()));
    app_.RegisterCommands(commands_);
    // A save or a failed command changes no state, but may change the title and the panes.
    commands_.SetAfterDispatch([this] {
        RefreshEncodingPane();
        RefreshModifiedMarks();
        if (statesStale_) RefreshCommandStates();
    });
}

// ---------------------------------------------------------------------------------------------
// Document windows

void MainWindow::AddFrame(DocumentWindow* frame) {
    // A window that already is a QMdiSubWindow is taken as it stands and not wrapped in another,
    // which is why the casts to DocumentWindow elsewhere find it. The event filter then watches
    // for changes of its title.
    mdiArea_->addSubWindow(frame);
    frame->installEventFilter(this);
}

void MainWindow::OnSubWindowActivated(QMdiSubWindow* w) {
    // The last window's close leaves no active window: back to menu 2.
    const bool any = !mdiArea_->subWindowList().isEmpty();
    ShowMenu(any ? 3 : 2);
    if (w) UpdateMenus(app_.KeyBindings(), this);  // the key texts of the document menu
    RefreshTitle();
    RefreshEncodingPane();
    RefreshModifiedMarks();
    CommandStatesChanged();
}

void MainWindow::RefreshTitle() {
    QString title = QString::fromUtf8(res::kAppTitle);
    // The document's "[*]" comes along: this title shows its mark too.
    if (DocumentWindow* f = ActiveFrame()) title += QStringLiteral(" - ") + f->windowTitle();
    // The comparison ends a loop. setWindowTitle sends WindowTitleChange, eventFilter answers it
    // by calling this method again, and the second time the titles are equal.
    if (windowTitle() != title) setWindowTitle(title);
    RefreshModifiedMarks();
}

// setWindowModified shows or hides the mark at the title's "[*]". The main window copies the state
// of the active document and has no mark when none is active.
void MainWindow::RefreshModifiedMarks() {
    for (QMdiSubWindow* w : mdiArea_->subWindowList())
        if (auto* f = qobject_cast<DocumentWindow*>(w))
            f->setWindowModified(f->GetDocument().IsModified());
    DocumentWindow* active = ActiveFrame();
    setWindowModified(active && active->GetDocument().IsModified());
}

// The history runs from the window used longest ago to the latest, so it is walked backwards. With
// A, B, C in that order and C leaving, the answer is B. Hidden windows are passed over, and null
// means that none is left.
QMdiSubWindow* MainWindow::MostRecentFrameExcept(
    const std::vector<DocumentWindow*>& leaving) const {
    const QList<QMdiSubWindow*> order = mdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (std::find(leaving.begin(), leaving.end(), *it) == leaving.end() && (*it)->isVisible())
            return *it;
    return nullptr;
}

void MainWindow::FillWindowMenu(QMenu* menu) {
    // Drop the previous list of windows (everything after the fixed items).
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions)
        if (a->property("windowList").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
    if (windows.isEmpty()) return;
    QAction* sep = menu->addSeparator();
    sep->setProperty("windowList", true);
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        ++n;
        // The number is filled in first and the title last, so a "%1" within a title is not taken
        // for a placeholder.
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(ShownTitle(w)));
        a->setProperty("windowList", true);
        a->setCheckable(true);
        a->setChecked(w == mdiArea_->activeSubWindow());
        // The window may close while its entry still exists. The pointer then turns null and the
        // entry does nothing.
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) {
                if (target->isMinimized()) target->showNormal();
                mdiArea_->setActiveSubWindow(target);
            }
        });
    }
}

void MainWindow::TileWindows(bool sideBySide) {
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdiArea_->subWindowList())
        if (!w->isMinimized()) windows.push_back(w);
    if (windows.empty()) return;
    const QRect area = mdiArea_->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[static_cast<std::size_t>(i)];
        // A maximised window is restored first, so that the geometry set below is the one it
        // shows.
        if (w->isMaximized()) w->showNormal();
        if (sideBySide) {
            // Both edges come from the same formula, so neighbours meet without a gap and the
            // rounding is spread out. A width of 1000 for three windows gives the edges 0, 333,
            // 666 and 1000, that is widths of 333, 333 and 334. The rows below work alike.
            const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
            w->setGeometry(x0, 0, x1 - x0, area.height());
        } else {
            const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
            w->setGeometry(0, y0, area.width(), y1 - y0);
        }
    }
}

void MainWindow::ArrangeIcons() {
    const QRect area = mdiArea_->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
        if (!w->isMinimized()) continue;
        const QSize s = w->size();
        // Minimised windows stand in one row along the bottom edge. In an area 600 high, two of
        // 160 by 30 go to (0, 570) and (160, 570).
        w->move(x, area.height() - s.height());
        x += s.width();
    }
}

// ---------------------------------------------------------------------------------------------
// Status bar

void MainWindow::SetMessageText(const QString& text) {
    messagePane_->setText(text);
}

QString MainWindow::IndicatorText(int pane) const {
    // An index without a pane gives an empty text, the same as a key that is off.
    if (pane < 0 || pane >= static_cast<int>(indicators_.size())) return {};
    return indicators_[static_cast<std::size_t>(pane)]->text();
}

QString MainWindow::EncodingText() const {
    return encodingPane_ ? encodingPane_->text() : QString();
}

void MainWindow::RefreshEncodingPane() {
    if (!encodingPane_) return;
    DocumentWindow* f = ActiveFrame();
    // The document works its guess out again only after an operation changed it.
    const QString text = f ? ui::EncodingPaneText(f->GetDocument()) : QString();
    // This runs at each menu opening and after each command, so the label is touched only when its
    // text differs.
    if (encodingPane_->text() != text) encodingPane_->setText(text);
}

void MainWindow::RefreshIndicators() {
    static const char* const kTexts[] = {"KANA", "CAP", "NUM", "SCRL"};
    const LockKeys keys = ReadLockKeys();
    // Same order as kTexts and as the panes made in BuildStatusBar; the loop joins the three by
    // index.
    const bool on[] = {keys.kana, keys.caps, keys.num, keys.scroll};
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        const QString text = on[i] ? QString::fromLatin1(kTexts[i]) : QString();
        if (indicators_[i]->text() != text) indicators_[i]->setText(text);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    // Installed on the application, this filter sees the events of all its objects, hence the
    // tests of `watched`. Document windows carry it as well, so one event of theirs can come
    // through twice; the refreshes it starts give the same result when repeated. Nothing is
    // consumed here.
    if (e->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock ||
            key == Qt::Key_Kana_Lock || key == Qt::Key_Kana_Shift)
            RefreshIndicators();
    } else if (e->type() == QEvent::WindowActivate && watched == this) {
        // The keys may have changed while another program had the keyboard.
        RefreshIndicators();
    } else if (e->type() == QEvent::WindowTitleChange &&
               (watched == this || qobject_cast<DocumentWindow*>(watched))) {
        // A maximised document window adds " - [name]" to this title: the name stays once.
        RefreshTitle();
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Recent files

void MainWindow::RefreshRecentFiles() {
    const QStringList& files = app_.RecentFiles();
    for (QMenu* menu : fileMenus_) {
        QAction* placeholder = nullptr;
        QAction* end = nullptr;
        // actions() returns a copy, so entries can be removed from the menu inside the loop.
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("mruPlaceholder")) placeholder = a;
            if (a->objectName() == QLatin1String("mruEnd")) end = a;
            if (a->property("mruEntry").toBool()) {
                menu->removeAction(a);
                // The entry leaves actions_ before it is deleted, since RefreshCommandStates goes
                // through actions_ and would reach a dead action. erase() returns the following
                // element, so the loop moves on by itself only when it keeps one.
                for (auto it = actions_.begin(); it != actions_.end();)
                    it = it->second == a ? actions_.erase(it) : std::next(it);
                a->deleteLater();
            }
        }
        if (!placeholder || !end) continue;
        // The placeholder stands in for the list only while there are no recent files.
        placeholder->setVisible(files.isEmpty());
        for (int i = 0; i < files.size(); ++i) {
            const QString label =
                QStringLiteral("&%1 %2").arg(i + 1).arg(Application::AbbreviatePath(files[i]));
            // The position gives both number and id: the third file has i = 2, the label "&3" and
            // the id ID_FILE_MRU_FILE1 + 2.
            QAction* a = MakeAction(label, static_cast<std::uint16_t>(cmd::ID_FILE_MRU_FILE1 + i));
            a->setProperty("mruEntry", true);
            a->setStatusTip(QStringLiteral("この文書を開く"));
            // Each entry goes directly before the end mark and so after the one added before it,
            // which keeps the list's order.
            menu->insertAction(end, a);
        }
    }
    // The new actions have not been given a state yet.
    CommandStatesChanged();
}

// ---------------------------------------------------------------------------------------------
// Placement

std::optional<WindowPlacement> MainWindow::ParsePlacement(const std::string& text) {
    // The namespace is needed: the bare name would find this member again and recurse without end.
    // FormatPlacement below is the same case.
    return quillory::ParsePlacement(text);
}

std::string MainWindow::FormatPlacement(const WindowPlacement& wp) {
    return quillory::FormatPlacement(wp);
}

std::optional<WindowPlacement> MainWindow::ReadWindowPlacement() {
    return ParsePlacement(app_.Profile().ReadString("Settings", "WindowPos", ""));
}

bool MainWindow::WriteWindowPlacement(const WindowPlacement& wp) {
    return app_.Profile().WriteString("Settings", "WindowPos", FormatPlacement(wp));
}

WindowPlacement MainWindow::GetWindowPlacement() const {
    WindowPlacement wp;
    const Qt::WindowStates state = windowState();
    // 1 is normal, 2 minimised, 3 maximised, and minimised wins when both apply. The 2 in `flags`
    // keeps the other half: a window minimised from maximised is stored as showCmd 2 with flags 2,
    // and InitialShowWindow brings both states back.
    wp.showCmd = (state & Qt::WindowMinimized) ? 2 : (state & Qt::WindowMaximized) ? 3 : 1;
    wp.flags = (state & Qt::WindowMaximized) ? 2 : 0;
    // While minimised, maximised or full screen, the current geometry is not the one to return to.
    // If Qt has no normal geometry to give, the current one has to do.
    QRect normal = (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
                       ? normalGeometry()
                       : geometry();
    if (!normal.isValid()) normal = geometry();
    wp.left = normal.left();
    wp.top = normal.top();
    // The right and bottom edges lie one past the last pixel: left 100 and width 800 store 900,
    // where QRect::right() would say 899.
    wp.right = normal.left() + normal.width();
    wp.bottom = normal.top() + normal.height();
    return wp;
}

void MainWindow::SetWindowPlacement(const WindowPlacement& wp) {
    // A placement that yields no rectangle leaves the window where it is.
    if (std::optional<QRect> r = PlacementRect(wp)) setGeometry(*r);
}

void MainWindow::InitialShowWindow(int nCmdShow) {
    bool restoreMaximized = false;
    if (std::optional<WindowPlacement> wp = ReadWindowPlacement()) {
        // 1 means no special wish, so the stored state decides: stored 3 opens maximised. Any
        // other value overrides it, so 2 opens minimised even then, yet the stored position and
        // flags still count. With nothing stored, nCmdShow is used as it came.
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
            // With both states set, restoring the window from its icon makes it maximised again.
            setWindowState(restoreMaximized ? (Qt::WindowMinimized | Qt::WindowMaximized)
                                            : Qt::WindowMinimized);
            show();
            break;
        default:
            showNormal();
            break;
    }
}

void MainWindow::StorePlacement() {
    WriteWindowPlacement(GetWindowPlacement());
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The placement is stored even if the user then cancels. Saving comes before any document is
    // closed, so a refusal leaves all of them open.
    StorePlacement();
    if (!app_.SaveAllModified()) {
        e->ignore();
        return;
    }
    app_.CloseAllDocuments();
    // The help is a top-level window of its own and would otherwise stay on the screen.
    if (help_) help_->close();
    e->accept();
    // main() turned off quitting with the last window, so the message loop has to be ended here.
    QCoreApplication::quit();
}

// ---------------------------------------------------------------------------------------------
// Paste and help

void MainWindow::OnEditPaste() {
    app_.NewDocumentFromClipboard();
}

void MainWindow::OnHelpContents() {
    // Made on first use and kept, so later calls reuse the same window. Without a parent it does
    // not have to stay in front of this one. If loading fails, the message is shown and the viewer
    // is not brought up.
    if (!help_) help_ = new HelpViewer(nullptr);
    if (!help_->Load(HelpFilePath())) {
        ui::ShowMessage(this, MissingHelpText(HelpFilePath()), ui::MessageKind::Exclamation);
        return;
    }
    help_->ShowContents();
}

void MainWindow::OnHelpKeyword() {
    if (!help_) help_ = new HelpViewer(nullptr);
    if (!help_->Load(HelpFilePath())) {
        ui::ShowMessage(this, MissingHelpText(HelpFilePath()), ui::MessageKind::Exclamation);
        return;
    }
    // The empty key clears an earlier search, so the whole index is listed.
    help_->ShowKeywordSearch(QString());
}

}  // namespace quillory
