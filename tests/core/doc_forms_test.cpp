// The document's form operations: they touch the target lines only, empty lines included for
// the ASCII case operations, record undo and mark the document modified.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/doc.h"
#include "tests/convert/sjis_text.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using testing::Sj;
using Lines = std::vector<std::string>;

// Both texts go through Sj before use, since the document holds its lines in Shift-JIS.
struct Operation {
    const char* name;
    std::function<void(Document&)> run;
    const char* sample;    // UTF-8 text the operation changes
    const char* expected;  // what it becomes
};

// The width samples mix kana, a letter and a digit, so a conversion that reaches beyond its mode
// shows up: Digits must turn ガＡ１ into ガＡ1 and nothing more. The list is static, built on the first
// call, so the reference returned stays valid for the loops in the tests.
const std::vector<Operation>& Operations() {
    static const std::vector<Operation> ops = {
        {"ToHalfWidth(All)", [](Document& d) { ops::ToHalfWidth(d, WidthMode::All); }, "ガＡ１",
         "ｶﾞA1"},
        {"ToHalfWidth(Alphabet)", [](Document& d) { ops::ToHalfWidth(d, WidthMode::Alphabet); },
         "ガＡ１", "ガA１"},
        {"ToHalfWidth(Digits)", [](Document& d) { ops::ToHalfWidth(d, WidthMode::Digits); },
         "ガＡ１", "ガＡ1"},
        {"ToHalfWidth(Kana)", [](Document& d) { ops::ToHalfWidth(d, WidthMode::Kana); }, "ガＡ１",
         "ｶﾞＡ１"},
        {"ToFullWidth(All)", [](Document& d) { ops::ToFullWidth(d, WidthMode::All); }, "ｶﾞA1",
         "ガＡ１"},
        {"ToFullWidth(Alphabet)", [](Document& d) { ops::ToFullWidth(d, WidthMode::Alphabet); },
         "ｶﾞA1", "ｶﾞＡ1"},
        {"ToFullWidth(Digits)", [](Document& d) { ops::ToFullWidth(d, WidthMode::Digits); }, "ｶﾞA1",
         "ｶﾞA１"},
        {"ToFullWidth(Kana)", [](Document& d) { ops::ToFullWidth(d, WidthMode::Kana); }, "ｶﾞA1",
         "ガA1"},
        {"UpperAscii", [](Document& d) { ops::UpperAscii(d); }, "aａ", "Aａ"},
        {"LowerAscii", [](Document& d) { ops::LowerAscii(d); }, "AＡ", "aＡ"},
        {"UpperWide", [](Document& d) { ops::UpperWide(d); }, "aａ", "AＡ"},
        {"LowerWide", [](Document& d) { ops::LowerWide(d); }, "AＡ", "aａ"},
        {"HiraganaToKatakana", [](Document& d) { ops::HiraganaToKatakana(d); }, "かカ", "カカ"},
        {"KatakanaToHiragana", [](Document& d) { ops::KatakanaToHiragana(d); }, "かカ", "かか"},
    };
    return ops;
}

void Load(Document& doc, const Lines& lines) {
    LineList list;
    for (const auto& l : lines) list.push_back(l);
    doc.SetLines(std::move(list));
}

Lines Content(const Document& doc) {
    return doc.Lines().ToStrings();
}

TEST(DocForms, TargetLinesOnlyThenUndo) {
    for (const auto& op : Operations()) {
        SCOPED_TRACE(op.name);
        // A new document for each operation keeps undo state and the modified flag from passing to
        // the next one. The settings come first because the document is built with them; they are
        // then also destroyed after it.
        MemorySettings profile;
        Document doc(profile);
        const std::string s = Sj(op.sample), e = Sj(op.expected);
        // Lines 1-6, the range 2-5; line 3 is empty.
        Load(doc, {s, s, "", s, s, s});
        doc.SetTarget(TargetLines(2, 5, "", 1, doc.Target().exclusive()));
        // Cleared after loading and setting the targets, so that the flag tested below comes from
        // the operation alone.
        doc.SetModifiedFlag(false);
        op.run(doc);
        EXPECT_EQ(Content(doc), (Lines{s, e, "", e, e, s}));
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(doc.UndoAvailable());
        doc.RestoreUndo();
        EXPECT_EQ(Content(doc), (Lines{s, s, "", s, s, s}));

        // The exclusive switch inverts the choice.
        doc.SetTarget(doc.Target().WithExclusive(1));
        op.run(doc);
        EXPECT_EQ(Content(doc), (Lines{e, s, "", s, s, e}));
    }
}

// The operation must mark the document modified although no byte of it differs, and undo must give
// back the three empty lines.
TEST(DocForms, EmptyTargetLinesStayEmptyAndMarkModified) {
    for (const auto& op : Operations()) {
        SCOPED_TRACE(op.name);
        MemorySettings profile;
        Document doc(profile);
        Load(doc, {"", "", ""});
        doc.SetModifiedFlag(false);
        op.run(doc);
        EXPECT_EQ(Content(doc), (Lines{"", "", ""}));
        EXPECT_TRUE(doc.IsModified());
        doc.RestoreUndo();
        EXPECT_EQ(Content(doc), (Lines{"", "", ""}));
    }
}

// With no lines there is no target to visit, so the snapshot and the flag must not depend on a
// line being converted.
TEST(DocForms, EmptyDocumentStillTakesSnapshot) {
    for (const auto& op : Operations()) {
        SCOPED_TRACE(op.name);
        MemorySettings profile;
        Document doc(profile);
        Load(doc, {});
        op.run(doc);
        EXPECT_EQ(doc.GetLineCount(), 0u);
        EXPECT_TRUE(doc.UndoAvailable());
        EXPECT_TRUE(doc.IsModified());
    }
}

TEST(DocForms, SearchStringSelectsLines) {
    // Only lines holding the search string are converted; the search is bytewise.
    MemorySettings profile;
    Document doc(profile);
    Load(doc, {"abc x", "abc", "x abc"});
    doc.SetTarget(TargetLines(1, 3, "x", 1, doc.Target().exclusive()));
    ops::UpperAscii(doc);
    EXPECT_EQ(Content(doc), (Lines{"ABC X", "abc", "X ABC"}));
}

// 0x82 opens a two-byte character, and here nothing follows it. The second operation starts from
// the result of the first, A 82 and b 82, and now takes both lines.
TEST(DocForms, LeadByteAtEndOfLine) {
    MemorySettings profile;
    Document doc(profile);
    Load(doc, {"a\x82", "b\x82"});
    doc.SetTarget(TargetLines(1, 1, "", 1, doc.Target().exclusive()));
    ops::UpperAscii(doc);  // in place: the lone lead byte stays
    EXPECT_EQ(Content(doc), (Lines{"A\x82", "b\x82"}));
    doc.SetTarget(TargetLines(1, 2, "", 1, doc.Target().exclusive()));
    ops::UpperWide(doc);  // a line converter: it is dropped
    EXPECT_EQ(Content(doc), (Lines{"A", "B"}));
}

}  // namespace
}  // namespace quillory
