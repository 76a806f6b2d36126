// Stored values at the ends of their range: the print font's size, the margins and the window
// placement. Built with the sanitizers, so an overflow stops the run.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc.h"
#include "shell/placement.h"
#include "tests/ui/pdf_probe.h"
#include "ui/print.h"

namespace quillory {
namespace {

// Zero gives the default of 10 and a negative size counts as positive, so -12 gives 12. INT_MIN
// has no positive counterpart in an int, so it must be limited without a plain negation; like
// INT_MAX it ends at 32767.
TEST(Ranges, PrintFontSizeCountsByItsMagnitudeUpToALimit) {
    struct Case {
        int stored, height;
    };
    for (const Case c : {Case{0, 10}, Case{10, 10}, Case{-12, 12}, Case{INT_MIN, 32767},
                         Case{INT_MAX, 32767}, Case{-32767, 32767}})
        EXPECT_EQ(PrintFontHeight(c.stored), c.height) << c.stored;
    testing::EnsureApp();
    for (int size : {INT_MIN, INT_MAX, INT_MIN + 1, -1, 1}) {
        PrintFontDesc d;
        d.size = size;
        d.weight = INT_MIN;
        d.italic = INT_MIN;
        const QFont f = CreatePrintFont(d);
        EXPECT_TRUE(std::isfinite(f.pointSizeF()) && f.pointSizeF() > 0) << size;
        // The upper bound is 32767 * 0.72 * 2, about 47184 points.
        EXPECT_LE(f.pointSizeF(), 32767 * 0.72 * 2) << size;
    }
}

// The factor is 2.5, so 30 becomes 75. The limit fits a stored value held to 32767: 32767 * 2.5 is
// 81917.5, cut to 81917.
TEST(Ranges, MarginsBeyondAnyPageMoveTheEdgeNoFurther) {
    EXPECT_EQ(MarginOffset(30), 75);
    EXPECT_EQ(MarginOffset(-30), -75);
    // 85899346 is the first value whose product with 25 passes INT_MAX: 2147483650 against
    // 2147483647.
    for (int stored : {85899346, INT_MAX}) EXPECT_EQ(MarginOffset(stored), 81917) << stored;
    for (int stored : {-85899346, INT_MIN}) EXPECT_EQ(MarginOffset(stored), -81917) << stored;

    // A whole page laid out and drawn with every stored print value at an end of its range.
    testing::EnsureApp();
    // There is no expectation in this loop; it passes when layout and drawing finish without a
    // sanitizer stop.
    for (int margin : {INT_MIN, INT_MAX}) {
        MemorySettings profile;
        for (const char* key : {"Left", "Top", "Right", "Bottom"})
            profile.WriteInt("Print", key, margin);
        profile.WriteInt("Print", "LineMax", margin);
        profile.WriteInt("PFont", "Size", margin);
        Document doc(profile);
        doc.NewFromText("a\tb\r\nc");
        PrintFontChoice font;
        font.CreateFromProfile(profile);
        QImage page(850, 1100, QImage::Format_RGB32);
        PrintJob job(doc, profile, &*font.font);
        job.BeginPrinting();
        QPainter painter(&page);
        if (job.PrepareDC(page, 1)) job.PrintPage(&painter, page, 1);
        // The painter must let go of the image before the image is destroyed at the end of the
        // pass.
        painter.end();
        job.EndPrinting();
    }
}

TEST(Ranges, PlacementCornersAreClampedNotSubtracted) {
    struct Case {
        const char* text;
        bool parses;
        bool hasRect;
    };
    // The last four fields are left, top, right and bottom. In the first row right - left would be
    // 4294967295, too large for an int. A reversed rectangle still parses but yields no QRect.
    const std::vector<Case> cases = {
        {"0,1,-1,-1,-1,-1,-2147483648,-2147483648,2147483647,2147483647", true, true},
        {"0,1,-1,-1,-1,-1,2147483647,0,-2147483648,100", true, false},  // right < left
        {"0,1,-1,-1,-1,-1,10,20,610,420", true, true},
        {"4294967295,3,-1,-1,-1,-1,10,20,610,420", true, true},
        {"0,1,-1,-1,-1,-1,0,0,99999999999,5", false, false},  // no 32-bit field holds it
        {"0,1,-1,-1,-1,-1,0,0,-9223372036854775809,5", false, false},
    };
    for (const auto& c : cases) {
        std::optional<WindowPlacement> wp = ParsePlacement(c.text);
        // ASSERT leaves the test here, so an empty optional is never dereferenced below.
        ASSERT_EQ(wp.has_value(), c.parses) << c.text;
        if (!wp) continue;
        std::optional<QRect> r = PlacementRect(*wp);
        ASSERT_EQ(r.has_value(), c.hasRect) << c.text;
        if (!r) continue;
        EXPECT_GE(r->width(), 1);
        EXPECT_LE(r->width(), QWIDGETSIZE_MAX);
        EXPECT_LE(r->height(), QWIDGETSIZE_MAX);
        EXPECT_GE(r->left(), -QWIDGETSIZE_MAX);
    }
    const WindowPlacement plain = *ParsePlacement("0,1,-1,-1,-1,-1,10,20,610,420");
    // QRect takes a size, not a corner: 610 - 10 is 600 and 420 - 20 is 400.
    EXPECT_EQ(*PlacementRect(plain), QRect(10, 20, 600, 400));
    EXPECT_EQ(FormatPlacement(plain), "0,1,-1,-1,-1,-1,10,20,610,420");
}

}  // namespace
}  // namespace quillory
