#include "ui/view.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

#include "convert/cp932.h"
#include "core/rollback.h"
#include "res/strings.h"
#include "ui/command_dispatch.h"
#include "ui/command_registry.h"
#include "ui/command_table.h"
#include "ui/display.h"
#include "ui/file_messages.h"
#include "ui/frame.h"
#include "ui/key_dispatch.h"
#include "ui/print_commands.h"

namespace quillory {

namespace {

class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CQuilloryView::CQuilloryView(CQuilloryDoc& doc, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(doc) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, display::kBackColor);
    pal.setColor(QPalette::Window, display::kBackColor);
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_doc.AddView(this);
}

CQuilloryView::~CQuilloryView() {
    m_doc.RemoveView(this);
}

void CQuilloryView::OnInitialUpdate() {
    setFont(display::DisplayFont());
    m_nCharWidth = 8;
    m_nCharHeight = 16;
    m_totalSize = QSize(100, 100);
    // From here on the cells are those of the display font (measured once per run).
    const display::Metrics& m = display::FontMetrics();
    m_nCharWidth = m.charWidth;
    m_nCharHeight = m.charHeight;
    UpdateScrollSizes();
    viewport()->update();
    // The print font is read from "PFont" now, once per view.
    AttachPrintFont(this, m_doc.Profile());
}

CFrameHost* CQuilloryView::Host() const {
    return dynamic_cast<CFrameHost*>(window());
}

CQuilloryFrame* CQuilloryView::ParentFrame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = qobject_cast<CQuilloryFrame*>(w)) return f;
    return nullptr;
}

QPoint CQuilloryView::ScrollPosition() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CQuilloryView::ScrollToPosition(QPoint pos) {
    horizontalScrollBar()->setValue(pos.x());
    verticalScrollBar()->setValue(pos.y());
}

void CQuilloryView::UpdateScrollSizes() {
    const int w = m_nCharWidth;
    const int h = m_nCharHeight;
    const long long n = static_cast<long long>(m_doc.GetLineCount());
    const QPoint pos = ScrollPosition();
    const int top = pos.y();
    const int bottom = top + viewport()->height();

    // Only the lines on the screen count for the width, so the range follows what is shown.
    long long widest = 80LL * w;
    if (n > 0 && h > 0) {
        const long long first = std::max(0, top) / h;
        const long long last = std::min<long long>(n - 1, (std::max(bottom, 1) - 1) / h);
        for (long long i = first; i <= last; ++i) {
            const long long cx = static_cast<long long>(m_doc.GetLine(i).size()) * w;
            widest = std::max(widest, cx);
        }
    }
    const long long totalHeight = (n + 1) * h;
    const int maxInt = std::numeric_limits<int>::max() / 2;
    m_totalSize = QSize(static_cast<int>(std::min<long long>(widest, maxInt)),
                        static_cast<int>(std::min<long long>(totalHeight, maxInt)));
    m_pageSize = QSize(3 * w, 10 * h);
    m_lineSize = QSize(w, h);

    QScrollBar* hs = horizontalScrollBar();
    QScrollBar* vs = verticalScrollBar();
    hs->setSingleStep(w);
    hs->setPageStep(m_pageSize.width());
    hs->setRange(0, std::max(0, m_totalSize.width() - viewport()->width()));
    vs->setSingleStep(h);
    vs->setPageStep(m_pageSize.height());
    vs->setRange(0, std::max(0, m_totalSize.height() - viewport()->height()));

    m_nRulerScroll = hs->value();
    if (CQuilloryFrame* frame = ParentFrame()) {
        // A line of megabytes would make a ruler of millions of marks; the bar shows only
        // the ones over the window.
        QLabel* ruler = frame->PositionBar()->Ruler();
        const int fits = std::max(ruler->width(), viewport()->width()) / std::max(w, 1) + 2;
        const QString text = display::RulerText(m_nRulerScroll, m_totalSize.width(), w, fits);
        if (ruler->text() != text) ruler->setText(text);
    }
}

QString CQuilloryView::Ruler() const {
    return display::RulerText(m_nRulerScroll, m_totalSize.width(), m_nCharWidth);
}

void CQuilloryView::Draw(QPainter& p, const QRect& clip) {
    const int w = m_nCharWidth;
    const int h = m_nCharHeight;
    const QPoint pos = ScrollPosition();
    const long long n = static_cast<long long>(m_doc.GetLineCount());
    // Logical coordinates: the document's origin moved by the scroll position.
    const int top = pos.y() + clip.top();
    const int bottom = pos.y() + clip.bottom() + 1;
    p.setFont(display::DisplayFont());
    if (h <= 0) return;
    const long long first = std::max(0, top) / h;
    for (long long i = first; i < n; ++i) {
        const long long y = i * h;
        if (y >= bottom) break;
        const std::string_view line = m_doc.GetLine(static_cast<std::size_t>(i));
        const int vy = static_cast<int>(y - pos.y());
        const int vx = -pos.x();
        const bool target = m_doc.IsTargetLine(static_cast<std::size_t>(i)) != 0;
        display::DrawLine(p, vx, vy, line, target ? display::kTargetText : display::kTextColor,
                          target ? display::kTargetBack : QColor(), clip.left(), clip.right() + 1);
        long long cx = vx + static_cast<long long>(line.size()) * w;
        // An empty target line shows a narrow cell, so a chosen blank line looks chosen.
        if (line.empty() && target) cx += display::DrawEmptyTargetCell(p, vx, vy);
        if (cx <= clip.right() + 1) display::DrawLineEnd(p, static_cast<int>(cx), vy, w, h);
    }
    const long long endY = n * h;
    if (endY < bottom) {
        const int vy = static_cast<int>(endY - pos.y());
        display::DrawLine(p, -pos.x(), vy, "END", display::kEndColor, display::kBackColor);
    }
}

void CQuilloryView::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    Draw(p, e->rect());
}

void CQuilloryView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollSizes();
}

void CQuilloryView::scrollContentsBy(int, int) {
    UpdateScrollSizes();
    viewport()->update();
}

void CQuilloryView::OnDocumentUpdate(CDocView*) {
    UpdateScrollSizes();
    viewport()->update();
    // One refresh a change, however many views the document has.
    if (!m_doc.GetViews().empty() && m_doc.GetViews().front() == this)
        if (CFrameHost* host = Host()) host->DocumentChanged();
}

void CQuilloryView::mouseMoveEvent(QMouseEvent* e) {
    QAbstractScrollArea::mouseMoveEvent(e);
    const QPoint pt = e->position().toPoint();
    const QPoint pos = ScrollPosition();
    const QString text =
        display::PointerText(pt.x(), pt.y(), pos.x(), pos.y(), m_nCharWidth, m_nCharHeight);
    if (CFrameHost* host = Host()) host->SetMessageText(text);
    const int line = (pt.y() + pos.y()) / m_nCharHeight + 1;
    if (m_bDragSelection) {
        const TargetLines before = m_doc.Target();
        m_doc.SetRangeDrag(line);
        if (!(m_doc.Target() == before)) m_doc.UpdateAllViews();
    }
}

void CQuilloryView::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::RightButton) {
        CFrameHost* host = Host();
        QMenu* menu = host ? host->FormatMenu() : nullptr;
        if (menu) {
            m_pLastContextMenu = menu;
            menu->popup(e->globalPosition().toPoint());
        }
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    QAbstractScrollArea::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const int line = (pt.y() + ScrollPosition().y()) / m_nCharHeight + 1;
    if (e->modifiers() & Qt::ShiftModifier)
        m_doc.SetRangeShiftClick(line);
    else
        m_doc.SetRangeClick(line);
    m_bDragSelection = true;
    m_doc.UpdateAllViews();
}

void CQuilloryView::mouseReleaseEvent(QMouseEvent* e) {
    QAbstractScrollArea::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    m_bDragSelection = false;  // the range is in order already: the drag kept it so
}

void CQuilloryView::keyPressEvent(QKeyEvent* e) {
    // A key the user bound runs its command here, as a menu item would (the main window's
    // accelerators never get here); every other key takes its default processing.
    if (CFrameHost* host = Host())
        if (const CKeycustList* keys = host->KeyBindings())
            if (const std::uint16_t id = BoundCommandForKey(*keys, *e)) {
                e->accept();
                Registry().Dispatch(id, Context());
                return;
            }
    QWidget::keyPressEvent(e);
}

bool CQuilloryView::event(QEvent* e) {
    // A bound key wins over menu mnemonics and shortcuts on the same keys.
    if (e->type() == QEvent::ShortcutOverride)
        if (CFrameHost* host = Host())
            if (const CKeycustList* keys = host->KeyBindings())
                if (AcceptBoundShortcut(*keys, *static_cast<QKeyEvent*>(e))) return true;
    return QAbstractScrollArea::event(e);
}

void CQuilloryView::ScrollVertically(int delta) {
    QScrollBar* vs = verticalScrollBar();
    vs->setValue(std::clamp(vs->value() + delta, vs->minimum(), vs->maximum()));
}

const ui::CommandRegistry& CQuilloryView::Registry() const {
    if (CFrameHost* host = Host()) return host->Commands();
    return ui::StandardCommands();
}

ui::CommandContext CQuilloryView::Context() {
    return ui::CommandContext{&m_doc, this, window()};
}

bool CQuilloryView::OnCommand(std::uint16_t id) {
    if (!ui::IsViewCommand(id)) return false;
    return Registry().Dispatch(id, Context());
}

bool CQuilloryView::OnUpdateCommand(std::uint16_t id, CCmdUI& ui) {
    if (!ui::IsViewCommand(id)) return false;
    const std::optional<ui::CommandState> s = Registry().State(id, Context());
    if (!s) return false;
    ui.enabled = s->enabled;
    ui.checkable = s->checkable;
    ui.checked = s->checked;
    return true;
}

bool CQuilloryView::RunOwnCommand(std::uint16_t id) {
    switch (id) {
        case cmd::ID_VIEW_LINE_DOWN:
            ScrollVertically(m_lineSize.height());
            return true;
        case cmd::ID_VIEW_LINE_UP:
            ScrollVertically(-m_lineSize.height());
            return true;
        case cmd::ID_VIEW_PAGE_DOWN:
            ScrollVertically(m_pageSize.height());
            return true;
        case cmd::ID_VIEW_PAGE_UP:
            ScrollVertically(-m_pageSize.height());
            return true;
        // No caret to move: Home and End go through the document, as in a reader, and back
        // to the first column.
        case cmd::ID_VIEW_TOP:
        case cmd::ID_VIEW_BOTTOM:
            horizontalScrollBar()->setValue(0);
            verticalScrollBar()->setValue(id == cmd::ID_VIEW_TOP ? verticalScrollBar()->minimum()
                                                                 : verticalScrollBar()->maximum());
            return true;
        case cmd::ID_EDIT_COPY:
            OnEditCopy();
            return true;
        case cmd::ID_NEXT_PANE:
        case cmd::ID_PREV_PANE:
            return true;  // a document window has one pane
        default:
            return false;
    }
}

void CQuilloryView::OnEditCopy() {
    WaitCursor wait;
    std::string text;
    const long long n = static_cast<long long>(m_doc.GetLineCount());
    const long long first = std::max<long long>(1, m_doc.Target().start());
    const long long last = std::min<long long>(n, m_doc.Target().end());
    for (long long line = first; line <= last; ++line) {
        text += m_doc.GetLine(static_cast<std::size_t>(line - 1));
        text += "\r\n";
    }
    // An empty range leaves whatever the clipboard held.
    if (text.empty()) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(cp932::ToUtf8(text)));
}

}  // namespace quillory
