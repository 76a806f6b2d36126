#include "ui/display.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <limits>

#include "convert/cp932.h"
#include "convert/sjis.h"
#include "ui/display_font.h"

namespace quillory::display {

namespace {

constexpr int kPixelSize = 14;

struct FontCache {
    QFont font;
    QRawFont raw;
    // For table codes the display face lacks: colour emoji first (a monochrome emoji of
    // another face would be taken otherwise), then whatever the font matcher finds.
    QFont fallback;
    Metrics metrics;
    // Glyph of each BMP character in the display font; kUnknown until first asked.
    std::vector<quint32> glyphs;
    static constexpr quint32 kUnknown = std::numeric_limits<quint32>::max();

    // \ and ~ from a Latin face: Japanese faces (IPAGothic among them) draw the JIS-Roman yen
    // and overline there, which is not what the text holds. Invalid: the display face's own.
    QRawFont latin;
    quint32 latinBackslash = 0, latinTilde = 0;
    qreal latinBackslashAdvance = 0, latinTildeAdvance = 0;

    FontCache() : glyphs(65536, kUnknown) {
        // Without any face of even cells the preferred name still goes to the font matcher.
        QString family = ChooseDisplayFamily(kPixelSize);
        if (family.isEmpty()) family = QString::fromLatin1(kPreferredDisplayFace);
        font = QFont(family);
        font.setPixelSize(kPixelSize);
        font.setStyleHint(QFont::Monospace, QFont::PreferMatch);
        font.setFixedPitch(true);
        font.setKerning(false);
        font.setHintingPreference(QFont::PreferFullHinting);
        raw = QRawFont::fromFont(font);
        fallback = font;
        fallback.setFamilies({QStringLiteral("Noto Color Emoji"), family});
        QFontMetrics fm(font);
        metrics.charWidth = fm.horizontalAdvance(QLatin1Char('0'));
        if (metrics.charWidth <= 0) metrics.charWidth = kPixelSize / 2;
        metrics.charHeight = fm.height();
        metrics.ascent = fm.ascent();
        FindLatinFace();
    }

    void FindLatinFace() {
        for (const char* name :
             {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "FreeMono", "DejaVu Sans"}) {
            QFont f{QString::fromLatin1(name)};
            f.setPixelSize(kPixelSize);
            f.setHintingPreference(QFont::PreferFullHinting);
            QRawFont r = QRawFont::fromFont(f);
            // The font matcher answers with some face for any name: only the named one will do.
            if (!r.isValid() || r.familyName() != QLatin1String(name)) continue;
            const QChar chars[2] = {QLatin1Char('\\'), QLatin1Char('~')};
            quint32 index[2] = {};
            int n = 2;
            if (!r.glyphIndexesForChars(chars, 2, index, &n) || n != 2 || !index[0] || !index[1])
                continue;
            const QList<QPointF> adv =
                r.advancesForGlyphIndexes(QList<quint32>{index[0], index[1]});
            latin = r;
            latinBackslash = index[0];
            latinTilde = index[1];
            latinBackslashAdvance = adv.value(0).x();
            latinTildeAdvance = adv.value(1).x();
            return;
        }
    }

    quint32 Glyph(char32_t c) {
        if (c >= 0x10000) return 0;
        quint32& g = glyphs[c];
        if (g == kUnknown) {
            QChar ch(static_cast<char16_t>(c));
            quint32 index = 0;
            int n = 1;
            if (!raw.isValid() || !raw.glyphIndexesForChars(&ch, 1, &index, &n) || n != 1)
                index = 0;
            g = index;
        }
        return g;
    }
};

FontCache& Cache() {
    static FontCache cache;
    return cache;
}

// Characters that have no glyph of their own on the screen: control bytes and anything the
// font lacks are drawn as a box, never through a fallback font of another width.
bool Printable(char32_t c) {
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

void DrawPlaceholder(QPainter& p, int x, int y, int cells, const Metrics& m, const QColor& c) {
    const int w = cells * m.charWidth;
    p.save();
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(x + 1, y + 2, w - 3, m.charHeight - 5);
    p.restore();
}

}  // namespace

QFont DisplayFont() {
    return Cache().font;
}

QString BackslashFamily() {
    const FontCache& fc = Cache();
    return fc.latin.isValid() ? fc.latin.familyName() : QString();
}

const Metrics& FontMetrics() {
    return Cache().metrics;
}

void DrawLine(QPainter& p, int x, int y, std::string_view bytes, const QColor& text,
              const QColor& back, int clipLeft, int clipRight, bool yenSign,
              const codes::CodeTable* table) {
    FontCache& fc = Cache();
    const Metrics& m = fc.metrics;
    if (bytes.empty()) return;
    const long long w = m.charWidth;
    const long long size = static_cast<long long>(bytes.size());
    // The cells on the screen, one more on each side for a character that straddles an edge.
    const long long firstCell = std::max(0LL, (static_cast<long long>(clipLeft) - x) / w - 1);
    const long long endCell = std::min(size, (static_cast<long long>(clipRight) - x) / w + 2);
    if (endCell <= firstCell) return;
    if (back.isValid()) {
        const long long left = x + firstCell * w;
        p.fillRect(QRect(static_cast<int>(left), y, static_cast<int>((endCell - firstCell) * w),
                         m.charHeight),
                   back);
    }
    // Find the character boundary at or before the first visible cell. A byte that cannot
    // lead always ends a character, so the walk starts after the last such byte.
    std::size_t start = static_cast<std::size_t>(firstCell);
    while (start > 0 && sjis::IsLeadByte(static_cast<unsigned char>(bytes[start - 1]))) --start;
    while (static_cast<long long>(start) < firstCell) {
        const std::size_t next = sjis::NextChar(bytes, start);
        if (static_cast<long long>(next) > firstCell) break;
        start = next;
    }

    QVector<quint32> indexes, latinIndexes;
    QVector<QPointF> positions, latinPositions;
    indexes.reserve(static_cast<int>(endCell - firstCell));
    positions.reserve(static_cast<int>(endCell - firstCell));
    struct Box {
        int x, cells;
    };
    std::vector<Box> boxes;
    // Table codes the display face cannot draw: the font matcher finds a face for them.
    struct Fallback {
        int x, cells;
        QString text;
    };
    std::vector<Fallback> fallbacks;
    for (std::size_t i = start; i < bytes.size() && static_cast<long long>(i) < endCell;) {
        std::size_t len = 1;
        char32_t c = cp932::DecodeChar(bytes, i, &len);
        const int cx = x + static_cast<int>(i) * m.charWidth;
        if (!c && len == 2 && table) {
            const codes::CodeTable::Entry* e = table->Find(
                static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
            if (e && e->Char() && Printable(e->Char())) {
                if (fc.Glyph(e->c) == 0) {
                    const char32_t u = e->c;
                    fallbacks.push_back({cx, 2, QString::fromUcs4(&u, 1)});
                    i += len;
                    continue;
                }
                c = e->c;
            }
        }
        // The older look is the display face's own glyphs there: one cell each, where U+00A5
        // and U+203E would be full-width or missing.
        if ((c == U'\\' || c == U'~') && !yenSign) {
            if (fc.latin.isValid()) {
                // Centred in its cell: the Latin face's advance is not the cell's.
                const bool slash = c == U'\\';
                const qreal advance = slash ? fc.latinBackslashAdvance : fc.latinTildeAdvance;
                latinIndexes.push_back(slash ? fc.latinBackslash : fc.latinTilde);
                latinPositions.push_back(QPointF(cx + (m.charWidth - advance) / 2, y + m.ascent));
                i += len;
                continue;
            }
        }
        quint32 g = Printable(c) ? fc.Glyph(c) : 0;
        if (g == 0) {
            if (c != 0x20) boxes.push_back({cx, static_cast<int>(len)});
        } else {
            indexes.push_back(g);
            positions.push_back(QPointF(cx, y + m.ascent));
        }
        i += len;
    }
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(fc.raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        p.setPen(text);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    if (!latinIndexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(fc.latin);
        run.setGlyphIndexes(latinIndexes);
        run.setPositions(latinPositions);
        p.setPen(text);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    for (const Box& b : boxes) DrawPlaceholder(p, b.x, y, b.cells, m, text);
    if (!fallbacks.empty()) {
        p.save();
        p.setPen(text);
        p.setFont(fc.fallback);
        for (const Fallback& f : fallbacks)
            p.drawText(QRect(f.x, y, f.cells * m.charWidth, m.charHeight), Qt::AlignCenter, f.text);
        p.restore();
    }
}

int DrawEmptyTargetCell(QPainter& p, int x, int y) {
    const Metrics& m = Cache().metrics;
    const int width = std::max(2, m.charWidth / 2);
    p.fillRect(QRect(x, y, width, m.charHeight), kTargetBack);
    return width;
}

void DrawLineEnd(QPainter& p, int cx, int y, int w, int h) {
    p.save();
    p.setPen(QPen(kLineEndPen, 0));
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPoint top(cx + w / 2, y + h / 4);
    const QPoint bottom(cx + w / 2, y + 3 * h / 4);
    const QPoint left(cx + w / 4, y + h / 2);
    const QPoint right(cx + 3 * w / 4, y + h / 2);
    p.drawLine(top, bottom);
    p.drawLine(bottom, left);
    p.drawLine(right, bottom);
    p.restore();
}

QString RulerText(int hscroll, int widest, int w, int maxMarks) {
    QString ruler;
    if (w <= 0) return ruler;
    int c = hscroll / w;
    const int end = c + std::min(widest / w - c, maxMarks);
    if (end > c) ruler.reserve(end - c);
    while (c < end) {
        ++c;
        ruler += c % 10 == 0 ? QLatin1Char('+') : c % 5 == 0 ? QLatin1Char('*') : QLatin1Char('-');
    }
    return ruler;
}

QString PointerText(int x, int y, int hscroll, int vscroll, int w, int h) {
    const int column = (x + hscroll) / (w > 0 ? w : 1) + 1;
    const int line = (y + vscroll) / (h > 0 ? h : 1) + 1;
    return QStringLiteral("%1,%2").arg(column).arg(line);
}

}  // namespace quillory::display
