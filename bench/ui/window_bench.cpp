// The windowed program's costs: opening a large file into a window (read, window, first
// paint) and painting a full window, which must not grow with the document's length.
//
//     window_bench CORPUS        (a file from bench/gen_corpus.py, e.g. in /dev/shm)
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/bench_util.h"
#include "convert/cp932.h"
#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"
#include "ui/view.h"

using namespace quillory;

namespace {

// One full repaint of the view's window, as the screen would get it.
double PaintSeconds(DocumentView* view, int reps) {
    QImage img(view->viewport()->size(), QImage::Format_RGB32);
    return bench::Best(reps, [&] {
        img.fill(Qt::white);
        QPainter p(&img);
        view->Draw(p, img.rect());
    });
}

DocumentWindow* Synthetic(Application& app, long lines) {
    QByteArray text;
    const QByteArray line = QByteArray::fromStdString(
        cp932::FromUtf8("日本語のテキスト行です。ｶﾀｶﾅ ABC 0123456789 漢字かな交じり文").bytes);
    text.reserve(static_cast<qsizetype>(lines) * (line.size() + 2));
    for (long i = 0; i < lines; ++i) text += line + "\r\n";
    DocumentWindow* f = app.NewDocument();
    f->GetDocument().NewFromText(std::string_view(text.constData(), text.size()));
    f->GetDocument().SetTarget(f->GetDocument().Target().WithRange(
        1, static_cast<int>(lines / 2)));  // half the window inverted
    f->showMaximized();
    f->GetDocument().UpdateAllViews();
    return f;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_bench CORPUS\n");
        return 2;
    }
    QTemporaryDir dir;
    ui::SetMessageHook([](QWidget*, const QString& text, ui::MessageKind) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return ui::kIdOk;
    });
    Application app(std::make_unique<IniSettings>(dir.filePath("q.conf").toStdString()));
    app.Start({});
    app.MainFrame()->setGeometry(0, 0, 1280, 960);

    const QString corpus = QString::fromLocal8Bit(argv[1]);
    const double bytes = static_cast<double>(QFileInfo(corpus).size());
    // Open: read the file, make the window and paint it once.
    double open = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
        auto t0 = std::chrono::steady_clock::now();
        DocumentWindow* f = app.OpenDocumentFile(corpus);
        if (!f) return 1;
        f->View()->viewport()->repaint();
        QCoreApplication::processEvents();
        open = std::min(open, bench::Seconds(t0));
        app.MainFrame()->OnCommand(cmd::ID_FILE_CLOSE);  // the active window: f
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bench::Report("open into a window", bytes, open);
    std::printf("peak RSS %ld MiB\n", bench::PeakRssKiB() / 1024);

    DocumentWindow* small = Synthetic(app, 1000);
    const double paintSmall = PaintSeconds(small->View(), 50);
    std::printf("paint %5dx%-4d 1,000 lines           %8.3f ms\n",
                small->View()->viewport()->width(), small->View()->viewport()->height(),
                paintSmall * 1e3);
    app.MainFrame()->OnCommand(cmd::ID_FILE_CLOSE);  // the active window: small

    DocumentWindow* big = Synthetic(app, 2000000);
    DocumentView* view = big->View();
    const double paintTop = PaintSeconds(view, 50);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    const double paintMiddle = PaintSeconds(view, 50);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    const double paintEnd = PaintSeconds(view, 50);
    std::printf("paint 2,000,000 lines: top %8.3f ms, middle %8.3f ms, end %8.3f ms\n",
                paintTop * 1e3, paintMiddle * 1e3, paintEnd * 1e3);
    const double worst = std::max({paintTop, paintMiddle, paintEnd});
    std::printf("ratio 2,000,000 / 1,000 lines: %.2f (limit 1.5)\n", worst / paintSmall);
    app.MainFrame()->OnCommand(cmd::ID_FILE_CLOSE);  // the active window: big

    // One line of 100 MB (a file with CR line ends), scrolled into its middle.
    DocumentWindow* longLine = app.NewDocument();
    std::string one;
    const std::string piece = cp932::FromUtf8("字xあいう ").bytes;
    while (one.size() < 100u * 1024 * 1024) one += piece;
    longLine->GetDocument().NewFromText(one);
    longLine->showMaximized();
    longLine->GetDocument().UpdateAllViews();
    longLine->View()->horizontalScrollBar()->setValue(
        longLine->View()->horizontalScrollBar()->maximum() / 2);
    std::printf("paint one 100 MB line, middle         %8.3f ms\n",
                PaintSeconds(longLine->View(), 10) * 1e3);
    return 0;
}
