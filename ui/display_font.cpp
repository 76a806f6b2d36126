/*
 * Picks the font family for text drawn in a strict cell grid by measuring candidates instead of
 * relying on their names. ChooseDisplayFamily tries the preferred face first, then ranks the rest
 * by name alone, and HasDoubleWidthCells has the last word on each one it reaches. That test
 * compares the rounded advances of a few sample characters, so a face passes on these samples and
 * not on its whole repertoire.
 */
#include "ui/display_font.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace quillory::display {

namespace {

// One-byte characters (ASCII and half-width kana) and two-byte ones (kana, kanji, full-width
// forms, the full-width space).
constexpr char16_t kHalf[] = {u'0', u'W', u'i', u'm', u'\uFF71', u'\uFF9F'};
constexpr char16_t kFull[] = {u'\u3042', u'\u30A2', u'\u6F22', u'\uFF21', u'\u3000', u'\u2605'};

// The advance of `c` in `raw` in whole pixels; -1 when the face has no glyph for it.
int Advance(const QRawFont& raw, char16_t c) {
    const QChar ch(c);
    // The count goes in as the room in the buffer and comes back as the number of glyphs. Glyph 0
    // is a font's missing-character glyph, so it counts as absent although it has an advance of
    // its own.
    quint32 glyph = 0;
    int n = 1;
    if (!raw.glyphIndexesForChars(&ch, 1, &glyph, &n) || n != 1 || glyph == 0) return -1;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{glyph});
    return advances.isEmpty() ? -1 : qRound(advances.front().x());
}

bool OtherRegion(const QString& family) {
    // The word boundaries make a region code count only as a separate word: "Noto Sans CJK SC"
    // matches, "Noto Sans CJK JP" does not.
    static const QRegularExpression region(QStringLiteral("\\b(HK|KR|SC|TC|CN|TW|KO|ZH)\\b"));
    return region.match(family).hasMatch();
}

bool Serif(const QString& family) {
    static const QRegularExpression serif(QStringLiteral("Mincho|Serif|明朝"),
                                          QRegularExpression::CaseInsensitiveOption);
    return serif.match(family).hasMatch();
}

}  // namespace

bool HasDoubleWidthCells(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QRawFont raw = QRawFont::fromFont(font);
    // Qt silently substitutes another face for a family it cannot supply, so the name of the face
    // really loaded is compared before its widths mean anything.
    if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0) return false;
    const int half = Advance(raw, kHalf[0]);
    // A face without "0" gives -1 here and is rejected before the loops, where -1 would otherwise
    // equal the -1 of other missing characters.
    if (half <= 0) return false;
    for (char16_t c : kHalf)
        if (Advance(raw, c) != half) return false;
    // At 16 pixels a half width of 8 demands 16 here. At 15 pixels unhinted advances of 7.5 and 15
    // round to 8 and 15, and the face fails.
    for (char16_t c : kFull)
        if (Advance(raw, c) != 2 * half) return false;
    return true;
}

QString ChooseDisplayFamily(int pixelSize, const QStringList& families) {
    const QStringList all =
        families.isEmpty() ? QFontDatabase::families(QFontDatabase::Japanese) : families;
    const QString preferred = QString::fromLatin1(kPreferredDisplayFace);
    if (all.contains(preferred, Qt::CaseInsensitive) && HasDoubleWidthCells(preferred, pixelSize))
        return preferred;
    std::vector<QString> order(all.begin(), all.end());
    // The region weighs more than the style, giving ranks 0 to 3: a Japanese serif face (1) still
    // precedes another region's sans-serif one (2). The stable sort keeps the incoming order among
    // equals.
    std::stable_sort(order.begin(), order.end(), [](const QString& a, const QString& b) {
        const int ra = (OtherRegion(a) ? 2 : 0) + (Serif(a) ? 1 : 0);
        const int rb = (OtherRegion(b) ? 2 : 0) + (Serif(b) ? 1 : 0);
        return ra < rb;
    });
    // Loading and measuring a face costs far more than ranking its name, so it stops at the first
    // that passes.
    for (const QString& f : order)
        if (HasDoubleWidthCells(f, pixelSize)) return f;
    return {};
}

}  // namespace quillory::display
