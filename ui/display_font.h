// Which installed face the text view draws with: one whose half-width characters take exactly
// half the cells of full-width ones, so that one byte of a line is one cell of the screen.
#pragma once

#include <QString>
#include <QStringList>

namespace quillory::display {

inline constexpr char kPreferredDisplayFace[] = "IPAGothic";

// Whether `family` itself (no stand-in face) has half-width and full-width glyphs, the first
// all one width and the second all twice that, at `pixelSize`.
bool HasDoubleWidthCells(const QString& family, int pixelSize);

// IPAGothic when it is installed; otherwise the first of `families` that passes the test above,
// faces made for Japanese before the other regions' and sans-serif before serif. `families`
// empty: the font database's Japanese families. Empty when none passes.
QString ChooseDisplayFamily(int pixelSize, const QStringList& families = {});

}  // namespace quillory::display
