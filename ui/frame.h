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

class CQuilloryDoc;
class CQuilloryView;
class CQuilloryFrame;

// The owner of documents and their windows (the application).
class CDocManager {
  public:
    virtual ~CDocManager() = default;
    // Asks about saving when `frame` is the last window of a modified document.
    virtual bool CanCloseFrame(CQuilloryFrame* frame) = 0;
    virtual void OnFrameClosed(CQuilloryFrame* frame) = 0;
};

// The one-line bar above the view; its label shows the ruler.
class CPositionBar : public QWidget {
    Q_OBJECT
  public:
    explicit CPositionBar(QWidget* parent);
    QLabel* Ruler() const { return m_pRuler; }
    // Fits the ruler to the bar less one pixel on every side.
    void FitRuler();

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QLabel* m_pRuler;
};

class CQuilloryFrame : public QMdiSubWindow {
    Q_OBJECT
  public:
    CQuilloryFrame(CQuilloryDoc& doc, CDocManager* manager, QWidget* parent = nullptr);
    ~CQuilloryFrame() override;

    CQuilloryView* View() const { return m_pView; }
    CPositionBar* PositionBar() const { return m_pPositionBar; }
    CQuilloryDoc& GetDocument() const;

    // Shows and activates the window; -1 takes the program-wide show state.
    void ActivateFrame(int nCmdShow = -1);

    // 1 (normal) or 3 (maximised): how the next document window opens.
    static inline int s_nShowCmd = 1;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void FollowShowState();

    CDocManager* m_pManager;
    CPositionBar* m_pPositionBar;
    CQuilloryView* m_pView;
};

}  // namespace quillory
