/*
 * Prints a document page by page, and loads and stores the print font and page settings in the
 * profile. PrintDocument drives a PrintJob: BeginPrinting, then PrepareDC and PrintPage for each
 * page, then EndPrinting. The pages share pageStarts_, whose entry N-1 is the first line of page
 * N; laying out the last known page appends the start of the next if lines remain. Layout is in
 * hundredths of an inch and is scaled to device units for drawing.
 */
#include "ui/print.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include "convert/code_table.h"
#include "ui/display.h"

namespace quillory {

namespace {

constexpr int kLastPageNumber = 65535;

// Page coordinates: x to the right, yDown downwards from the printable area's top edge, both
// in hundredths of an inch (the page's y of the layout rules is -yDown).
struct TextArea {
    int left, top, right, bottom;  // bottom > top when there is room
};

double DpiX(const QPaintDevice& d) {
    return d.logicalDpiX() > 0 ? d.logicalDpiX() : 100.0;
}
double DpiY(const QPaintDevice& d) {
    return d.logicalDpiY() > 0 ? d.logicalDpiY() : 100.0;
}

TextArea ComputeTextArea(const QPaintDevice& device, const PrintSettings& s) {
    // Pixels to hundredths of an inch: 2480 pixels at 300 dpi give 827.
    const int width = static_cast<int>(std::lround(device.width() * 100.0 / DpiX(device)));
    const int height = static_cast<int>(std::lround(device.height() * 100.0 / DpiY(device)));
    return {MarginOffset(s.left), MarginOffset(s.top), width - MarginOffset(s.right),
            height - MarginOffset(s.bottom)};
}

QString DecodeLine(std::string_view bytes, const codes::CodeTable& table) {
    const std::string utf8 = codes::LineToUtf8(bytes, &table);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

PrintFontDesc ReadPrintFontDesc(SettingsStore& profile) {
    PrintFontDesc d;
    d.faceName = profile.ReadString("PFont", "FaceName", kDefaultPrintFace);
    d.size = profile.ReadInt("PFont", "Size", 10);
    d.weight = profile.ReadInt("PFont", "Weight", 400);
    d.italic = profile.ReadInt("PFont", "Italic", 0);
    d.underline = profile.ReadInt("PFont", "Underline", 0);
    return d;
}

void WritePrintFontDesc(SettingsStore& profile, const PrintFontDesc& desc) {
    profile.WriteString("PFont", "FaceName", desc.faceName);
    profile.WriteInt("PFont", "Size", desc.size);
    profile.WriteInt("PFont", "Weight", desc.weight);
    profile.WriteInt("PFont", "Italic", desc.italic ? 1 : 0);
    profile.WriteInt("PFont", "Underline", desc.underline ? 1 : 0);
}

QFont CreatePrintFont(const PrintFontDesc& desc) {
    QString face = QString::fromStdString(desc.faceName);
    if (face.isEmpty() || !QFontDatabase::hasFamily(face)) {
        face = QString::fromLatin1(kFallbackPrintFace);
        // Without IPAGothic, the face the screen uses: it has the Japanese glyphs.
        if (!QFontDatabase::hasFamily(face)) face = display::DisplayFont().family();
    }
    QFont font(face);
    font.setStyleHint(QFont::TypeWriter);
    // Only the low byte counts, as in the stored flag's original width.
    font.setItalic((desc.italic & 0xFF) != 0);
    font.setUnderline((desc.underline & 0xFF) != 0);
    // Zero or less means normal weight; the rest is held in the 1 to 1000 that QFont accepts, so
    // 1200 becomes 1000.
    const int weight = desc.weight <= 0 ? 400 : std::clamp(desc.weight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));

    // A hundredth of an inch is 0.72 point. 0 asks for the default height.
    double emPoints = PrintFontHeight(desc.size) * 0.72;
    if (desc.size >= 0) {
        // A positive height is the cell (ascent + descent); the point size sets the em.
        QFont probe = font;
        probe.setPointSizeF(100.0);
        const QFontMetricsF fm(probe);
        // The probe's em in pixels, the unit of fm.height(). If the em is 100 and the cell 125, a
        // height of 100 hundredths (72 points) shrinks to 57.6 points, so that the whole cell fits
        // it.
        const double emPixels = probe.pointSizeF() * fm.fontDpi() / 72.0;
        if (fm.height() > 0 && emPixels > 0) emPoints *= emPixels / fm.height();
    }
    // setPointSizeF rejects sizes of zero or less, so the result is kept above zero.
    font.setPointSizeF(std::max(emPoints, 0.01));
    return font;
}

PrintSettings ReadPrintSettings(SettingsStore& profile) {
    PrintSettings s;
    s.left = profile.ReadInt("Print", "Left", 30);
    s.top = profile.ReadInt("Print", "Top", 30);
    s.right = profile.ReadInt("Print", "Right", 30);
    s.bottom = profile.ReadInt("Print", "Bottom", 30);
    s.lineMax = profile.ReadInt("Print", "LineMax", 50);
    return s;
}

void WritePrintSettings(SettingsStore& profile, const PrintSettings& s) {
    profile.WriteInt("Print", "Left", s.left);
    profile.WriteInt("Print", "Top", s.top);
    profile.WriteInt("Print", "Right", s.right);
    profile.WriteInt("Print", "Bottom", s.bottom);
    profile.WriteInt("Print", "LineMax", s.lineMax);
}

void PrintJob::BeginPrinting() {
    pageStarts_.assign(1, 0);
    curPrintLine_ = 0;
}

void PrintJob::EndPrinting() {
    pageStarts_.clear();
}

bool PrintJob::PrepareDC(QPaintDevice& device, int page) {
    if (page < 1) return false;
    if (static_cast<std::size_t>(page) <= pageStarts_.size()) return true;
    // Reach the page by laying out the ones before it; nothing of them is drawn.
    int pageNo = static_cast<int>(pageStarts_.size());
    // With only page 1 known and page 3 asked for, laying out page 1 adds the start of page 2, and
    // page 2 that of page 3. If the text ends on page 2, no start is added, the loop stops at 2
    // and the result is false.
    while (page > pageNo) {
        const std::size_t known = pageStarts_.size();
        PrintPage(nullptr, device, pageNo);
        if (pageStarts_.size() == known) break;
        ++pageNo;
    }
    return pageNo == page;
}

void PrintJob::PrintPage(QPainter* painter, QPaintDevice& device, int page) {
    if (page < 1 || static_cast<std::size_t>(page) > pageStarts_.size()) return;
    // Starts from the recorded line, not from where the previous call stopped, so a known page can
    // be laid out first and drawn later.
    const std::size_t pageStart = pageStarts_[page - 1];
    curPrintLine_ = static_cast<std::int32_t>(pageStart);

    // Margins and the line limit are read for every page, so a change applies at once.
    const PrintSettings settings = ReadPrintSettings(profile_);
    const TextArea area = ComputeTextArea(device, settings);
    const double sx = DpiX(device) / 100.0;
    const double sy = DpiY(device) / 100.0;

    const QFont font = font_ ? *font_ : (painter ? painter->font() : QFont());
    const QFontMetricsF fm(font, &device);
    const int h = static_cast<int>(std::lround(fm.height() / sy));
    // At least 1, because tabWidth is a divisor below.
    const int aveWidth = std::max(1, static_cast<int>(std::lround(fm.averageCharWidth() / sx)));
    const int tabWidth = 8 * aveWidth;

    if (painter) {
        painter->save();
        painter->setFont(font);
        painter->setBackgroundMode(Qt::TransparentMode);
        const bool room = area.right > area.left && area.bottom > area.top;
        const QRectF clip =
            room ? QRectF(area.left * sx, area.top * sy, (area.right - area.left) * sx,
                          (area.bottom - area.top) * sy)
                 : QRectF();
        painter->setClipRect(clip, Qt::IntersectClip);
    }

    const std::int64_t lineCount = static_cast<std::int64_t>(doc_.GetLineCount());
    // The limit counts from this page's first line; a LineMax of 0 takes no line, which ends the
    // job after this page.
    const std::int64_t lineLimit = static_cast<std::int64_t>(curPrintLine_) + settings.lineMax;
    std::int64_t y = area.top;
    while (y < area.bottom && curPrintLine_ < lineLimit && curPrintLine_ < lineCount) {
        // Drawing only: the line count and y below also advance without a painter, which is how
        // PrepareDC finds the page starts.
        if (painter) {
            const std::string_view line = doc_.GetLine(static_cast<std::size_t>(curPrintLine_));
            const double baseline = y * sy + fm.ascent();
            // Tab stops count from the page's left printable edge, not from the margin.
            double x = area.left * sx;
            std::size_t begin = 0;
            while (begin <= line.size()) {
                std::size_t tab = line.find('\t', begin);
                const std::size_t end = tab == std::string_view::npos ? line.size() : tab;
                if (end > begin) {
                    const QString text = DecodeLine(line.substr(begin, end - begin), doc_.Codes());
                    painter->drawText(QPointF(x, baseline), text);
                    x += fm.horizontalAdvance(text);
                }
                if (tab == std::string_view::npos) break;
                const long xl = std::lround(x / sx);
                // Moves to the next stop strictly to the right: with tabWidth 40, position 50
                // gives (1 + 1) * 40 = 80, and position 80 gives 120.
                x = ((xl / tabWidth) + 1) * tabWidth * sx;
                begin = tab + 1;
            }
        }
        ++curPrintLine_;
        // A quarter of the height is added as line spacing: h = 17 advances by 17 + 4 = 21.
        y += h + h / 4;
    }

    // A page that took no line would repeat forever: it ends the job instead.
    if (static_cast<std::size_t>(page) == pageStarts_.size() &&
        curPrintLine_<lineCount&& static_cast<std::size_t>(curPrintLine_)> pageStart)
        pageStarts_.push_back(static_cast<std::uint32_t>(curPrintLine_));

    // Drops this page's font and clip; the clip is intersected with the existing one, so it would
    // otherwise carry over to the next page.
    if (painter) painter->restore();
}

PrintOutcome PrintDocument(const Document& doc, SettingsStore& profile, const QFont* font,
                           QPrinter& printer, int from, int to) {
    PrintOutcome outcome;
    PrintJob job(doc, profile, font);
    const int first = std::max(from, 1);
    // A `to` of 0 or less means through to the end: the high limit is not a page count, as
    // PrepareDC ends the loop after the last page.
    const int last = to <= 0 ? kLastPageNumber : std::min(to, kLastPageNumber);
    QPainter painter;
    job.BeginPrinting();
    for (int page = first; page <= last; ++page) {
        if (!job.PrepareDC(printer, page)) break;
        // The painter begins only once the first wanted page is known to exist, so a range past
        // the end starts no print job. begin already opens the first sheet, hence newPage only for
        // later ones.
        if (!painter.isActive()) {
            if (!painter.begin(&printer)) {
                outcome.started = false;
                break;
            }
        } else if (!printer.newPage()) {
            break;
        }
        job.PrintPage(&painter, printer, page);
        ++outcome.pages;
    }
    if (painter.isActive()) painter.end();
    job.EndPrinting();
    return outcome;
}

}  // namespace quillory
