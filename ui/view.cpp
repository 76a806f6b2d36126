/*
 * Shows one document's lines on a grid of fixed-size cells and turns mouse, keyboard and
 * scroll-bar input into range changes, scrolling and commands. The document holds the text and the
 * target range; the view keeps cell sizes, scroll extents and a drag flag. A change to the range
 * goes to the document, which is then asked to update its views; OnDocumentUpdate recomputes the
 * scroll ranges and repaints. OnInitialUpdate replaces the placeholder cell size with the measured
 * one. Bound keys and view commands both go through the command registry, with a context naming
 * the document, this view and its window.
 */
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

#include "convert/code_table.h"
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

// Shows the wait cursor for the lifetime of a scope. Qt stacks override cursors, so each set needs
// exactly one restore; the destructor gives it on early returns too, and copying is deleted
// because a copy would restore twice.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// Holds the document by reference. Unless KeepAlive is given a share of it, the caller must keep
// the document alive until this view is destroyed, since the destructor still calls into it.
DocumentView::DocumentView(Document& doc, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down, and the pointer position
    // would not follow a free mouse. That is why dragging needs a flag of its own.
    viewport()->setMouseTracking(true);
    // Qt fills the viewport before each paint, so Draw can pass no background colour for lines
    // outside the target.
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, display::kBackColor);
    pal.setColor(QPalette::Window, display::kBackColor);
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    doc_.AddView(this);
}

DocumentView::~DocumentView() {
    doc_.RemoveView(this);
}

void DocumentView::OnInitialUpdate() {
    setFont(display::DisplayFont());
    charWidth_ = 8;
    charHeight_ = 16;
    totalSize_ = QSize(100, 100);
    // From here on the cells are those of the display font (measured once per run).
    const display::Metrics& m = display::FontMetrics();
    charWidth_ = m.charWidth;
    charHeight_ = m.charHeight;
    UpdateScrollSizes();
    viewport()->update();
    // The print font is read from "PFont" now, once per view.
    AttachPrintFont(this, doc_.Profile());
}

// Looked up at each use, so it follows the view into another window. It is null when the top-level
// widget is no WindowHost, and callers must check for that.
WindowHost* DocumentView::Host() const {
    return dynamic_cast<WindowHost*>(window());
}

DocumentWindow* DocumentView::ParentFrame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = qobject_cast<DocumentWindow*>(w)) return f;
    return nullptr;
}

QPoint DocumentView::ScrollPosition() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// QScrollBar limits each value to its current range, so the ranges must be up to date before this
// is called. Each bar that really moves triggers scrollContentsBy.
void DocumentView::ScrollToPosition(QPoint pos) {
    horizontalScrollBar()->setValue(pos.x());
    verticalScrollBar()->setValue(pos.y());
}

void DocumentView::UpdateScrollSizes() {
    const int w = charWidth_;
    const int h = charHeight_;
    const long long n = static_cast<long long>(doc_.GetLineCount());
    const QPoint pos = ScrollPosition();
    const int top = pos.y();
    const int bottom = top + viewport()->height();

    // Only the lines on the screen count for the width, so the range follows what is shown.
    long long widest = 80LL * w;
    if (n > 0 && h > 0) {
        // With 16-pixel cells, top 40 and bottom 440, first is 2 and last is 439 / 16 = 27.
        // Subtracting 1 keeps out a line that starts exactly at the bottom edge.
        const long long first = std::max(0, top) / h;
        const long long last = std::min<long long>(n - 1, (std::max(bottom, 1) - 1) / h);
        for (long long i = first; i <= last; ++i) {
            const long long cx = static_cast<long long>(doc_.GetLine(i).size()) * w;
            widest = std::max(widest, cx);
        }
    }
    // The extra row is for the END mark below the last line: 100 lines of 16 pixels give 1616.
    const long long totalHeight = (n + 1) * h;
    // Sizes are computed in 64 bits and capped at half of int's range before narrowing, which
    // leaves room to add viewport offsets to them.
    const int maxInt = std::numeric_limits<int>::max() / 2;
    totalSize_ = QSize(static_cast<int>(std::min<long long>(widest, maxInt)),
                       static_cast<int>(std::min<long long>(totalHeight, maxInt)));
    pageSize_ = QSize(3 * w, 10 * h);
    lineSize_ = QSize(w, h);

    QScrollBar* hs = horizontalScrollBar();
    QScrollBar* vs = verticalScrollBar();
    hs->setSingleStep(w);
    hs->setPageStep(pageSize_.width());
    // The maximum is what does not fit: 640 pixels of text in a 400-pixel viewport scroll from 0
    // to 240. A shrinking range can lower the value and so re-enter this method through
    // scrollContentsBy.
    hs->setRange(0, std::max(0, totalSize_.width() - viewport()->width()));
    vs->setSingleStep(h);
    vs->setPageStep(pageSize_.height());
    vs->setRange(0, std::max(0, totalSize_.height() - viewport()->height()));

    // Read after setRange, which may have changed the value.
    rulerScroll_ = hs->value();
    if (DocumentWindow* frame = ParentFrame()) {
        // A line of megabytes would make a ruler of millions of marks; the bar shows only
        // the ones over the window.
        QLabel* ruler = frame->PositionBar()->Ruler();
        const int fits = std::max(ruler->width(), viewport()->width()) / std::max(w, 1) + 2;
        const QString text = display::RulerText(rulerScroll_, totalSize_.width(), w, fits);
        if (ruler->text() != text) ruler->setText(text);
    }
}

QString DocumentView::Ruler() const {
    return display::RulerText(rulerScroll_, totalSize_.width(), charWidth_);
}

// Starts at the first line touching the clip and stops at the first one below it, so the cost
// depends on the painted area and not on the document's length.
void DocumentView::Draw(QPainter& p, const QRect& clip) {
    const int w = charWidth_;
    const int h = charHeight_;
    const QPoint pos = ScrollPosition();
    const long long n = static_cast<long long>(doc_.GetLineCount());
    // Logical coordinates: the document's origin moved by the scroll position.
    const int top = pos.y() + clip.top();
    // QRect's bottom is the last row inside it, so 1 is added to get an exclusive limit.
    const int bottom = pos.y() + clip.bottom() + 1;
    p.setFont(display::DisplayFont());
    if (h <= 0) return;
    // Read at each paint, so the settings dialog applies to every window at once.
    const bool yenSign = doc_.Profile().ReadInt("System", display::kYenSignKey, 0) != 0;
    const long long first = std::max(0, top) / h;
    for (long long i = first; i < n; ++i) {
        const long long y = i * h;
        if (y >= bottom) break;
        const std::string_view line = doc_.GetLine(static_cast<std::size_t>(i));
        const int vy = static_cast<int>(y - pos.y());
        const int vx = -pos.x();
        const bool target = doc_.IsTargetLine(static_cast<std::size_t>(i)) != 0;
        display::DrawLine(p, vx, vy, line, target ? display::kTargetText : display::kTextColor,
                          target ? display::kTargetBack : QColor(), clip.left(), clip.right() + 1,
                          yenSign, &doc_.Codes());
        // One cell for each byte of the line. The sum stays in 64 bits because a very long line
        // could overflow int; it is narrowed only once it is known to lie within the clip.
        long long cx = vx + static_cast<long long>(line.size()) * w;
        // An empty target line shows a narrow cell, so a chosen blank line looks chosen.
        if (line.empty() && target) cx += display::DrawEmptyTargetCell(p, vx, vy);
        if (cx <= clip.right() + 1) display::DrawLineEnd(p, static_cast<int>(cx), vy, w, h);
    }
    // An empty document has its END mark on the first row.
    const long long endY = n * h;
    if (endY < bottom) {
        const int vy = static_cast<int>(endY - pos.y());
        display::DrawLine(p, -pos.x(), vy, "END", display::kEndColor, display::kBackColor);
    }
}

void DocumentView::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    Draw(p, e->rect());
}

void DocumentView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollSizes();
}

// The distances are ignored and everything is repainted, because scrolling brings other lines into
// view and these decide the width and the ruler.
void DocumentView::scrollContentsBy(int, int) {
    UpdateScrollSizes();
    viewport()->update();
}

void DocumentView::OnDocumentUpdate(DocumentObserver*) {
    UpdateScrollSizes();
    viewport()->update();
    // One refresh a change, however many views the document has.
    if (!doc_.GetViews().empty() && doc_.GetViews().front() == this)
        if (WindowHost* host = Host()) host->DocumentChanged();
}

void DocumentView::mouseMoveEvent(QMouseEvent* e) {
    QAbstractScrollArea::mouseMoveEvent(e);
    const QPoint pt = e->position().toPoint();
    const QPoint pos = ScrollPosition();
    const QString text =
        display::PointerText(pt.x(), pt.y(), pos.x(), pos.y(), charWidth_, charHeight_);
    if (WindowHost* host = Host()) host->SetMessageText(text);
    // Lines count from 1 here: y 20 with a scroll of 32 gives 52 / 16 + 1 = 4.
    const int line = (pt.y() + pos.y()) / charHeight_ + 1;
    if (dragSelection_) {
        // Compares the range before and after, so moving within one line does not refresh every
        // view.
        const TargetLines before = doc_.Target();
        doc_.SetRangeDrag(line);
        if (!(doc_.Target() == before)) doc_.UpdateAllViews();
    }
}

void DocumentView::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    // The right button leaves the target range alone, so the menu opens with the current selection
    // intact.
    if (e->button() == Qt::RightButton) {
        WindowHost* host = Host();
        QMenu* menu = host ? host->FormatMenu() : nullptr;
        if (menu) {
            lastContextMenu_ = menu;
            menu->popup(e->globalPosition().toPoint());
        }
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    QAbstractScrollArea::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const int line = (pt.y() + ScrollPosition().y()) / charHeight_ + 1;
    if (e->modifiers() & Qt::ShiftModifier)
        doc_.SetRangeShiftClick(line);
    else
        doc_.SetRangeClick(line);
    // Set after the click has placed the range; from now until the left button is released,
    // mouseMoveEvent extends it.
    dragSelection_ = true;
    doc_.UpdateAllViews();
}

void DocumentView::mouseReleaseEvent(QMouseEvent* e) {
    QAbstractScrollArea::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    dragSelection_ = false;  // the range is in order already: the drag kept it so
}

void DocumentView::keyPressEvent(QKeyEvent* e) {
    // A key the user bound runs its command here, as a menu item would (the main window's
    // accelerators never get here); every other key takes its default processing.
    if (WindowHost* host = Host())
        if (const KeyBindingList* keys = host->KeyBindings())
            if (const std::uint16_t id = BoundCommandForKey(*keys, *e)) {
                e->accept();
                Registry().Dispatch(id, Context());
                return;
            }
    // Calls QWidget's handler and not QAbstractScrollArea's, which would scroll on the arrow and
    // page keys by itself, whatever the bindings say.
    QWidget::keyPressEvent(e);
}

// Qt sends ShortcutOverride before it tries shortcuts. Once accepted, the key arrives as an
// ordinary press, and keyPressEvent runs its command.
bool DocumentView::event(QEvent* e) {
    // A bound key wins over menu mnemonics and shortcuts on the same keys.
    if (e->type() == QEvent::ShortcutOverride)
        if (WindowHost* host = Host())
            if (const KeyBindingList* keys = host->KeyBindings())
                if (AcceptBoundShortcut(*keys, *static_cast<QKeyEvent*>(e))) return true;
    return QAbstractScrollArea::event(e);
}

void DocumentView::ScrollVertically(int delta) {
    QScrollBar* vs = verticalScrollBar();
    vs->setValue(std::clamp(vs->value() + delta, vs->minimum(), vs->maximum()));
}

// A view outside a host window falls back to the standard commands, so dispatching works there
// too.
const ui::CommandRegistry& DocumentView::Registry() const {
    if (WindowHost* host = Host()) return host->Commands();
    return ui::StandardCommands();
}

ui::CommandContext DocumentView::Context() {
    return ui::CommandContext{&doc_, this, window()};
}

bool DocumentView::OnCommand(std::uint16_t id) {
    if (!ui::IsViewCommand(id)) return false;
    return Registry().Dispatch(id, Context());
}

// Leaves `ui` untouched when it returns false, so the caller's defaults stand.
bool DocumentView::OnUpdateCommand(std::uint16_t id, CommandUi& ui) {
    if (!ui::IsViewCommand(id)) return false;
    const std::optional<ui::CommandState> s = Registry().State(id, Context());
    if (!s) return false;
    ui.enabled = s->enabled;
    ui.checkable = s->checkable;
    ui.checked = s->checked;
    return true;
}

bool DocumentView::RunOwnCommand(std::uint16_t id) {
    switch (id) {
        case cmd::ID_VIEW_LINE_DOWN:
            // UpdateScrollSizes sets the steps: a line is one cell high and a page is ten,
            // whatever the window's height.
            ScrollVertically(lineSize_.height());
            return true;
        case cmd::ID_VIEW_LINE_UP:
            ScrollVertically(-lineSize_.height());
            return true;
        case cmd::ID_VIEW_PAGE_DOWN:
            ScrollVertically(pageSize_.height());
            return true;
        case cmd::ID_VIEW_PAGE_UP:
            ScrollVertically(-pageSize_.height());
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

void DocumentView::OnEditCopy() {
    WaitCursor wait;
    std::string text;
    const long long n = static_cast<long long>(doc_.GetLineCount());
    // Target lines count from 1 and are limited to the document, so a range reaching past either
    // end copies only existing lines. A range of 3 to 5 reads indexes 2 to 4.
    const long long first = std::max<long long>(1, doc_.Target().start());
    const long long last = std::min<long long>(n, doc_.Target().end());
    for (long long line = first; line <= last; ++line) {
        text += doc_.GetLine(static_cast<std::size_t>(line - 1));
        text += "\r\n";
    }
    // An empty range leaves whatever the clipboard held.
    if (text.empty()) return;
    // The lines are joined in the document's own encoding and converted in one go, as
    // fromStdString expects UTF-8.
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(codes::LineToUtf8(text, &doc_.Codes())));
}

}  // namespace quillory
