#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "convert/cp932.h"

namespace quillory::ui {

ClipboardText ReadClipboardText() {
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
    cp932::EncodeResult r = cp932::FromUtf8(normalized.toStdString(), '?');
    return {std::move(r.bytes), static_cast<int>(r.unencodable.size())};
}

}  // namespace quillory::ui
