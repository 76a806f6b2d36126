/*
 * Turns the outcomes of reading, writing and converting a file into the texts shown to the user.
 * The functions keep no state: each picks a UTF-8 message from the string resources and fills its
 * numbered markers with counts, positions, file names or a reason. File names and system reasons
 * arrive as bytes in the platform's encoding and are decoded separately from the messages.
 */
#include "ui/file_messages.h"

#include <QFile>

#include "res/strings.h"

namespace quillory::ui {

namespace {

QString WithReason(const char* message, const std::string& reason) {
    QString text = QString::fromUtf8(message);
    // The reason goes into its own small template before it is appended, so a percent sign in the
    // reason or the message is never taken for a marker. An empty reason adds no empty brackets.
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
        case FileStatus::TooManyCodes:
            return QString::fromUtf8(res::kMsgOpenTableFull);
        // Every status without a case of its own, a newly added one included, reads as a file that
        // was not found.
        default:
            return QString::fromUtf8(res::kMsgFileNotFound);
    }
}

QString WriteFailureText(const FileResult& r) {
    QString text = QString::fromUtf8(res::kMsgCannotWrite);
    // The path is filled into the second sentence alone, because arg() binds tighter than the
    // plus. It is decoded as a file name, not as UTF-8 text.
    if (!r.keptCopy.empty())
        text +=
            QLatin1Char('\n') + QString::fromUtf8(res::kMsgOldTextKeptIn)
                                    .arg(QFile::decodeName(QByteArray::fromStdString(r.keptCopy)));
    return text;
}

QString UnconvertibleText(const codes::UnconvertibleInText& u) {
    // The user counts lines and columns from 1.
    const bool any = u.count != 0;
    return QString::fromUtf8(res::kMsgUnconvertible)
        .arg(static_cast<qulonglong>(u.count))
        .arg(static_cast<qulonglong>(any ? u.firstLine + 1 : 0))
        .arg(static_cast<qulonglong>(any ? u.firstColumn + 1 : 0));
}

QString DroppedBytesText(const DroppedBytes& d) {
    // A NUL before the early end comes first in the file; either way one warning.
    if (d.nul != DroppedBytes::kNone)
        return QString::fromUtf8(res::kMsgNulBytes).arg(static_cast<qulonglong>(d.nul));
    if (d.earlyEnd != DroppedBytes::kNone)
        return QString::fromUtf8(res::kMsgEarlyEnd).arg(static_cast<qulonglong>(d.earlyEnd));
    return {};
}

QString EncodingPaneText(codes::Encoding e) {
    // There is no default, so compilers that check switches over enums can point out an encoding
    // added without a name. Binary, and a value outside the enum, reach the return below.
    switch (e) {
        case codes::Encoding::Ascii:
            return QString::fromUtf8(res::kEncodingAscii);
        case codes::Encoding::ShiftJis:
            return QString::fromUtf8(res::kEncodingShiftJis);
        case codes::Encoding::EucJp:
            return QString::fromUtf8(res::kEncodingEucJp);
        case codes::Encoding::Iso2022Jp:
            return QString::fromUtf8(res::kEncodingIso2022Jp);
        case codes::Encoding::Utf8:
            return QString::fromUtf8(res::kEncodingUtf8);
        case codes::Encoding::Utf16Le:
            return QString::fromUtf8(res::kEncodingUtf16Le);
        case codes::Encoding::Utf16Be:
            return QString::fromUtf8(res::kEncodingUtf16Be);
        case codes::Encoding::Binary:
            break;
    }
    return QString::fromUtf8(res::kEncodingBinary);
}

}  // namespace quillory::ui
