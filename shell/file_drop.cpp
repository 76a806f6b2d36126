/*
 * An event filter on the window takes drags that hold local files and, on the drop, hands each
 * path to the callback. A drag without one is left to the window's own handling.
 */
#include "shell/file_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace quillory {

namespace {

// Empty for null data or data without URLs. Web links are skipped, so a mixed drop yields just its
// local files.
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

class FileDropFilter : public QObject {
  public:
    FileDropFilter(QObject* parent, std::function<void(const QString&)> open)
        : QObject(parent), open_(std::move(open)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* d = static_cast<QDropEvent*>(e);
                if (LocalFiles(d->mimeData()).isEmpty()) return false;
                // Copy is forced: with a move, the source program could delete its file after the
                // drop.
                d->setDropAction(Qt::CopyAction);
                d->accept();
                return true;
            }
            case QEvent::Drop: {
                auto* d = static_cast<QDropEvent*>(e);
                const QStringList paths = LocalFiles(d->mimeData());
                if (paths.isEmpty()) return false;
                d->setDropAction(Qt::CopyAction);
                d->accept();
                // The dragging program waits for the drop to end; the files open after it.
                for (const QString& p : paths) open_(p);
                return true;
            }
            default:
                return QObject::eventFilter(watched, e);
        }
    }

  private:
    std::function<void(const QString&)> open_;
};

}  // namespace

void AcceptFileDrops(QWidget* window, std::function<void(const QString&)> open) {
    window->setAcceptDrops(true);
    // The window is the filter's parent and deletes it, so the callback must stay callable as long
    // as the window lives.
    window->installEventFilter(new FileDropFilter(window, std::move(open)));
}

}  // namespace quillory
