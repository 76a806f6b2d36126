#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "convert/code_table.h"

namespace quillory::ui {

ClipboardText ReadClipboardText(codes::CodeTable& table) {
    QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return {};
    // Text from other programs here ends its lines with LF alone; lines are split at CR LF.
    QString normalized;
    normalized.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull()) continue;  // lines never hold NUL
        if (c == QLatin1Char('\n') && (i == 0 || text[i - 1] != QLatin1Char('\r')))
            normalized += QLatin1Char('\r');
        normalized += c;
    }
    const bool wasFull = table.Overflowed();
    codes::Unconvertible u;
    ClipboardText clip;
    clip.bytes = codes::Utf8ToLine(normalized.toStdString(), table, &u);
    clip.full = u.count != 0 || (!wasFull && table.Overflowed());
    return clip;
}

}  // namespace quillory::ui
