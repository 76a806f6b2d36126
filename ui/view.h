// The text view: one document's lines in the display font, target lines inverted, the ruler,
// the pointer position, mouse range selection, the formatting menu, scrolling and the clipboard.
#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "core/doc.h"
#include "ui/command_dispatch.h"
#include "ui/command_table.h"

class QMenu;

namespace quillory::ui {
class CommandRegistry;
}

namespace quillory {

class KeyBindingList;

// Command identifiers live once, with the command table.
namespace cmd = ::quillory::ui;

// What an update handler reports for a menu item or toolbar button.
struct CommandUi {
    bool enabled = false;
    bool checked = false;
    bool checkable = false;
};

// What the view needs from the main window (implemented by MainWindow).
class WindowHost {
  public:
    virtual ~WindowHost() = default;
    // The popup the right button shows: the formatting menu of the document menu.
    virtual QMenu* FormatMenu() = 0;
    // The message pane of the status bar.
    virtual void SetMessageText(const QString& text) = 0;
    // Every command's handler and state; a bound key runs its command here, where it was
    // pressed.
    virtual const ui::CommandRegistry& Commands() const = 0;
    // A document changed: enabled and checked states may follow.
    virtual void DocumentChanged() = 0;
    // The user's key bindings, looked up at each key press; null: none.
    virtual const KeyBindingList* KeyBindings() const { return nullptr; }
};

class DocumentWindow;

class DocumentView : public QAbstractScrollArea, public DocumentObserver {
    Q_OBJECT
  public:
    explicit DocumentView(Document& doc, QWidget* parent = nullptr);
    ~DocumentView() override;

    Document& GetDocument() { return doc_; }
    // Keeps the document alive for as long as this view exists.
    void KeepAlive(std::shared_ptr<Document> doc) { keepAlive_ = std::move(doc); }

    // A command of the view's route run for this view, and its state; false when `id` is not
    // the view's.
    bool OnCommand(std::uint16_t id);
    bool OnUpdateCommand(std::uint16_t id, CommandUi& ui);
    // The view's own commands: scrolling, copy, the panes; false for any other.
    bool RunOwnCommand(std::uint16_t id);

    void OnInitialUpdate();

    // DocumentObserver
    void OnDocumentUpdate(DocumentObserver* sender) override;

    int CharWidth() const { return charWidth_; }
    int CharHeight() const { return charHeight_; }
    QPoint ScrollPosition() const;
    void ScrollToPosition(QPoint pos);
    QSize TotalSize() const { return totalSize_; }
    // The whole ruler from the first visible column; the bar shows as much of it as fits.
    QString Ruler() const;
    // The popup shown by the last right-button press (for the window's own checks).
    QMenu* LastContextMenu() const { return lastContextMenu_; }

    // Paints the visible part of the document into `p` (the viewport's coordinates).
    void Draw(QPainter& p, const QRect& clip);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

  private:
    WindowHost* Host() const;
    DocumentWindow* ParentFrame() const;
    // Widest visible line (at least 80 columns), scroll ranges and the ruler.
    void UpdateScrollSizes();
    void ScrollVertically(int delta);
    void OnEditCopy();
    const ui::CommandRegistry& Registry() const;
    ui::CommandContext Context();

    Document& doc_;
    int charWidth_ = 8;
    int charHeight_ = 16;
    bool dragSelection_ = false;
    QSize totalSize_{100, 100};
    QSize pageSize_;
    QSize lineSize_;
    int rulerScroll_ = 0;  // the ruler's start, from the horizontal scroll position
    QMenu* lastContextMenu_ = nullptr;
    std::shared_ptr<Document> keepAlive_;  // destroyed after the view has left the doc
};

}  // namespace quillory
