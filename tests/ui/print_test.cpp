// Printing to PDF files and reading them back with poppler-utils.
#include <memory>
#include <string>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <gtest/gtest.h>

#include "tests/support/requirements.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/pdf_probe.h"
#include "ui/dialogs_base.h"
#include "ui/print.h"
#include "ui/print_commands.h"

namespace quillory {
namespace {

using testing::PdfPageCount;
using testing::PdfWords;
using testing::TempDir;

// The printable area's corner lies half an inch in from the paper's corner.
constexpr double kCornerPt = 36.0;
// Layout is reckoned in hundredths of an inch and PDF boxes in points: 72 / 100 = 0.72, so 75
// units are 54 points.
constexpr double kPtPerHundredth = 0.72;

// Gives a printer with fixed paper and margins, so that expected positions can be worked out from
// kCornerPt. Some tests never print with it and use it only to measure fonts at the printer's
// resolution.
std::unique_ptr<QPrinter> PdfPrinter(const std::string& path) {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(QString::fromStdString(path));
    p->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                 QMarginsF(kCornerPt, kCornerPt, kCornerPt, kCornerPt),
                                 QPageLayout::Point));
    return p;
}

// Lines "L1", "L2", ...
void FillNumbered(Document& doc, int count) {
    LineList lines;
    for (int i = 1; i <= count; ++i) lines.push_back("L" + std::to_string(i));
    doc.SetLines(std::move(lines));
}

// `doc` is built from `profile`, so `profile` must be declared before it. Tests change the profile
// between jobs, and `outcome` holds the result of the latest Print only.
class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsureApp();
        // The PDFs are read back with poppler-utils; every job prints in the fallback face.
        QUILLORY_REQUIRE(testing::MissingTool("pdfinfo", "poppler-utils"));
        QUILLORY_REQUIRE(testing::MissingTool("pdftotext", "poppler-utils"));
        QUILLORY_REQUIRE(testing::MissingFont(kFallbackPrintFace, "fonts-ipafont-gothic"));
        font.CreateFromProfile(profile);
    }
    // Prints and returns the PDF's path.
    QString Print(int from = 1, int to = 0, const std::string& name = "out.pdf") {
        // A `to` of 0 means through the last page. Tests that compare two jobs pass different
        // names, so that the second does not overwrite the first PDF.
        const std::string path = dir.File(name);
        auto printer = PdfPrinter(path);
        outcome =
            PrintDocument(doc, profile, font.font ? &*font.font : nullptr, *printer, from, to);
        return QString::fromStdString(path);
    }
    static QString PageText(const std::vector<testing::PdfWord>& words, int page) {
        QStringList t;
        for (const auto& w : words)
            if (w.page == page) t << w.text;
        return t.join(' ');
    }

    TempDir dir;
    MemorySettings profile;
    Document doc{profile};
    PrintFontChoice font;
    PrintOutcome outcome;
};

TEST_F(PrintTest, PageCountFollowsLineLimit) {
    struct Case {
        int lines;
        int lineMax;  // 0: the default
        int pages;
        const char* lastPage;
    } cases[] = {
        {0, 0, 1, ""},        {1, 0, 1, "L1"},     {50, 0, 1, nullptr}, {51, 0, 2, "L51"},
        {100, 0, 2, nullptr}, {101, 0, 3, "L101"}, {7, 3, 3, "L7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lines << " lines, LineMax " << c.lineMax);
        FillNumbered(doc, c.lines);
        // A 0 here leaves the key unset, so that the default applies; storing it would be a limit
        // of zero.
        if (c.lineMax) profile.WriteInt("Print", "LineMax", c.lineMax);
        const QString pdf = Print();
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.pages, c.pages);
        EXPECT_EQ(PdfPageCount(pdf), c.pages);
        if (c.lastPage) {
            EXPECT_EQ(PageText(PdfWords(pdf), c.pages), c.lastPage);
        }
        // Drops LineMax again, or the next case would print with this one's limit.
        profile = MemorySettings();
    }
}

TEST_F(PrintTest, EveryLineIsPrintedOnceInOrder) {
    FillNumbered(doc, 120);
    const auto words = PdfWords(Print());
    ASSERT_EQ(words.size(), 120u);
    for (int i = 0; i < 120; ++i) {
        EXPECT_EQ(words[i].text, "L" + QString::number(i + 1));
        // Fifty lines a page: index 49 is still on page 1 and index 50 is the first on page 2.
        EXPECT_EQ(words[i].page, i / 50 + 1);
    }
}

// Pages 3 and 4 printed alone must match the same pages of the full job in text and position. The
// full job's words keep their numbers 3 and 4, while the partial PDF counts from 1, hence the
// difference of 2.
TEST_F(PrintTest, PageRangeMatchesFullPrint) {
    FillNumbered(doc, 230);  // five pages
    const auto full = PdfWords(Print(1, 0, "full.pdf"), 3, 4);
    // Checked before the next Print, which overwrites `outcome`.
    EXPECT_EQ(outcome.pages, 5);
    const QString part = Print(3, 4, "part.pdf");
    EXPECT_EQ(outcome.pages, 2);
    EXPECT_EQ(PdfPageCount(part), 2);
    const auto range = PdfWords(part);
    ASSERT_EQ(range.size(), full.size());
    ASSERT_EQ(range.size(), 100u);
    EXPECT_EQ(range.front().text, "L101");
    for (std::size_t i = 0; i < full.size(); ++i) {
        EXPECT_EQ(range[i].text, full[i].text);
        EXPECT_EQ(range[i].page, full[i].page - 2);
        EXPECT_NEAR(range[i].xMin, full[i].xMin, 0.01);
        EXPECT_NEAR(range[i].yMin, full[i].yMin, 0.01);
    }
}

TEST_F(PrintTest, PageBeyondEndEndsTheJob) {
    FillNumbered(doc, 120);  // three pages
    // Pages 2 and 3 exist and 4 does not, so the job stops there with two pages.
    EXPECT_EQ(PdfPageCount(Print(2, 5)), 2);
    EXPECT_EQ(outcome.pages, 2);
    // Nothing at all is started for a range wholly past the end.
    const QString none = Print(5, 6, "none.pdf");
    EXPECT_EQ(outcome.pages, 0);
    EXPECT_FALSE(QFile::exists(none));

    PrintJob job(doc, profile, &*font.font);
    // An image stands in for the printer, 8.5 by 11 inches at 100 dpi, so that PrintJob can be
    // driven page by page.
    QImage device(850, 1100, QImage::Format_RGB32);
    device.setDotsPerMeterX(3937);  // 100 dpi
    device.setDotsPerMeterY(3937);
    job.BeginPrinting();
    // The 120 lines start pages at 0, 50 and 100. A fourth would start at 120, the end of the
    // text, so it is refused, and no start is recorded for it.
    EXPECT_FALSE(job.PrepareDC(device, 4));
    EXPECT_EQ(job.PageStarts(), (std::vector<std::uint32_t>{0, 50, 100}));
    EXPECT_TRUE(job.PrepareDC(device, 3));
    job.EndPrinting();
    // The starts belong to one job and are dropped at its end.
    EXPECT_TRUE(job.PageStarts().empty());
}

TEST_F(PrintTest, MarginsAndLineLimitAreReadForEveryPage) {
    FillNumbered(doc, 100);
    PrintJob job(doc, profile, &*font.font);
    QImage device(850, 1100, QImage::Format_RGB32);
    device.setDotsPerMeterX(3937);
    device.setDotsPerMeterY(3937);
    job.BeginPrinting();
    profile.WriteInt("Print", "LineMax", 10);
    ASSERT_TRUE(job.PrepareDC(device, 2));
    profile.WriteInt("Print", "LineMax", 5);
    ASSERT_TRUE(job.PrepareDC(device, 3));
    EXPECT_EQ(job.PageStarts(), (std::vector<std::uint32_t>{0, 10, 15}));
}

// The default margin of 30 becomes 30 x 25 / 10 = 75 hundredths, or 54 points, which puts the
// first word at 36 + 54 = 90 points from the paper's edge.
TEST_F(PrintTest, DefaultMarginsPlaceFirstLineAt75Hundredths) {
    FillNumbered(doc, 2);
    const auto words = PdfWords(Print());
    ASSERT_EQ(words.size(), 2u);
    EXPECT_NEAR(words[0].xMin, kCornerPt + 75 * kPtPerHundredth, 0.3);
    EXPECT_NEAR(words[0].yMin, kCornerPt + 75 * kPtPerHundredth, 0.5);

    // Margins move by M x 25 / 10, truncated: 13 -> 32, 7 -> 17.
    profile.WriteInt("Print", "Left", 13);
    profile.WriteInt("Print", "Top", 7);
    const auto moved = PdfWords(Print(1, 0, "moved.pdf"));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_NEAR(moved[0].xMin, kCornerPt + 32 * kPtPerHundredth, 0.3);
    EXPECT_NEAR(moved[0].yMin, kCornerPt + 17 * kPtPerHundredth, 0.5);
}

// Covers a tab after short text, at the start of a line and after text that is itself wider than a
// stop.
TEST_F(PrintTest, TabLandsOnNextMultipleOfEightAverageWidths) {
    LineList lines;
    lines.push_back("ab\tB");
    lines.push_back("\tC");
    lines.push_back("abcdefghijklmnopqrstuvwxyz\tD");
    doc.SetLines(std::move(lines));
    const QString pdf = Print();
    auto printer = PdfPrinter(dir.File("probe.pdf"));
    const QFontMetricsF fm(*font.font, printer.get());
    // The average width is rounded to a whole hundredth before it is multiplied by eight; rounding
    // only the product could move every stop.
    const double ave = std::round(fm.averageCharWidth() * 100.0 / printer->logicalDpiX());
    const double stop = 8 * ave;
    ASSERT_GT(stop, 0);
    const auto words = PdfWords(pdf);
    auto find = [&](const QString& t) {
        for (const auto& w : words)
            if (w.text == t) return w.xMin;
        ADD_FAILURE() << "no word " << t.toStdString();
        return 0.0;
    };
    // Text starts at 75; stops count from the printable edge, so the next stop is the first
    // multiple beyond 75 (and beyond the text before the tab).
    auto expectAtStop = [&](const QString& word, double after) {
        const double x = (find(word) - kCornerPt) / kPtPerHundredth;
        // The stop must lie strictly beyond the text. With stops 40 apart, text ending at 75 gives
        // floor(1.875) + 1 = 2, so 80; text ending exactly at 80 goes on to 120.
        const double expected = (std::floor(after / stop) + 1) * stop;
        EXPECT_NEAR(x, expected, 1.0) << word.toStdString() << " stop " << stop;
    };
    expectAtStop("B", 75 + fm.horizontalAdvance("ab") * 100.0 / printer->logicalDpiX());
    expectAtStop("C", 75);
    const double alphabet =
        fm.horizontalAdvance("abcdefghijklmnopqrstuvwxyz") * 100.0 / printer->logicalDpiX();
    expectAtStop("D", 75 + alphabet);
}

TEST_F(PrintTest, NegativeSizeIsCharacterHeight) {
    profile.WriteInt("PFont", "Size", -13);
    font.CreateFromProfile(profile);
    FillNumbered(doc, 3);
    const auto words = PdfWords(Print());
    ASSERT_EQ(words.size(), 3u);
    // The em box pdftotext reports: 13 hundredths of an inch.
    EXPECT_NEAR(words[0].yMax - words[0].yMin, 13 * kPtPerHundredth, 0.3);
    auto printer = PdfPrinter(dir.File("probe.pdf"));
    const QFontMetricsF fm(*font.font, printer.get());
    const int h = static_cast<int>(std::lround(fm.height() * 100.0 / printer->logicalDpiY()));
    EXPECT_GE(h, 13);
    EXPECT_NEAR(words[1].yMin - words[0].yMin, (h + h / 4) * kPtPerHundredth, 0.05);
}

// A positive size is the full height from ascent to descent, so the metrics themselves must come
// to 20. The line step is then 25 units, or 18 points.
TEST_F(PrintTest, PositiveSizeIsCellHeight) {
    profile.WriteInt("PFont", "Size", 20);
    font.CreateFromProfile(profile);
    auto printer = PdfPrinter(dir.File("probe.pdf"));
    const QFontMetricsF fm(*font.font, printer.get());
    EXPECT_NEAR(fm.height() * 100.0 / printer->logicalDpiY(), 20.0, 0.5);
    FillNumbered(doc, 2);
    const auto words = PdfWords(Print());
    ASSERT_EQ(words.size(), 2u);
    EXPECT_NEAR(words[1].yMin - words[0].yMin, 25 * kPtPerHundredth, 0.05);  // 20 + 20/4
}

TEST_F(PrintTest, MissingFaceFallsBackAndKeepsStoredValue) {
    QUILLORY_REQUIRE(testing::MissingFont("IPAMincho", "fonts-ipafont-mincho"));
    // The fallback can be seen only where the default face is not installed, so the test stops
    // here otherwise.
    ASSERT_FALSE(QFontDatabase::hasFamily(QString::fromUtf8(kDefaultPrintFace)));
    // The description keeps the face that was asked for, only the font in use is replaced, and the
    // substitute is not written to the profile.
    EXPECT_EQ(font.desc.faceName, kDefaultPrintFace);
    EXPECT_EQ(font.font->family(), kFallbackPrintFace);
    EXPECT_FALSE(profile.HasString("PFont", "FaceName"));

    profile.WriteString("PFont", "FaceName", std::string("IPAMincho"));
    font.CreateFromProfile(profile);
    EXPECT_EQ(font.font->family(), "IPAMincho");
}

TEST_F(PrintTest, JapaneseLinesAreDecodedFromCodePage932) {
    LineList lines;
    lines.push_back("\x93\xfa\x96\x7b\x8c\xea \xb6\xc5");  // 日本語 ｶﾅ
    doc.SetLines(std::move(lines));
    const auto words = PdfWords(Print());
    // The blank splits the line into two words for pdftotext: the two-byte characters and the
    // single-byte half-width kana.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, QString::fromUtf8("日本語"));
    EXPECT_EQ(words[1].text, QString::fromUtf8("ｶﾅ"));
}

// A limit below 1, or margins with no room for a line, would never reach the end.
TEST_F(PrintTest, PageTakingNoLineEndsTheJob) {
    // These go straight into the profile, past the dialog's range check. A Top of 2000 becomes
    // 5000 hundredths, 50 inches, far beyond an A4 page. Each case must print one blank page and
    // stop, though ten lines are waiting.
    struct Case {
        const char* key;
        int value;
    } cases[] = {{"LineMax", 0}, {"LineMax", -5}, {"Top", 2000}, {"Bottom", 5000}};
    FillNumbered(doc, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Starts from defaults, so that only one bad value acts at a time.
        profile = MemorySettings();
        profile.WriteInt("Print", c.key, c.value);
        const QString pdf = Print();
        EXPECT_EQ(outcome.pages, 1);
        EXPECT_EQ(PdfPageCount(pdf), 1);
        EXPECT_TRUE(PdfWords(pdf).empty());
    }
}

// The preview paints through PrintWithRange and must arrive at the page counts known from
// printing. Unlike in the page count test, a LineMax of 0 is really stored here, so its ten lines
// give a single blank page.
TEST_F(PrintTest, PreviewShowsTheSamePageBreaks) {
    struct Case {
        int lines;
        int lineMax;
        int pages;
    } cases[] = {{0, 50, 1}, {50, 50, 1}, {51, 50, 2}, {230, 50, 5}, {10, 0, 1}, {9, 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        FillNumbered(doc, c.lines);
        profile.WriteInt("Print", "LineMax", c.lineMax);
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewWidget preview(&printer);
        int painted = 0;
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) {
            painted = PrintWithRange(nullptr, doc, profile, font, *p).pages;
        });
        // The paint request is answered during this call, so `painted` is set by the time it
        // returns.
        preview.updatePreview();
        EXPECT_EQ(painted, c.pages);
        EXPECT_EQ(preview.pageCount(), c.pages);
    }
}

TEST_F(PrintTest, PrinterThatWillNotStartIsReported) {
    std::vector<QString> messages;
    ui::SetMessageHook([&](QWidget*, const QString& text, ui::MessageKind) {
        messages.push_back(text);
        return ui::kIdOk;
    });
    FillNumbered(doc, 3);
    // The folder does not exist, so the output file cannot be created and the job cannot begin.
    auto printer = PdfPrinter(dir.File("no such folder/out.pdf"));
    const PrintOutcome o = PrintWithRange(nullptr, doc, profile, font, *printer);
    // The hook refers to the local `messages` and this fixture does not clear it, so it has to be
    // removed before the test ends.
    ui::SetMessageHook({});
    EXPECT_FALSE(o.started);
    EXPECT_EQ(o.pages, 0);
    EXPECT_EQ(messages, std::vector<QString>{QString::fromUtf8("印刷を開始できませんでした。")});
}

}  // namespace
}  // namespace quillory
