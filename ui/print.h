// Printing a document: page layout in hundredths of an inch from the printable area's corner,
// pages found while printing (never counted beforehand), and the print font.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QFont>

#include "core/doc.h"
#include "core/settings_store.h"

class QPainter;
class QPaintDevice;
class QPrinter;

namespace quillory {

// ---- the print font ----

inline constexpr char kDefaultPrintFace[] = "ＭＳ ゴシック";
// Printed in place of a stored face that is not installed (the stored value is kept).
inline constexpr char kFallbackPrintFace[] = "IPAGothic";

// "PFont": the height is in hundredths of an inch, positive for the cell height, negative for
// the character height.
struct PrintFontDesc {
    std::string faceName = kDefaultPrintFace;
    int size = 10;
    int weight = 400;
    int italic = 0;
    int underline = 0;
};

// The height a stored size stands for, in hundredths of an inch: 0 asks for the default 10,
// any other value counts by its magnitude, at most 32767 (-2147483648 has no positive int).
inline constexpr int kMaxPrintFontHeight = 32767;
constexpr int PrintFontHeight(int size) {
    if (size == 0) return 10;
    const long long magnitude = size < 0 ? -static_cast<long long>(size) : size;
    return magnitude > kMaxPrintFontHeight ? kMaxPrintFontHeight : static_cast<int>(magnitude);
}

PrintFontDesc ReadPrintFontDesc(SettingsStore& profile);
void WritePrintFontDesc(SettingsStore& profile, const PrintFontDesc& desc);

// The font a page is drawn with. Its point size is such that, on any device, the character
// (or cell) height is |size| hundredths of an inch.
QFont CreatePrintFont(const PrintFontDesc& desc);

// What a view keeps for printing: the font made at its initial update (or by the print-format
// dialog's font button) and the description it was made from. No font: pages use the printer's
// default font.
struct PrintFontChoice {
    std::optional<QFont> font;
    PrintFontDesc desc;

    void CreateFromProfile(SettingsStore& profile) {
        desc = ReadPrintFontDesc(profile);
        font = CreatePrintFont(desc);
    }
};

// ---- layout ----

// "Print": margins in units of 2.5 hundredths of an inch, and the most lines on a page.
struct PrintSettings {
    int left = 30;
    int top = 30;
    int right = 30;
    int bottom = 30;
    int lineMax = 50;
};
PrintSettings ReadPrintSettings(SettingsStore& profile);
void WritePrintSettings(SettingsStore& profile, const PrintSettings& settings);

// Hundredths of an inch a margin value moves its edge by. A stored value beyond +-32767
// (over 800 inches, far past any page) moves it no further; the stored value stays.
inline constexpr int kMaxMarginUnits = 32767;
constexpr int MarginOffset(int marginUnits) {
    const int units = marginUnits < -kMaxMarginUnits  ? -kMaxMarginUnits
                      : marginUnits > kMaxMarginUnits ? kMaxMarginUnits
                                                      : marginUnits;
    return units * 25 / 10;
}

// One print job or preview: from BeginPrinting to EndPrinting. Pages may be asked for in any
// order; a page beyond the known ones is reached by laying out the pages before it unseen.
class PrintJob {
  public:
    // `font` null: the device's default font.
    PrintJob(const Document& doc, SettingsStore& profile, const QFont* font)
        : doc_(doc), profile_(profile), font_(font) {}

    void BeginPrinting();
    void EndPrinting();
    // Makes sure the start of `page` (from 1) is known; false when it does not exist, which
    // ends the job.
    bool PrepareDC(QPaintDevice& device, int page);
    // Lays out `page` (its start must be known) on `device`; draws it when `painter` is given
    // (a painter active on `device`), and records the next page's start.
    void PrintPage(QPainter* painter, QPaintDevice& device, int page);

    // Entry k is the first line (from 0) of page k + 1.
    const std::vector<std::uint32_t>& PageStarts() const { return pageStarts_; }

  private:
    const Document& doc_;
    SettingsStore& profile_;
    const QFont* font_;
    std::vector<std::uint32_t> pageStarts_;
    std::int32_t curPrintLine_ = 0;
};

struct PrintOutcome {
    bool started = true;  // false: the device would not start a page
    int pages = 0;        // pages drawn
};

// The print loop: pages `from` to `to` (from 1; `to` 0 means to the end), each asked for in
// turn until one does not exist. Nothing is started when the first page does not exist.
PrintOutcome PrintDocument(const Document& doc, SettingsStore& profile, const QFont* font,
                           QPrinter& printer, int from = 1, int to = 0);

}  // namespace quillory
