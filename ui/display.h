// Painting Shift-JIS lines: the display font, one cell per byte, placeholders for bytes that do
// not decode, and the texts the view writes into the ruler and the status bar.
#pragma once

#include <QColor>
#include <QFont>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "convert/code_table.h"

class QPainter;

namespace quillory::display {

inline const QColor kTextColor{0, 0, 0};
inline const QColor kBackColor{255, 255, 255};
inline const QColor kTargetText{255, 255, 255};
inline const QColor kTargetBack{0, 0, 128};
inline const QColor kEndColor{0, 128, 255};
inline const QColor kLineEndPen{0, 0, 128};

// IPAGothic (or the first installed Japanese face like it, see display_font.h) at an even
// pixel size: its half-width glyphs are exactly half a full-width glyph, so one byte of a line
// is one cell of the screen.
QFont DisplayFont();

// The cell metrics of the display font, measured once.
struct Metrics {
    int charWidth = 8;    // one cell (one byte) in pixels
    int charHeight = 16;  // one line
    int ascent = 13;
};
const Metrics& FontMetrics();

// Draws one line's bytes with its top-left corner at (x, y), each character in its own cells.
// `back` fills exactly the cells of the text; an invalid colour leaves the background alone.
// Only the characters between clipLeft and clipRight (same coordinates as x) are drawn.
// 0x5C and 0x7E are U+005C and U+007E, drawn as \ and ~ from a Latin face (Japanese faces
// have the JIS-Roman yen and overline there); `yenSign` takes the display face's own, the ¥ and
// ‾ of IPAGothic. A table code of `table` is drawn as its character in its two cells, from
// whichever installed face has it (an emoji from the colour emoji face).
void DrawLine(QPainter& p, int x, int y, std::string_view bytes, const QColor& text,
              const QColor& back, int clipLeft = std::numeric_limits<int>::min(),
              int clipRight = std::numeric_limits<int>::max(), bool yenSign = false,
              const codes::CodeTable* table = nullptr);

// "System"/"YenSign": 1 draws 0x5C and 0x7E as ¥ and ‾ in the view.
inline constexpr char kYenSignKey[] = "YenSign";

// The face that draws \ and ~ beside the display face; empty when no Latin face is
// installed and the display face's own are drawn.
QString BackslashFamily();

// The narrow target-colour cell an empty target line shows at (x, y); returns its width.
int DrawEmptyTargetCell(QPainter& p, int x, int y);

// The line-end arrow just right of a text `cx` pixels wide (integer divisions as on screen).
void DrawLineEnd(QPainter& p, int cx, int y, int w, int h);

// "-", "*" and "+" marks from the first visible column (hscroll / w + 1) while c < widest / w,
// at most `maxMarks` of them (a bar shows only so many).
QString RulerText(int hscroll, int widest, int w, int maxMarks = std::numeric_limits<int>::max());

// "column,line" (1-based) of the pointer at (x, y) in client coordinates.
QString PointerText(int x, int y, int hscroll, int vscroll, int w, int h);

}  // namespace quillory::display
