#include "ui/file_messages.h"

#include <QFile>

#include "res/strings.h"

namespace quillory::ui {

namespace {

QString WithReason(const char* message, const std::string& reason) {
    QString text = QString::fromUtf8(message);
    if (!reason.empty()) text += QStringLiteral("\n(%1)").arg(QString::fromLocal8Bit(reason));
    return text;
}

}  // namespace

QString ReadFailureText(const FileResult& r) {
    switch (r.status) {
        case FileStatus::ReadError:
            return WithReason(res::kMsgCannotReadAll, r.reason);
        case FileStatus::NotRegular:
            return QString::fromUtf8(res::kMsgNotRegularFile);
        case FileStatus::OutOfMemory:
            return QString::fromUtf8(res::kMsgOutOfMemory);
        default:
            return QString::fromUtf8(res::kMsgFileNotFound);
    }
}

QString WriteFailureText(const FileResult& r) {
    QString text = QString::fromUtf8(res::kMsgCannotWrite);
    if (!r.keptCopy.empty())
        text +=
            QLatin1Char('\n') + QString::fromUtf8(res::kMsgOldTextKeptIn)
                                    .arg(QFile::decodeName(QByteArray::fromStdString(r.keptCopy)));
    return text;
}

}  // namespace quillory::ui
