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

PositionBarWidget::PositionBarWidget(QWidget* parent) : QWidget(parent), ruler_(new QLabel(this)) {
    setObjectName(QStringLiteral("positionBar"));
    ruler_->setObjectName(QStringLiteral("ruler"));
    ruler_->setFont(display::DisplayFont());
    ruler_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ruler_->setTextFormat(Qt::PlainText);
    ruler_->setMargin(0);
    ruler_->setIndent(0);
    // The text, not the label, decides nothing about the bar's width.
    ruler_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // One line of the display font, one pixel around it and the border below.
    setFixedHeight(display::FontMetrics().charHeight + 3);
    FitRuler();
}

void PositionBarWidget::FitRuler() {
    ruler_->setGeometry(rect().adjusted(1, 1, -1, -1));
    ruler_->update();
}

void PositionBarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
}

QString ShownTitle(const QWidget* w) {
    QString title = w->windowTitle();
    title.replace(QLatin1String("[*]"), w->isWindowModified() ? QStringLiteral("*") : QString());
    return title;
}

DocumentWindow::DocumentWindow(Document& doc, DocumentManager* manager, QWidget* parent)
    : QMdiSubWindow(parent), manager_(manager) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    positionBar_ = new PositionBarWidget(client);
    view_ = new DocumentView(doc, client);
    layout->addWidget(positionBar_);
    layout->addWidget(view_, 1);
    setWidget(client);
    setFocusProxy(view_);
    // Ctrl+W is 閉じる of the command table; Qt's window menu keeps Ctrl+F4 for closing one
    // window. With both, neither would run.
    if (QMenu* menu = systemMenu())
        for (QAction* a : menu->actions()) {
            QList<QKeySequence> keys = a->shortcuts();
            if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) > 0) a->setShortcuts(keys);
        }
    view_->OnInitialUpdate();
}

DocumentWindow::~DocumentWindow() = default;

Document& DocumentWindow::GetDocument() const {
    return view_->GetDocument();
}

void DocumentWindow::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1) nCmdShow = g_showCmd;
    if (nCmdShow == 3)
        showMaximized();
    else if (nCmdShow == 2 || nCmdShow == 6 || nCmdShow == 7)
        showMinimized();
    else if (isMinimized() || isMaximized())
        showNormal();
    else
        show();
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    view_->setFocus();
    positionBar_->FitRuler();
}

void DocumentWindow::FollowShowState() {
    if (!isVisible()) return;  // a hidden window's size says nothing
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized) {
        // a minimised window says nothing about how the next one opens
    } else if (state & Qt::WindowMaximized) {
        g_showCmd = 3;
    } else {
        g_showCmd = 1;
    }
    positionBar_->FitRuler();
}

void DocumentWindow::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    FollowShowState();
}

void DocumentWindow::changeEvent(QEvent* e) {
    QMdiSubWindow::changeEvent(e);
    // Maximising and restoring resize the window while it is hidden for a moment, so the
    // new state is taken once the change is complete.
    if (e->type() == QEvent::WindowStateChange) FollowShowState();
}

void DocumentWindow::closeEvent(QCloseEvent* e) {
    if (manager_ && !manager_->CanCloseFrame(this)) {
        e->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(e);
    if (e->isAccepted() && manager_) manager_->OnFrameClosed(this);
}

}  // namespace quillory
