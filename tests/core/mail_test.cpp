// The mail and web-form kernels on tables of real-looking headers and bodies, and the document
// operations around them (line joins and splits, target lines, undo).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert/body.h"
#include "convert/code_table.h"
#include "convert/codes.h"
#include "convert/mime.h"
#include "core/operations.h"
#include "tests/support/mail_util.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using namespace quillory::testing;

// Returns the decoded line and passes out how many places could not be converted, so a table row
// can check both.
std::string Decoded(const std::string& in, std::size_t* count) {
    std::string out;
    codes::Unconvertible r;
    codes::MimeDecodeLine(in, out, &r);
    *count = r.count;
    return out;
}

TEST(MimeDecode, HeaderWords) {
    struct Case {
        const char* name;
        std::string in, expected;
        std::size_t count;
    };
    // White space between two encoded words vanishes, but next to plain text it stays.
    // Neighbouring words are joined as bytes before the charset is applied: "5p0=" holds E6 9D and
    // the next word starts with B1, which together make 東. A malformed word stays as written and
    // counts once, with the blanks around it kept. A character that code page 932 lacks, such as
    // é, is left as its UTF-8 bytes and counted, too. Marker characters that do not open a word
    // are text and count nothing.
    const Case cases[] = {
        {"iso2022jp_b", "Subject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=", S("Subject: テスト"), 0},
        {"any_case", "=?iso-2022-jp?b?GyRCJUYlOSVIGyhC?=", S("テスト"), 0},
        {"utf8_q_name_with_address",
         "From: =?UTF-8?Q?=E5=B1=B1=E7=94=B0_=E5=A4=AA=E9=83=8E?= <yamada@example.jp>",
         S("From: 山田 太郎 <yamada@example.jp>"), 0},
        {"q_lower_hex", "=?utf-8?q?=e5=b1=b1?=", S("山"), 0},
        {"adjacent_words_join", "=?UTF-8?B?5p2x?=  \t=?UTF-8?B?5Lqs?=", S("東京"), 0},
        {"text_after_keeps_space", "=?UTF-8?B?5p2x5Lqs?= tower", S("東京 tower"), 0},
        {"text_between_kept", "=?UTF-8?B?5p2x?= and =?UTF-8?B?5Lqs?=", S("東 and 京"), 0},
        {"utf8_split_between_words", "=?UTF-8?B?5p0=?= =?UTF-8?B?seS6rA==?=", S("東京"), 0},
        {"shift_jis", "=?Shift_JIS?B?k/qWew==?=", S("日本"), 0},
        {"windows_31j", "=?Windows-31J?B?k/qWew==?=", S("日本"), 0},
        {"euc_jp", "=?EUC-JP?B?xvzL3A==?=", S("日本"), 0},
        {"us_ascii", "=?US-ASCII?Q?Hello_World?=", "Hello World", 0},
        {"latin1_beyond_cp932", "=?ISO-8859-1?Q?caf=E9?=", "caf\xC3\xA9", 1},
        {"rfc2231_language", "=?UTF-8*ja?B?5p2x5Lqs?=", S("東京"), 0},
        {"charsets_mixed",
         "=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?= =?UTF-8?B?5p2x5Lqs?=", S("テスト東京"), 0},
        {"bad_base64", "x =?UTF-8?B?5p2x5Lq!?= y", "x =?UTF-8?B?5p2x5Lq!?= y", 1},
        {"lone_sextet", "=?UTF-8?B?5p2x5?=", "=?UTF-8?B?5p2x5?=", 1},
        {"unknown_charset", "=?KOI8-R?B?0MHS?=", "=?KOI8-R?B?0MHS?=", 1},
        {"unknown_encoding", "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?=", 1},
        {"no_closing", "Subject: =?UTF-8?B?5p2x5Lqs", "Subject: =?UTF-8?B?5p2x5Lqs", 1},
        {"bad_q_escape", "=?UTF-8?Q?a=ZZ?=", "=?UTF-8?Q?a=ZZ?=", 1},
        {"nul_stays", "=?UTF-8?Q?a=00b?=", "=?UTF-8?Q?a=00b?=", 1},
        {"malformed_between_good",
         "=?UTF-8?B?5p2x?= =?X?B?AA?= =?UTF-8?B?5Lqs?=", S("東 =?X?B?AA?= 京"), 1},
        {"stray_marker_is_text", "a=?b and 1+1=2 ?=", "a=?b and 1+1=2 ?=", 0},
        {"sjis_text_around", S("件名: ") + "=?UTF-8?B?5p2x?=" + S("です"), S("件名: 東です"), 0},
    };
    for (const auto& c : cases) {
        std::size_t count = 0;
        EXPECT_EQ(Decoded(c.in, &count), c.expected) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

TEST(MimeDecode, FoldedHeaderContinues) {
    struct Case {
        const char* name;
        std::string line, next;
        bool continues;
    };
    // Both sides have to agree: the first line must end in a complete encoded word, blanks after
    // it allowed, and the next must start with a blank followed by another encoded word. A bare
    // "?=" at the end is no word, so it does not continue.
    const Case cases[] = {
        {"fold_between_words", "Subject: =?UTF-8?B?5p2x?=", " =?UTF-8?B?5Lqs?=", true},
        {"tab_fold_trailing_blank", "Subject: =?UTF-8?B?5p2x?= ", "\t=?UTF-8?B?5Lqs?= x", true},
        {"next_not_indented", "Subject: =?UTF-8?B?5p2x?=", "=?UTF-8?B?5Lqs?=", false},
        {"next_plain_text", "Subject: =?UTF-8?B?5p2x?=", " tail", false},
        {"line_ends_in_text", "Subject: =?UTF-8?B?5p2x?= tail", " =?UTF-8?B?5Lqs?=", false},
        {"line_ends_in_bare_marker", "Subject: x ?=", " =?UTF-8?B?5Lqs?=", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codes::MimeContinues(c.line, c.next), c.continues) << c.name;
}

TEST(MimeDecode, DocumentJoinsFoldsAndKeepsTargets) {
    TestDoc t({"Subject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=", " =?UTF-8?B?5p2x5Lqs?=",
               "From: =?UTF-8?B?5bGx55Sw?= <yamada@example.jp>", "",
               "=?UTF-8?B?5p2x?= not a target", "X: =?UTF-8?B?bad!?="});
    t.doc.SetTarget(TargetLines(1, 4));
    codes::UnconvertibleInText u = ops::MimeDecode(t.doc).unconvertible;
    EXPECT_EQ(t.lines(), (Lines{S("Subject: テスト東京"), S("From: 山田 <yamada@example.jp>"), "",
                                "=?UTF-8?B?5p2x?= not a target", "X: =?UTF-8?B?bad!?="}));
    EXPECT_EQ(u.count, 0u);
    EXPECT_EQ(t.doc.Target().end(), 3);  // the join moved the range's end up by one
    t.doc.RestoreUndo();
    EXPECT_EQ(t.lines().size(), 6u);

    ops::SelectAllLines(t.doc);
    u = ops::MimeDecode(t.doc).unconvertible;
    EXPECT_EQ(u.count, 1u);
    // Positions in the report count from 0 and refer to the text after the joins: the sixth line
    // has become the fifth, index 4.
    EXPECT_EQ(u.firstLine, 4u);    // "X: ..." after the join
    EXPECT_EQ(u.firstColumn, 3u);  // where the malformed word stands
    EXPECT_EQ(t.lines()[3], S("東 not a target"));
}

TEST(MimeEncode, WordsAndCharsets) {
    struct Case {
        const char* name;
        std::string in;
        codes::MimeCharset charset;
        std::string expected;
    };
    // Auto takes ISO-2022-JP if the text has a form in it and UTF-8 otherwise, as for half-width
    // kana and the circled digit. Text in plain ASCII is left alone, and so is an address in angle
    // brackets next to an encoded name.
    const Case cases[] = {
        {"ascii_untouched", "Subject: hello world", codes::MimeCharset::Auto,
         "Subject: hello world"},
        {"jis_when_it_fits", S("Subject: テスト"), codes::MimeCharset::Auto,
         "Subject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?="},
        {"address_stays_readable", S("From: 山田 <a@b.jp>"), codes::MimeCharset::Auto,
         "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <a@b.jp>"},
        {"utf8_forced", S("東京"), codes::MimeCharset::Utf8, "=?UTF-8?B?5p2x5Lqs?="},
        {"half_width_kana_utf8", S("ｶﾅ"), codes::MimeCharset::Auto, "=?UTF-8?B?7722776F?="},
        {"nec_row13_utf8", S("①"), codes::MimeCharset::Auto, "=?UTF-8?B?4pGg?="},
    };
    for (const auto& c : cases) {
        std::string out;
        codes::MimeEncodeLine(c.in, out, c.charset, nullptr);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(MimeEncode, LongRunsSplitIntoWordsOf75AtMost) {
    std::string text;
    // The text has no blanks, so each space the encoder writes after the field name separates two
    // words, and the loop below can cut the output there. Mixing in ASCII letters makes the JIS
    // form switch in and out of kanji.
    for (int i = 0; i < 40; ++i) text += S(i % 3 ? "漢字" : "かなab");
    for (const codes::MimeCharset cs : {codes::MimeCharset::Auto, codes::MimeCharset::Utf8}) {
        std::string out;
        codes::MimeEncodeLine("Subject: " + text, out, cs, nullptr);
        ASSERT_EQ(out.rfind("Subject: ", 0), 0u);
        std::size_t words = 0;
        // Starts behind "Subject: ", which is 9 characters long.
        for (std::size_t at = 9; at < out.size();) {
            std::size_t sp = out.find(' ', at);
            if (sp == std::string::npos) sp = out.size();
            const std::string word = out.substr(at, sp - at);
            EXPECT_LE(word.size(), 75u) << word;
            EXPECT_EQ(word.rfind("=?", 0), 0u);
            ++words;
            at = sp + 1;
        }
        // A UTF-8 word spends 10 characters on its opening and 2 on its end. Of the 63 left,
        // base64 can use 60, which carry 45 bytes, so the 268 bytes of this text need at least six
        // words.
        EXPECT_GT(words, 3u);
        // What comes back is the text itself.
        std::string back;
        codes::MimeDecodeLine(out, back, nullptr);
        EXPECT_EQ(back, "Subject: " + text);
    }
}

TEST(MimeEncode, LongHeadersFoldBetweenWords) {
    // Long subjects fold at the spaces between their words into lines of 76 at most (the
    // first may hold its field name and one word more), each further line starting with the
    // space; short ones and ASCII stay one line. Our decoder joins the lines back into the
    // line, and Python's email reads the folded header as the text.
    std::string long1;
    for (int i = 0; i < 12; ++i) long1 += "【重要】来週の会議について";
    const std::vector<std::string> subjects = {
        "Subject: " + long1,
        "Subject: Re: 見積書の件 (No.1234) " + long1 + " ｶﾅ付き",  // half-width kana: UTF-8
        "Subject: 短い件名",
        "Subject: only ASCII words, which are never encoded nor folded, however long the line "
        "may grow",
    };
    // Parallel to subjects: a 1 asks for exactly that many lines, while a 0 is checked as more
    // than two.
    const std::size_t lines[] = {0, 0, 1, 1};  // 0: more than one
    std::string records;
    std::vector<std::string> want;
    for (const codes::MimeCharset cs : {codes::MimeCharset::Auto, codes::MimeCharset::Utf8}) {
        for (std::size_t k = 0; k < subjects.size(); ++k) {
            const std::string in = S(subjects[k]);
            std::vector<std::string> folded;
            codes::MimeEncodeFolded(in, folded, cs, nullptr);
            if (lines[k]) {
                EXPECT_EQ(folded.size(), lines[k]) << subjects[k];
            } else {
                EXPECT_GT(folded.size(), 2u) << subjects[k];
            }
            // The unfolded encoding serves as reference. If the folded pieces put together equal
            // it, folding has neither added nor lost a character and has cut just in front of
            // spaces that were there anyway.
            std::string one;
            codes::MimeEncodeLine(in, one, cs, nullptr);
            std::string joined;
            for (std::size_t i = 0; i < folded.size(); ++i) {
                joined += folded[i];
                if (i == 0) continue;
                EXPECT_EQ(folded[i][0], ' ') << folded[i];
                EXPECT_LE(folded[i].size(), 76u) << folded[i];
            }
            EXPECT_EQ(joined, one);  // the folds are the spaces between words
            // The bound is 9 characters of field name plus one word of 75. It is not checked for
            // the second subject, whose first line also carries the ASCII words in front of the
            // first encoded one.
            if (k == 0) {            // no ASCII word before the first encoded one
                EXPECT_LE(folded[0].size(), std::string("Subject: ").size() + 75);
            }
            TestDoc t(folded);
            ops::MimeDecode(t.doc);
            EXPECT_EQ(t.lines(), Lines{in}) << subjects[k];
            std::string wire;
            // Lines are joined with CR LF as a header has them in a message, so the Python side
            // sees real folds.
            for (const auto& l : folded) wire += (wire.empty() ? "" : "\r\n") + l;
            // The NUL ends a record and is added as a character; a literal "\0" would append
            // nothing. The script splits at it and drops the empty piece behind the last one.
            records += wire + '\0';
            // Cuts "Subject: " off, because the script returns the value without the field name.
            // The UTF-8 source text is kept here, as that is what Python prints.
            want.push_back(subjects[k].substr(9));
        }
    }
    bool ok = false;
    const std::string python = RunPython(
        "import sys\n"
        "from email.header import decode_header, make_header\n"
        "for r in open(sys.argv[1], 'rb').read().decode('ascii').split('\\0')[:-1]:\n"
        "    value = r.split(':', 1)[1].lstrip()\n"
        "    sys.stdout.buffer.write(str(make_header(decode_header(value))).encode() + b'\\n')\n",
        records, &ok);
    ASSERT_TRUE(ok);
    std::string expected;
    for (const auto& w : want) expected += w + "\n";
    EXPECT_EQ(python, expected);
}

TEST(MimeRoundTrip, DecodeOfEncodeIsTheText) {
    // The fourth line is the trap: if its ASCII part were written out unencoded, decoding would
    // turn the lookalike word into 東.
    const std::vector<std::string> lines = {
        S("Subject: 【重要】 来週の会議について (再送)"),
        S("From: 山田 太郎 <yamada@example.jp>, 鈴木 <suzuki@example.jp>"),
        S("Subject: ﾊﾝｶｸ と 全角 mixed ～ ①"),
        S("Subject: looks like =?UTF-8?B?5p2x?= but is text"),
        S("To: \"佐藤\" <sato@example.jp>"),
    };
    for (const auto& line : lines)
        for (const codes::MimeCharset cs : {codes::MimeCharset::Auto, codes::MimeCharset::Utf8}) {
            std::string enc, back;
            codes::MimeEncodeLine(line, enc, cs, nullptr);
            codes::MimeDecodeLine(enc, back, nullptr);
            EXPECT_EQ(U(back), U(line)) << enc;
        }
}

TEST(Base64, DecodeAcrossLinesAndErrors) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string expected;
        bool ok;
    };
    // Four characters make three bytes, and a group may run across line ends: 3 + 4 + 1 characters
    // in the first case give 8, which is 6 bytes. Three characters at the end still hold two
    // bytes, with or without the padding. A single one holds just 6 bits, less than a byte, and is
    // an error. After padding no more data may follow.
    const Case cases[] = {
        {"quantum_across_lines", {"5p2", "x5Lq", "s"}, "\xE6\x9D\xB1\xE4\xBA\xAC", true},
        {"white_space_ignored", {" 5p2x \t5Lqs "}, "\xE6\x9D\xB1\xE4\xBA\xAC", true},
        {"padding", {"5p0="}, "\xE6\x9D", true},
        {"unpadded_end", {"5p0"}, "\xE6\x9D", true},
        {"lone_sextet", {"5p2x5"}, "", false},
        {"bad_byte", {"5p2x!Lqs"}, "", false},
        {"data_after_padding", {"5p0=5p0="}, "", false},
    };
    for (const auto& c : cases) {
        codes::Base64State st;
        std::string out;
        bool ok = true;
        // One state serves all lines of a case, since it carries the unfinished group. After an
        // error the && skips the remaining calls.
        for (const auto& l : c.lines) ok = ok && codes::Base64DecodeAppend(l, out, st);
        // Finishing shows what no single line can, namely a last group that is too short, as in
        // "5p2x5".
        ok = ok && codes::Base64Finish(out, st);
        EXPECT_EQ(ok, c.ok) << c.name;
        // On failure the output may already hold bytes from before the error, so it is not
        // compared.
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.name;
        }
    }
}

TEST(Base64, DocumentBodies) {
    // "こんにちは\r\n世界" in ISO-2022-JP, in two base64 lines; a boundary line; a second body.
    TestDoc t({"Content-Transfer-Encoding: base64", "",
               "GyRCJDMkcyRLJEEkTxsoQg0KGyRCQCQzJhsoQg==", "--b", "YWJj", "ZGVm", ""});
    t.doc.SetTarget(TargetLines(3, 6));
    const codes::UnconvertibleInText u = ops::Base64Decode(t.doc).unconvertible;
    // The break inside the first body splits it into two lines, and the two short lines of the
    // second come out as one, so the target end stays at 6. Decoding does not convert the charset:
    // the text still has its JIS escapes.
    EXPECT_EQ(t.lines(), (Lines{"Content-Transfer-Encoding: base64", "", "\x1B$B$3$s$K$A$O\x1B(B",
                                "\x1B$B@$3&\x1B(B", "--b", "abcdef", ""}));
    EXPECT_EQ(u.count, 1u);  // "--b" is no base64
    // Counted from 0 in the new text, where the split has moved the boundary line down by one.
    EXPECT_EQ(u.firstLine, 4u);
    EXPECT_EQ(t.doc.Target().end(), 6);  // one line more, one less
    // A body that is no text (a NUL in it) stays as it was.
    TestDoc bin({"AAEC"});
    EXPECT_EQ(ops::Base64Decode(bin.doc).unconvertible.count, 1u);
    EXPECT_EQ(bin.lines(), Lines{"AAEC"});
}

TEST(QuotedPrintable, Lines) {
    struct Case {
        const char* name;
        std::string in, expected;
        bool soft;
        std::size_t bad;
    };
    // A "=" at the end, with or without blanks behind it, is a soft break: it is removed together
    // with the blanks and reported in softBreak. Blanks without it stay. An escape that is
    // malformed, cut off or stands for NUL is kept as written and counted in bad, so decoding does
    // not put a NUL into the text.
    const Case cases[] = {
        {"escapes_both_cases", "=E6=9d=B1", "\xE6\x9D\xB1", false, 0},
        {"soft_break", "abc=", "abc", true, 0},
        {"trailing_blanks_kept", "abc \t", "abc \t", false, 0},
        {"soft_break_then_blanks", "abc=  ", "abc", true, 0},
        {"bad_escape_kept", "a=G1b", "a=G1b", false, 1},
        {"escape_cut_by_end", "a=4", "a=4", false, 1},
        {"nul_kept", "a=00b", "a=00b", false, 1},
        {"equals_sign", "1+1=3D2", "1+1=2", false, 0},
    };
    for (const auto& c : cases) {
        std::string out;
        const codes::QpLine r = codes::QpDecodeLineAppend(c.in, out);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(r.softBreak, c.soft) << c.name;
        EXPECT_EQ(r.bad, c.bad) << c.name;
    }
}

TEST(QuotedPrintable, DocumentJoinsSoftBreaksAndSplitsBreaks) {
    TestDoc t({"=E6=9D=B1=E4=BA=", "=AC tower=", "s", "x=0D=0Ay", "plain", "not=", "target"});
    t.doc.SetTarget(TargetLines(1, 6));
    const codes::UnconvertibleInText u = ops::QpDecode(t.doc).unconvertible;
    // The first soft break falls inside 京, with E4 BA before it and AC after it, so lines must be
    // joined as bytes. "x=0D=0Ay" becomes two lines. "not=" is the last target line: it loses its
    // mark, but the line after it is outside the range and is not pulled in.
    EXPECT_EQ(t.lines(),
              (Lines{"\xE6\x9D\xB1\xE4\xBA\xAC towers", "x", "y", "plain", "not", "target"}));
    EXPECT_EQ(u.count, 0u);
    t.doc.RestoreUndo();
    EXPECT_EQ(t.lines().size(), 7u);
    // Escapes left in joined lines are all counted, the first one placed.
    TestDoc bad({"ok", "a=G=", "b=ZZ=X"});
    const codes::UnconvertibleInText b = ops::QpDecode(bad.doc).unconvertible;
    EXPECT_EQ(bad.lines(), (Lines{"ok", "a=Gb=ZZ=X"}));
    // "=G" before the soft break, then "=ZZ" and "=X" from the second line. The position given is
    // that of "=G", counted from 0.
    EXPECT_EQ(b.count, 3u);
    EXPECT_EQ(b.firstLine, 1u);
    EXPECT_EQ(b.firstColumn, 1u);
}

TEST(UrlPercentUtf8, FormFields) {
    TestDoc t(
        {"city=%E6%9D%B1%E4%BA%AC&name=%E5%B1%B1%E7%94%B0+%E5%A4%AA%E9%83%8E", "bad=%F0%9F%98%80"});
    // Each "&" starts a new line and "+" becomes a space, so the first line turns into two and the
    // document has three.
    const codes::UnconvertibleInText u = t.doc.UrlPercentUtf8ToSjis();
    // The emoji has no code page 932 form: a table code of the document's, nothing lost.
    ASSERT_EQ(t.lines().size(), 3u);
    EXPECT_EQ(t.lines()[0], S("city=東京"));
    EXPECT_EQ(t.lines()[1], S("name=山田 太郎"));
    const std::string emoji = t.lines()[2];
    // Four characters of "bad=" and a two-byte code that the document has assigned to the emoji.
    ASSERT_EQ(emoji.size(), 6u);
    EXPECT_EQ(emoji.substr(0, 4), "bad=");
    // The two bytes mean something only together with this document's table, so they are looked up
    // there and not compared with fixed values.
    const codes::CodeTable::Entry* e = t.doc.Codes().Find(static_cast<unsigned char>(emoji[4]),
                                                          static_cast<unsigned char>(emoji[5]));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->c, U'\U0001F600');
    // A character held by the table is not lost, so it does not count as unconvertible.
    EXPECT_EQ(u.count, 0u);
}

TEST(JisAsciiEol, EveryLineEndsInAscii) {
    TestDoc t({S("漢字"), S("かな"), S("ｶﾅ"), "abc"});
    t.profile.WriteInt("System", "JisAsciiEol", 1);
    ops::SjisToJis(t.doc);
    // Each line that ends in a shift closes it, kanji with ESC ( B and kana with SI, and the next
    // one opens its own again. A line can then be read without the ones before it.
    EXPECT_EQ(t.lines(),
              (Lines{"\x1B$B4A;z\x1B(B", "\x1B$B$+$J\x1B(B", "\x0E\x36\x45\x0F", "abc"}));
    TestDoc plain({S("漢字"), S("かな")});
    ops::SjisToJis(plain.doc);  // the default runs the state on, as before
    // Without the setting the second line has no escape of its own and depends on the shift that
    // the first left open.
    EXPECT_EQ(plain.lines(), (Lines{"\x1B$B4A;z", "$+$J"}));
}

}  // namespace
}  // namespace quillory

namespace quillory {
namespace {

// Random header text of every kind of character, blanks and lookalike markers: what MIME
// encode writes, MIME decode reads back as it was, and neither cuts or loses a byte on the way.
TEST(MimeRoundTrip, RandomText) {
    // Besides ordinary text the pieces hold parts of markers, which can meet and form new ones
    // such as "=" before "?", and a complete encoded word. They also include a double-byte blank,
    // a code with lead byte 0xFA, and 0x80 and 0xFD as single bytes.
    const std::vector<std::string> pieces = {
        "abc",   " ",        "\t",       "  ",       "=?",      "?=",    "=?UTF-8?B?5p2x?=",
        "_",     "?",        "=",        S("漢字"),  S("かな"), S("ｶﾅ"), S("①"),
        S("～"), "\x81\x40", "\xFA\x40", "<a@b.jp>", "\x80",    "\xFD",  S("ー"),
        "(x)"};
    std::mt19937 rng(2047);
    for (int round = 0; round < 2000; ++round) {
        std::string line;
        // From 0 to 29 pieces, so the empty line is tried too.
        const int n = static_cast<int>(rng() % 30);
        for (int k = 0; k < n; ++k) line += pieces[rng() % pieces.size()];
        for (const codes::MimeCharset cs : {codes::MimeCharset::Auto, codes::MimeCharset::Utf8}) {
            std::string enc, back;
            codes::MimeEncodeLine(line, enc, cs, nullptr);
            codes::Unconvertible r;
            codes::MimeDecodeLine(enc, back, &r);
            ASSERT_EQ(back, line) << enc;
            // Every word is of 75 characters at most (its text holds no '?').
            for (const char* open : {"=?UTF-8?B?", "=?ISO-2022-JP?B?"})
                for (std::size_t at = enc.find(open); at != std::string::npos;
                     at = enc.find(open, at + 1)) {
                    // Base64 has no "?", so the first "?=" behind the opening is the end of this
                    // word. The 2 added below counts that mark into the length.
                    const std::size_t end = enc.find("?=", at + std::strlen(open));
                    ASSERT_NE(end, std::string::npos) << enc;
                    EXPECT_LE(end + 2 - at, 75u) << enc;
                }
        }
    }
}

}  // namespace
}  // namespace quillory
