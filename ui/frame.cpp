#include "ui/frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "res/strings.h"
#include "ui/dialogs_base.h"
#include "ui/display.h"
#include "ui/view.h"

namespace quillory {

CPositionBar::CPositionBar(QWidget* parent) : QWidget(parent), m_pRuler(new QLabel(this)) {
    setObjectName(QStringLiteral("positionBar"));
    m_pRuler->setObjectName(QStringLiteral("ruler"));
    m_pRuler->setFont(display::DisplayFont());
    m_pRuler->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pRuler->setTextFormat(Qt::PlainText);
    m_pRuler->setMargin(0);
    m_pRuler->setIndent(0);
    // The text, not the label, decides nothing about the bar's width.
    m_pRuler->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // One line of the display font, one pixel around it and the border below.
    setFixedHeight(display::FontMetrics().charHeight + 3);
    FitRuler();
}

void CPositionBar::FitRuler() {
    m_pRuler->setGeometry(rect().adjusted(1, 1, -1, -1));
    m_pRuler->update();
}

void CPositionBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
}

CQuilloryFrame::CQuilloryFrame(CQuilloryDoc& doc, CDocManager* manager, QWidget* parent)
    : QMdiSubWindow(parent), m_pManager(manager) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pPositionBar = new CPositionBar(client);
    m_pView = new CQuilloryView(doc, client);
    layout->addWidget(m_pPositionBar);
    layout->addWidget(m_pView, 1);
    setWidget(client);
    setFocusProxy(m_pView);
    // Ctrl+W is 閉じる of the command table; Qt's window menu keeps Ctrl+F4 for closing one
    // window. With both, neither would run.
    if (QMenu* menu = systemMenu())
        for (QAction* a : menu->actions()) {
            QList<QKeySequence> keys = a->shortcuts();
            if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) > 0) a->setShortcuts(keys);
        }
    m_pView->OnInitialUpdate();
}

CQuilloryFrame::~CQuilloryFrame() = default;

CQuilloryDoc& CQuilloryFrame::GetDocument() const {
    return m_pView->GetDocument();
}

void CQuilloryFrame::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1) nCmdShow = s_nShowCmd;
    if (nCmdShow == 3)
        showMaximized();
    else if (nCmdShow == 2 || nCmdShow == 6 || nCmdShow == 7)
        showMinimized();
    else if (isMinimized() || isMaximized())
        showNormal();
    else
        show();
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    m_pView->setFocus();
    m_pPositionBar->FitRuler();
}

void CQuilloryFrame::FollowShowState() {
    if (!isVisible()) return;  // a hidden window's size says nothing
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized) {
        // a minimised window says nothing about how the next one opens
    } else if (state & Qt::WindowMaximized) {
        s_nShowCmd = 3;
    } else {
        s_nShowCmd = 1;
    }
    m_pPositionBar->FitRuler();
}

void CQuilloryFrame::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    FollowShowState();
}

void CQuilloryFrame::changeEvent(QEvent* e) {
    QMdiSubWindow::changeEvent(e);
    // Maximising and restoring resize the window while it is hidden for a moment, so the
    // new state is taken once the change is complete.
    if (e->type() == QEvent::WindowStateChange) FollowShowState();
}

void CQuilloryFrame::closeEvent(QCloseEvent* e) {
    if (m_pManager && !m_pManager->CanCloseFrame(this)) {
        e->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(e);
    if (e->isAccepted() && m_pManager) m_pManager->OnFrameClosed(this);
}

}  // namespace quillory
