// The document window: the position bar with the column ruler above the text view, and the
// program-wide show state of new document windows.
#pragma once

#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace quillory {

class Document;
class DocumentView;
class DocumentWindow;

// The owner of documents and their windows (the application).
class DocumentManager {
  public:
    virtual ~DocumentManager() = default;
    // Asks about saving when `frame` is the last window of a modified document.
    virtual bool CanCloseFrame(DocumentWindow* frame) = 0;
    virtual void OnFrameClosed(DocumentWindow* frame) = 0;
};

// The one-line bar above the view; its label shows the ruler.
class PositionBarWidget : public QWidget {
    Q_OBJECT
  public:
    explicit PositionBarWidget(QWidget* parent);
    QLabel* Ruler() const { return ruler_; }
    // Fits the ruler to the bar less one pixel on every side.
    void FitRuler();

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QLabel* ruler_;
};

// A title as the window shows it: "[*]" is "*" while the window is modified, else nothing.
QString ShownTitle(const QWidget* w);

class DocumentWindow : public QMdiSubWindow {
    Q_OBJECT
  public:
    DocumentWindow(Document& doc, DocumentManager* manager, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    DocumentView* View() const { return view_; }
    PositionBarWidget* PositionBar() const { return positionBar_; }
    Document& GetDocument() const;

    // Shows and activates the window; -1 takes the program-wide show state.
    void ActivateFrame(int nCmdShow = -1);

    // 1 (normal) or 3 (maximised): how the next document window opens.
    static inline int g_showCmd = 1;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void FollowShowState();

    DocumentManager* manager_;
    PositionBarWidget* positionBar_;
    DocumentView* view_;
};

}  // namespace quillory
