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

#include <cstdio>

#include "keys/ui/menu_key_text.h"
#include "res/strings.h"
#include "shell/app.h"
#include "shell/help.h"
#include "ui/display.h"
#include "ui/frame.h"

namespace quillory {

namespace {

const char kIdleText[] = "ﾚﾃﾞｨ";
const char kPasteReplaced[] = "シフトJISにない文字 %1 個を「?」に置き換えました";

// A toolbar image of our own: a glyph in a framed 16 x 15 cell.
QIcon TextIcon(const QString& glyph, const QColor& color) {
    QPixmap pm(16, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(96, 96, 96));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(0, 0, 15, 14);
    QFont f = display::DisplayFont();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// The lock indicators, as the kernel's keyboard LEDs report them (blank where none exist).
bool LedOn(const char* name) {
    static const char* const kLeds[] = {"input0", "input1", "input2", "input3", "input4",
                                        "input5", "input6", "input7", "input8", "input9"};
    for (const char* dev : kLeds) {
        QFile f(QStringLiteral("/sys/class/leds/%1::%2/brightness")
                    .arg(QLatin1String(dev), QLatin1String(name)));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray v = f.readAll().trimmed();
            if (!v.isEmpty() && v != "0") return true;
        }
    }
    return false;
}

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
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    ShowMenu(2);
    RefreshRecentFiles();
    // The lock keys change while any of our windows has the keyboard.
    qApp->installEventFilter(this);
    resize(800, 600);
}

CMainFrame::~CMainFrame() {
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

QMenu* CMainFrame::MakeFileMenu(bool documentMenu) {
    auto* m = new QMenu(QStringLiteral("ファイル(&F)"), this);
    m->addAction(MakeAction(QStringLiteral("開く(&O)..."), cmd::ID_FILE_OPEN));
    if (documentMenu) {
        m->addAction(MakeAction(QStringLiteral("閉じる(&C)"), cmd::ID_FILE_CLOSE));
        m->addAction(MakeAction(QStringLiteral("上書き保存(&S)"), cmd::ID_FILE_SAVE));
        m->addAction(MakeAction(QStringLiteral("名前を付けて保存(&A)..."), cmd::ID_FILE_SAVE_AS));
        m->addSeparator();
        m->addAction(MakeAction(QStringLiteral("最初の状態に戻す(&F)"), cmd::ID_FILE_REVERT));
        m->addSeparator();
        m->addAction(MakeAction(QStringLiteral("印刷(&P)..."), cmd::ID_FILE_PRINT));
        m->addAction(MakeAction(QStringLiteral("印刷プレビュー(&V)"), cmd::ID_FILE_PRINT_PREVIEW));
        m->addAction(MakeAction(QStringLiteral("プリンタの設定(&R)..."), cmd::ID_FILE_PRINT_SETUP));
        m->addAction(MakeAction(QStringLiteral("印刷形式(&I)..."), 32811));
    } else {
        m->addSeparator();
        m->addAction(MakeAction(QStringLiteral("プリンタの設定(&R)..."), cmd::ID_FILE_PRINT_SETUP));
    }
    m->addSeparator();
    // The recent-file entries replace this placeholder while the list is not empty.
    QAction* mru = MakeAction(QStringLiteral("以前開いたファイル"), cmd::ID_FILE_MRU_FILE1);
    mru->setObjectName(QStringLiteral("mruPlaceholder"));
    m->addAction(mru);
    m->addSeparator()->setObjectName(QStringLiteral("mruEnd"));
    m->addAction(MakeAction(QStringLiteral("終了(&X)"), cmd::ID_APP_EXIT));
    m_fileMenus.push_back(m);
    return m;
}

QMenu* CMainFrame::MakeWindowMenu() {
    auto* m = new QMenu(QStringLiteral("ウィンドウ(&W)"), this);
    m->addAction(MakeAction(QStringLiteral("新しいウィンドウを開く(&N)"), cmd::ID_WINDOW_NEW));
    m->addSeparator();
    m->addAction(MakeAction(QStringLiteral("重ねて表示(&C)"), cmd::ID_WINDOW_CASCADE));
    m->addAction(MakeAction(QStringLiteral("上下に並べて表示(&T)"), cmd::ID_WINDOW_TILE_HORZ));
    m->addAction(MakeAction(QStringLiteral("左右に並べて表示(&V)"), cmd::ID_WINDOW_TILE_VERT));
    m->addSeparator();
    m->addAction(MakeAction(QStringLiteral("アイコンの整列(&A)"), cmd::ID_WINDOW_ARRANGE));
    connect(m, &QMenu::aboutToShow, this, [this, m] { FillWindowMenu(m); });
    m_windowMenus.push_back(m);
    return m;
}

QMenu* CMainFrame::MakeHelpMenu() {
    auto* m = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    m->addAction(MakeAction(QStringLiteral("目次(&C)"), cmd::ID_HELP_INDEX));
    m->addAction(MakeAction(QStringLiteral("キーワードで検索(&S)"), cmd::ID_HELP_KEYWORD));
    m->addSeparator();
    m->addAction(MakeAction(QStringLiteral("バージョン情報(&A)..."), cmd::ID_APP_ABOUT));
    return m;
}

void CMainFrame::BuildMenus() {
    struct Item {
        const char* label;  // nullptr: separator; starting with '>': submenu until "<"
        std::uint16_t id;
    };
    auto fill = [this](QMenu* menu, std::initializer_list<Item> items) {
        QMenu* target = menu;
        for (const Item& it : items) {
            if (!it.label) {
                target->addSeparator();
            } else if (it.label[0] == '>') {
                target = menu->addMenu(QString::fromUtf8(it.label + 1));
            } else if (it.label[0] == '<') {
                target = menu;
            } else {
                target->addAction(MakeAction(QString::fromUtf8(it.label), it.id));
            }
        }
    };
    auto viewMenu = [this](bool documentMenu) {
        auto* m = new QMenu(QStringLiteral("表示(&V)"), this);
        if (documentMenu) {
            m->addAction(MakeAction(QStringLiteral("文字数のカウント(&C)"), 32809));
            m->addSeparator();
        }
        QAction* tb = MakeAction(QStringLiteral("ツールバー(&T)"), cmd::ID_VIEW_TOOLBAR);
        QAction* sb = MakeAction(QStringLiteral("ステータス バー(&S)"), cmd::ID_VIEW_STATUS_BAR);
        m->addAction(tb);
        m->addAction(sb);
        return m;
    };
    auto optionsMenu = [this, &fill](bool documentMenu) {
        auto* m = new QMenu(QStringLiteral("ｵﾌﾟｼｮﾝ(&O)"), this);
        fill(m, {{"設定(&S)...", cmd::ID_OPTIONS_SETTINGS},
                 {"エディタの設定(&D)...", cmd::ID_OPTIONS_EDITOR},
                 {nullptr, 0},
                 {"エディタの起動(&E)", cmd::ID_OPTIONS_RUN_EDITOR}});
        if (documentMenu)
            m->addAction(
                MakeAction(QStringLiteral("キーカスタマイズ(&K)"), cmd::ID_OPTIONS_KEY_CUSTOMIZE));
        return m;
    };

    // Menu 2: no document window.
    {
        auto* edit = new QMenu(QStringLiteral("編集(&E)"), this);
        edit->addAction(MakeAction(QStringLiteral("貼り付け(&P)"), cmd::ID_EDIT_PASTE));
        m_menu2 = {MakeFileMenu(false), edit, viewMenu(false), optionsMenu(false), MakeHelpMenu()};
    }
    // Menu 3: a document window is active. Its third entry is the formatting menu, which the
    // view also shows on the right button.
    {
        auto* edit = new QMenu(QStringLiteral("編集(&E)"), this);
        fill(edit, {{"アンドゥ(&U)", cmd::ID_EDIT_UNDO},
                    {nullptr, 0},
                    {"コピー(&C)", cmd::ID_EDIT_COPY},
                    {"貼り付け(&P)", cmd::ID_EDIT_PASTE},
                    {nullptr, 0},
                    {"対象行選択(&T)...", cmd::ID_EDIT_TARGET_LINES},
                    {"排他選択(&H)", cmd::ID_EDIT_EXCLUSIVE},
                    {"全て選択(&A)", cmd::ID_EDIT_SELECT_ALL_LINES}});
        auto* format = new QMenu(QStringLiteral("整形(&F)"), this);
        format->setObjectName(QStringLiteral("formatMenu"));
        fill(format, {{"折り返し(&O)...", 32784},
                      {"ｲﾝﾃﾞﾝﾄ折り返し(&J)...", 32801},
                      {nullptr, 0},
                      {"カット(&K)...", 32772},
                      {nullptr, 0},
                      {"一行化(&T)", 32791},
                      {nullptr, 0},
                      {"インデント(&I)...", 32773},
                      {nullptr, 0},
                      {"文字の埋め込み(&U)...", 32770},
                      {"連番の埋め込み(&R)...", 32771},
                      {nullptr, 0},
                      {"文字の挿入(&S)...", 32775},
                      {"文字の削除(&D)...", 32776},
                      {"最後に文字を追加(&A)", 32825},
                      {"行の削除", 32824},
                      {nullptr, 0},
                      {"空白行の削除(&L)", 32799},
                      {"複数空行を1行に(&O)", 32800},
                      {"空白のみの行の空白削除", 32822},
                      {nullptr, 0},
                      {"先頭の空白を削除(&F)", 32797},
                      {"後方の空白を削除(&B)", 32798},
                      {nullptr, 0},
                      {"置換(&P)...", 32783},
                      {"複雑な置換(&H)...", 32827}});
        auto* convert = new QMenu(QStringLiteral("変換(&C)"), this);
        fill(convert, {{">全角→半角", 0},
                       {"全て変換(&H)", 32829},
                       {"ｱﾙﾌｧﾍﾞｯﾄ(&A)", 32817},
                       {"数字(&N)", 32820},
                       {"カナ(&K)", 32821},
                       {"<", 0},
                       {">半角→全角", 0},
                       {"全て変換(&Z)", 32830},
                       {"ｱﾙﾌｧﾍﾞｯﾄ(&A)", 32818},
                       {"数字(&Z)", 32819},
                       {"カナ(&Z)", 32816},
                       {"<", 0},
                       {nullptr, 0},
                       {">大文字小文字変換(&L)", 0},
                       {"小文字→大文字(&U)", 32777},
                       {"大文字→小文字(&L)", 32778},
                       {nullptr, 0},
                       {"全角小文字→全角大文字(&V)", 32779},
                       {"全角大文字→全角小文字(&M)", 32780},
                       {"<", 0},
                       {nullptr, 0},
                       {"ひらがな→カタカナ(&K)", 32781},
                       {"カタカナ→ひらがな(&R)", 32782},
                       {nullptr, 0},
                       {"JIS→シフトJIS(&S)", 32785},
                       {"シフトJIS→JIS(&J)", 32786},
                       {nullptr, 0},
                       {"EUC→シフトJIS(&E)", 32794},
                       {"シフトJIS→EUC(&F)", 32795},
                       {nullptr, 0},
                       {"URL形式(%)→シフトJIS(&U)", 32787},
                       {"URL形式(=)→シフトJIS(&T)", 32796},
                       {nullptr, 0},
                       {"CR→改行変換(&M)", 32808},
                       {"LF→改行変換(&A)", 32823},
                       {nullptr, 0},
                       {">文字→コード", 0},
                       {"コード化(&C)", 32789},
                       {"JIS(&D)", 32790},
                       {"<", 0},
                       {">コード→文字", 0},
                       {"文字化(&S)", 32804},
                       {"JIS(&J)", 32805},
                       {"<", 0}});
        m_menu3 = {
            MakeFileMenu(true), edit,          format, convert, viewMenu(true), optionsMenu(true),
            MakeWindowMenu(),   MakeHelpMenu()};
        m_pFormatMenu = format;
    }
    for (const auto* list : {&m_menu2, &m_menu3})
        for (QMenu* m : *list) connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);

    // Prompts of the commands this window already runs.
    const std::pair<std::uint16_t, const char*> prompts[] = {
        {cmd::ID_FILE_OPEN, "保存されているﾌｧｲﾙを開く"},
        {cmd::ID_FILE_CLOSE, "作業中のｳｨﾝﾄﾞｳを閉じる"},
        {cmd::ID_FILE_SAVE, "作業中のﾌｧｲﾙを上書きして保存"},
        {cmd::ID_FILE_SAVE_AS, "作業中のﾌｧｲﾙを新しい名前で保存"},
        {cmd::ID_FILE_REVERT, "ファイルを再読み込みし、最初の状態に戻します"},
        {cmd::ID_FILE_MRU_FILE1, "この文書を開く"},
        {cmd::ID_APP_EXIT, "QUILLORY を終了し、文書の保存を確認"},
        {cmd::ID_EDIT_COPY, "選択した範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存"},
        {cmd::ID_EDIT_PASTE, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容をｶｰｿﾙのある位置に貼り付け"},
        {cmd::ID_EDIT_UNDO, "直前に行った動作を戻す"},
        {cmd::ID_EDIT_SELECT_ALL_LINES, "全てのﾃｷｽﾄを処理対象とします"},
        {cmd::ID_WINDOW_NEW, "新しい文書ｳｨﾝﾄﾞｳを開く"},
        {cmd::ID_WINDOW_ARRANGE, "ｳｨﾝﾄﾞｳの下部にｱｲｺﾝを整列"},
        {cmd::ID_WINDOW_CASCADE, "ｳｨﾝﾄﾞｳを重ねて表示"},
        {cmd::ID_WINDOW_TILE_HORZ, "ｳｨﾝﾄﾞｳを水平に並べて表示"},
        {cmd::ID_WINDOW_TILE_VERT, "ｳｨﾝﾄﾞｳを垂直に並べて表示"},
        {cmd::ID_APP_ABOUT, "ﾌﾟﾛｸﾞﾗﾑ情報､ﾊﾞｰｼﾞｮﾝ､版権の表示"},
        {cmd::ID_HELP_INDEX, "ﾍﾙﾌﾟ項目を表示"},
        {cmd::ID_HELP_KEYWORD, "ヘルプを指定された文字列で検索します"},
        {cmd::ID_VIEW_TOOLBAR, "ﾂｰﾙﾊﾞｰの表示または非表示"},
        {cmd::ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽﾊﾞｰの表示または非表示"},
    };
    for (const auto& [id, prompt] : prompts) {
        auto range = m_actions.equal_range(id);
        for (auto it = range.first; it != range.second; ++it)
            it->second->setStatusTip(QString::fromUtf8(prompt));
    }
}

void CMainFrame::BuildToolBar() {
    m_pToolBar = addToolBar(QStringLiteral("ツールバー"));
    m_pToolBar->setObjectName(QStringLiteral("toolBar"));
    m_pToolBar->setIconSize(QSize(16, 15));
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    QStyle* st = style();
    struct Button {
        std::uint16_t id;  // 0: separator
        const char* glyph;
        const char* tip;
    };
    static const Button kButtons[] = {
        {cmd::ID_FILE_OPEN, nullptr, "開く"},
        {cmd::ID_FILE_SAVE, nullptr, "上書き保存"},
        {0, nullptr, nullptr},
        {cmd::ID_EDIT_COPY, "写", "コピー"},
        {cmd::ID_EDIT_PASTE, "貼", "貼り付け"},
        {0, nullptr, nullptr},
        {cmd::ID_FILE_PRINT, "印", "印刷"},
        {0, nullptr, nullptr},
        {cmd::ID_EDIT_TARGET_LINES, "対", "対象行選択"},
        {cmd::ID_EDIT_SELECT_ALL_LINES, "全", "全て選択"},
        {0, nullptr, nullptr},
        {32784, "折", "折り返し"},
        {32801, "ｲ", "ｲﾝﾃﾞﾝﾄ折り返し"},
        {0, nullptr, nullptr},
        {32791, "一", "一行化"},
        {0, nullptr, nullptr},
        {32773, "→", "インデント"},
        {0, nullptr, nullptr},
        {32799, "空", "空白行の削除"},
        {32800, "複", "複数空行を1行に"},
        {0, nullptr, nullptr},
        {32797, "先", "先頭の空白を削除"},
        {32798, "後", "後方の空白を削除"},
        {0, nullptr, nullptr},
        {cmd::ID_HELP_INDEX, nullptr, "目次"},
    };
    for (const Button& b : kButtons) {
        if (b.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QIcon icon;
        if (b.id == cmd::ID_FILE_OPEN)
            icon = st->standardIcon(QStyle::SP_DialogOpenButton);
        else if (b.id == cmd::ID_FILE_SAVE)
            icon = st->standardIcon(QStyle::SP_DialogSaveButton);
        else if (b.id == cmd::ID_HELP_INDEX)
            icon = st->standardIcon(QStyle::SP_DialogHelpButton);
        else
            icon = TextIcon(QString::fromUtf8(b.glyph), QColor(0, 0, 128));
        QAction* a = MakeAction(QString::fromUtf8(b.tip), b.id);
        a->setIcon(icon);
        a->setToolTip(QString::fromUtf8(b.tip));
        m_pToolBar->addAction(a);
    }
}

void CMainFrame::BuildAccelerators() {
    struct Accel {
        QKeySequence key;
        std::uint16_t id;
    };
    const Accel accels[] = {
        {QKeySequence(Qt::Key_Up), cmd::ID_VIEW_LINE_UP},
        {QKeySequence(Qt::Key_Down), cmd::ID_VIEW_LINE_DOWN},
        {QKeySequence(Qt::Key_PageUp), cmd::ID_VIEW_PAGE_UP},
        {QKeySequence(Qt::Key_PageDown), cmd::ID_VIEW_PAGE_DOWN},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), cmd::ID_EDIT_COPY},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), cmd::ID_EDIT_PASTE},
        {QKeySequence(Qt::Key_F6), cmd::ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), cmd::ID_PREV_PANE},
    };
    for (const Accel& a : accels) {
        QAction* action = MakeAction(QString(), a.id);
        action->setShortcut(a.key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setObjectName(QStringLiteral("accel%1").arg(a.id));
        addAction(action);
    }
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("statusBar"));
    m_pMessagePane = new QLabel(QString::fromUtf8(kIdleText), sb);
    m_pMessagePane->setObjectName(QStringLiteral("messagePane"));
    sb->addWidget(m_pMessagePane, 1);
    const QFontMetrics fm(sb->font());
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
    bool handled = false;
    if (CQuilloryFrame* frame = ActiveFrame()) {
        handled = frame->View()->OnCommand(id) ||
                  m_app.OnDocumentCommand(frame->GetDocument(), id) || frame->OnCommand(id);
    }
    if (!handled) handled = OnFrameCommand(id) || m_app.OnCommand(id);
    UpdateCommandUI();
    return handled;
}

bool CMainFrame::OnUpdateCommand(std::uint16_t id, CCmdUI& ui) {
    if (CQuilloryFrame* frame = ActiveFrame()) {
        if (frame->View()->OnUpdateCommand(id, ui) ||
            m_app.OnUpdateDocumentCommand(frame->GetDocument(), id, ui))
            return true;
    }
    return OnUpdateFrameCommand(id, ui) || m_app.OnUpdateCommand(id, ui);
}

const CKeycustList* CMainFrame::KeyBindings() const {
    return &m_app.KeyBindings();
}

void CMainFrame::UpdateCommandUI() {
    for (auto& [id, action] : m_actions) {
        CCmdUI ui;
        const bool handled = OnUpdateCommand(id, ui);
        action->setEnabled(handled && ui.enabled);
        action->setCheckable(ui.checkable);
        if (ui.checkable) action->setChecked(ui.checked);
    }
}

bool CMainFrame::OnFrameCommand(std::uint16_t id) {
    switch (id) {
        case cmd::ID_EDIT_PASTE:
            OnEditPaste();
            return true;
        case cmd::ID_HELP_KEYWORD:
            OnHelpKeyword();
            return true;
        case cmd::ID_WINDOW_NEW:
            if (CQuilloryFrame* f = ActiveFrame()) m_app.CreateFrame(f->GetDocument());
            return true;
        case cmd::ID_WINDOW_CASCADE:
            m_pMdiArea->cascadeSubWindows();
            return true;
        case cmd::ID_WINDOW_TILE_HORZ:
            TileWindows(false);
            return true;
        case cmd::ID_WINDOW_TILE_VERT:
            TileWindows(true);
            return true;
        case cmd::ID_WINDOW_ARRANGE:
            ArrangeIcons();
            return true;
        case cmd::ID_VIEW_TOOLBAR:
            m_pToolBar->setVisible(!m_pToolBar->isVisible());
            return true;
        case cmd::ID_VIEW_STATUS_BAR:
            statusBar()->setVisible(!statusBar()->isVisible());
            return true;
        default:
            return false;
    }
}

bool CMainFrame::OnUpdateFrameCommand(std::uint16_t id, CCmdUI& ui) {
    switch (id) {
        case cmd::ID_EDIT_PASTE:
        case cmd::ID_HELP_KEYWORD:
            ui.enabled = true;
            return true;
        case cmd::ID_WINDOW_NEW:
        case cmd::ID_WINDOW_CASCADE:
        case cmd::ID_WINDOW_TILE_HORZ:
        case cmd::ID_WINDOW_TILE_VERT:
        case cmd::ID_WINDOW_ARRANGE:
            ui.enabled = ActiveFrame() != nullptr;
            return true;
        case cmd::ID_VIEW_TOOLBAR:
            ui.enabled = ui.checkable = true;
            ui.checked = m_pToolBar->isVisible();
            return true;
        case cmd::ID_VIEW_STATUS_BAR:
            ui.enabled = ui.checkable = true;
            ui.checked = statusBar()->isVisible();
            return true;
        default:
            return false;
    }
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

void CMainFrame::RefreshIndicators() {
    static const char* const kLeds[] = {"kana", "capslock", "numlock", "scrolllock"};
    static const char* const kTexts[] = {"KANA", "CAP", "NUM", "SCRL"};
    for (std::size_t i = 0; i < m_indicators.size(); ++i) {
        const QString text = LedOn(kLeds[i]) ? QString::fromLatin1(kTexts[i]) : QString();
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
    } else if (e->type() == QEvent::WindowTitleChange && qobject_cast<CQuilloryFrame*>(watched)) {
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
    if (text.empty()) return std::nullopt;
    WindowPlacement wp;
    const int n =
        std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &wp.flags, &wp.showCmd, &wp.minX,
                    &wp.minY, &wp.maxX, &wp.maxY, &wp.left, &wp.top, &wp.right, &wp.bottom);
    if (n != 10) return std::nullopt;
    return wp;
}

std::string CMainFrame::FormatPlacement(const WindowPlacement& wp) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", wp.flags, wp.showCmd, wp.minX,
                  wp.minY, wp.maxX, wp.maxY, wp.left, wp.top, wp.right, wp.bottom);
    return buf;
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
    if (wp.right > wp.left && wp.bottom > wp.top)
        setGeometry(wp.left, wp.top, wp.right - wp.left, wp.bottom - wp.top);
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
    CQuilloryFrame* frame = m_app.NewDocument();
    if (!frame) return;
    const int replaced = frame->View()->ClipboardReplacedCount();
    if (replaced > 0) MessageBox(this, QString::fromUtf8(kPasteReplaced).arg(replaced));
}

void CMainFrame::OnHelpContents() {
    if (!m_pHelp) m_pHelp = new CHelpWindow(nullptr);
    if (!m_pHelp->Load(HelpFilePath())) {
        MessageBox(this, MissingHelpText(HelpFilePath()));
        return;
    }
    m_pHelp->ShowContents();
}

void CMainFrame::OnHelpKeyword() {
    if (!m_pHelp) m_pHelp = new CHelpWindow(nullptr);
    if (!m_pHelp->Load(HelpFilePath())) {
        MessageBox(this, MissingHelpText(HelpFilePath()));
        return;
    }
    m_pHelp->ShowKeywordSearch(QString());
}

}  // namespace quillory
