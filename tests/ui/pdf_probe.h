// Reading a printed PDF back with poppler-utils: page count, text and word boxes (points,
// origin at the paper's top-left corner).
#pragma once

#include <string>
#include <vector>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "tests/support/app.h"

namespace quillory::testing {

// Only standard output is handed back, not the exit code or error text. A tool that cannot start
// therefore gives an empty string, which the readers below turn into -1 pages or no words.
inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int PdfPageCount(const QString& pdf) {
    const QString info = RunTool("pdfinfo", {pdf});
    const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

struct PdfWord {
    int page;
    QString text;
    double xMin, yMin, xMax, yMax;
};

// Every word of pages `first` to `last` (0: all) with its box.
inline std::vector<PdfWord> PdfWords(const QString& pdf, int first = 0, int last = 0) {
    QStringList args{"-bbox"};
    if (first > 0) args << "-f" << QString::number(first);
    if (last > 0) args << "-l" << QString::number(last);
    args << pdf << "-";
    const QString html = RunTool("pdftotext", args);
    std::vector<PdfWord> words;
    // One below the first page asked for, since its `<page` tag adds one: with `first` 3 the words
    // are numbered 3, as in the whole document.
    int page = first > 0 ? first - 1 : 0;
    static const QRegularExpression re(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    // Page tags and words share one pattern, so matches come in document order and `page` is right
    // for each word.
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        // `&amp;` goes last; otherwise a printed "&lt;", written as "&amp;lt;", would end up as
        // "<".
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
        words.push_back({page, text, m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

}  // namespace quillory::testing
