// A document opened decoded holds its table codes: they survive the operations and undo, go
// back out as their characters, and a save as Shift-JIS counts what it must mark.
#include <string>

#include <gtest/gtest.h>

#include "convert/code_table.h"
#include "convert/codec.h"
#include "core/doc.h"
#include "tests/support/hex.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using testing::Hex;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::string Text(const Document& doc) {
    std::string t;
    for (std::size_t i = 0; i < doc.Lines().size(); ++i) t += std::string(doc.Lines()[i]) + "\n";
    return t;
}

TEST(TableDocument, CodesSurviveOperationsUndoAndSave) {
    TempDir dir;
    WriteFile(dir.File("u.txt"), "ＡＢ😀𠮷ｃ é\n한‖\n");
    MemorySettings profile;
    Document doc(profile);
    codes::UnconvertibleInText report;
    ASSERT_TRUE(doc.OpenConverted(dir.File("u.txt"), codes::Encoding::Utf8, &report).ok());
    EXPECT_EQ(report.count, 0u);
    EXPECT_EQ(doc.FileEncoding(), codes::Encoding::Utf8);
    EXPECT_EQ(doc.Codes().size(), 5u);

    ops::ToHalfWidth(doc, WidthMode::Alphabet);
    ops::Wrap(doc, 4);
    codes::Unconvertible u;
    EXPECT_EQ(
        codes::FromSjis(Text(doc), codes::OutputForm(codes::Encoding::Utf8), &u, &doc.Codes()),
        "AB😀\n𠮷c \né\n한‖\n");
    EXPECT_EQ(u.count, 0u);
    doc.RestoreUndo();  // one step: before the wrap
    EXPECT_EQ(
        codes::FromSjis(Text(doc), codes::OutputForm(codes::Encoding::Utf8), nullptr, &doc.Codes()),
        "AB😀𠮷c é\n한‖\n");

    // Shift-JIS has no place for them: ‖ takes its one-way form, the rest 〓, counted.
    codes::UnconvertibleInText lost;
    ASSERT_TRUE(doc.Save(dir.File("s.txt"), &lost).ok());
    EXPECT_EQ(ReadFile(dir.File("s.txt")),
              "AB\x81\xAC\x81\xAC"
              "c \x81\xAC\r\n\x81\xAC\x81\x61\r\n");
    EXPECT_EQ(lost.count, 4u);
    EXPECT_EQ(lost.firstLine, 0u);
    EXPECT_EQ(lost.firstColumn, 2u);

    // Another file opened gets a table of its own.
    ASSERT_TRUE(doc.Open(dir.File("s.txt")).ok());
    EXPECT_TRUE(doc.Codes().empty());
}

TEST(TableDocument, TypedTextFindsTheCodeOfTheFile) {
    TempDir dir;
    WriteFile(dir.File("u.txt"), "a😀b\n");
    MemorySettings profile;
    Document doc(profile);
    ASSERT_TRUE(doc.OpenConverted(dir.File("u.txt"), codes::Encoding::Utf8, nullptr).ok());
    const std::string typed = codes::Utf8ToLine("😀", doc.Codes());
    EXPECT_EQ(ops::ReplaceString(doc, typed, codes::Utf8ToLine("😺", doc.Codes())), 1);
    EXPECT_EQ(codes::LineToUtf8(doc.Lines()[0], &doc.Codes()), "a😺b");
    EXPECT_EQ(doc.Codes().size(), 2u);
}

// The document's own code conversions leave a table code without a form there as it is,
// counted, so converting back gives the text again with the character still in it.
TEST(TableDocument, CodeConversionsThereAndBackKeepTheCodes) {
    TempDir dir;
    WriteFile(dir.File("u.txt"), "日本😀語 ｶﾅ\n𠮷x\n");
    MemorySettings profile;
    Document doc(profile);
    ASSERT_TRUE(doc.OpenConverted(dir.File("u.txt"), codes::Encoding::Utf8, nullptr).ok());
    const std::string before = Text(doc);
    const struct {
        const char* name;
        codes::UnconvertibleInText (*there)(Document&);
        void (*back)(Document&);
    } cases[] = {{"euc", ops::SjisToEuc, ops::EucToSjis}, {"jis", ops::SjisToJis, ops::JisToSjis}};
    for (const auto& c : cases) {
        const codes::UnconvertibleInText r = c.there(doc);
        EXPECT_EQ(r.count, 2u) << c.name;  // 😀 and 𠮷
        c.back(doc);
        EXPECT_EQ(Hex(Text(doc)), Hex(before)) << c.name;
    }
}

}  // namespace
}  // namespace quillory
