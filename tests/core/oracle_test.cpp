// Outside checks: what Python's email package, quopri, base64 and iso2022_jp codec (and nkf)
// read from our output, and what we read from theirs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/mime.h"
#include "core/operations.h"
#include "tests/support/mail_util.h"
#include "tests/support/requirements.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using namespace quillory::testing;

// Every line gets an LF, the last one too, so {"a", "b"} gives "a\nb\n" and an empty list gives an
// empty string.
std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// The LF ends a line rather than separating two, so "a\n\n" gives {"a", ""} with no third, empty
// entry. That makes this the inverse of Join for lines that hold no LF. A rest without an LF is
// kept as a last line.
std::vector<std::string> SplitLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1)
        lines.push_back(text.substr(from, lf - from));
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

// Headers as they are written: subjects short and long, names with addresses, kana of both
// widths, symbols of the vendor rows, ASCII that reads like an encoded word.
std::vector<std::string> Headers() {
    std::vector<std::string> h = {
        S("Subject: 【重要】来週の会議について"),
        S("From: 山田 太郎 <yamada@example.jp>"),
        S("To: 鈴木 花子 <hanako@example.jp>, \"佐藤\" <sato@example.jp>"),
        S("Subject: Re: 見積書の件 (No.1234)"),
        S("Subject: ﾊﾝｶｸｶﾅ と 全角 ～ ① ㈱"),
        S("Subject: plain =?UTF-8?B?5p2x?= lookalike and 漢字"),
    };
    // Twelve times 16 double-byte characters make 192, far more than one encoded word may hold, so
    // the encoder has to split the text between characters.
    std::string longer = "Subject: ";
    for (int i = 0; i < 12; ++i) longer += S("吾輩は猫である。名前はまだ無い。");
    h.push_back(longer);
    // Readers drop blanks that stand between two adjacent encoded words, so the spaces between the
    // kanji runs survive only if the encoder carries them inside a word. The plain ABC puts ASCII
    // between two Japanese runs as well.
    h.push_back(S("Subject: 東京 大阪 名古屋 ") + "ABC " + S("札幌"));
    return h;
}

// Reads one header per line; [:-1] drops the empty piece after the final LF. decode_header gives
// str for a header without encoded words, and otherwise bytes with a charset that is None for
// plain parts. The parts are joined with nothing between them, so a blank lost or added by the
// encoder shows up in the comparison.
constexpr const char* kDecodeHeader = R"(import sys, email.header
for line in open(sys.argv[1], 'rb').read().decode('ascii').split('\n')[:-1]:
    parts = email.header.decode_header(line)
    sys.stdout.buffer.write(''.join(
        p.decode(c or 'ascii') if isinstance(p, bytes) else p for p, c in parts).encode() + b'\n')
)";

// Each header is written by MimeEncodeLine, decoded by Python and compared as UTF-8 with the
// original, once per charset choice. The whole lists are compared, so a header that came out as
// two lines would fail too.
TEST(MimeOracle, PythonEmailReadsTheTextBack) {
    QUILLORY_REQUIRE(MissingTool("python3", "python3-minimal"));
    for (const codes::MimeCharset cs : {codes::MimeCharset::Auto, codes::MimeCharset::Utf8}) {
        std::vector<std::string> encoded, expected;
        for (const auto& h : Headers()) {
            std::string out;
            codes::MimeEncodeLine(h, out, cs, nullptr);
            // The loop variable is unsigned because, where char is signed, bytes from 0x80 up
            // would be negative and pass the check.
            for (unsigned char c : out) ASSERT_LT(c, 0x80) << out;
            encoded.push_back(out);
            expected.push_back(U(h));
        }
        bool ok = false;
        const std::string read = RunPython(kDecodeHeader, Join(encoded), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(SplitLf(read), expected);
    }
}

// The same round trip as with Python, for the Auto charset only. In the nkf call -m decodes the
// encoded words and -w writes UTF-8, which is why the expected lines go through U.
TEST(MimeOracle, NkfReadsTheTextBack) {
    QUILLORY_REQUIRE(MissingTool("nkf", "nkf"));
    std::vector<std::string> encoded, expected;
    for (const auto& h : Headers()) {
        std::string out;
        codes::MimeEncodeLine(h, out, codes::MimeCharset::Auto, nullptr);
        encoded.push_back(out);
        expected.push_back(U(h));
    }
    bool ok = false;
    // -x keeps half-width kana as they are.
    const std::string read = RunCommand("nkf -m -x -w", Join(encoded), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(SplitLf(read), expected);
}

// The script writes each header four times, once per charset in the order of its tuple, and
// MimeDecode has to bring all of them back to the same Shift_JIS line.
TEST(MimeOracle, WeReadPythonsEncodedHeaders) {
    QUILLORY_REQUIRE(MissingTool("python3", "python3-minimal"));
    // Python folds long headers over several lines and picks its own word sizes.
    constexpr const char* kEncode = R"(import sys
from email.header import Header
for line in open(sys.argv[1], 'rb').read().decode('utf-8').split('\n')[:-1]:
    name, _, value = line.partition(': ')
    for cs in ('iso-2022-jp', 'utf-8', 'shift_jis', 'euc-jp'):
        h = Header(value, cs, header_name=name).encode(linesep='\n')
        sys.stdout.write(name + ': ' + h + '\n')
)";
    std::vector<std::string> values;
    // Python's iso-2022-jp codec has no half-width kana, no ～ (U+FF5E) and no ①, and Header raises
    // an error on text it can't encode, so such headers are left out. 0xB6 is the Shift_JIS byte
    // of the half-width ｶ. The header that holds a lookalike of an encoded word is left out as
    // well.
    for (const auto& h : Headers())
        if (h.find("\xB6") == std::string::npos && U(h).find("～") == std::string::npos &&
            U(h).find("①") == std::string::npos && h.find("=?") == std::string::npos)
            values.push_back(U(h));
    bool ok = false;
    const std::string wire = RunPython(kEncode, Join(values), &ok);
    ASSERT_TRUE(ok);
    // The document gets the folded headers as separate lines, while the expected list has one line
    // per header. Decoding must therefore join the continuation lines as well as the encoded
    // words.
    TestDoc t(SplitLf(wire));
    EXPECT_EQ(ops::MimeDecode(t.doc).unconvertible.count, 0u);
    std::vector<std::string> expected;
    // The 4 must match the number of charsets in the script's tuple.
    for (const auto& v : values)
        for (int k = 0; k < 4; ++k) expected.push_back(S(v));
    EXPECT_EQ(t.lines(), expected);
}

// Bodies: Japanese prose in UTF-8 with long lines, '=' signs, blanks at line ends and a tab.
std::string Body() {
    std::string b = "Dear customer,\n\n";
    for (int i = 0; i < 6; ++i)
        b += "お世話になっております。ご注文の件 (注文番号 = A-" + std::to_string(i) +
             ") につきまして、下記のとおりご案内いたします。  \n";
    b += "\tTotal = 1,234 円\n-- \n署名\n";
    return b;
}

// The result is compared with the UTF-8 body itself: QpDecode has to give back the bytes as they
// were, without turning them into Shift_JIS as header decoding does.
TEST(BodyOracle, QuotedPrintableFromPython) {
    QUILLORY_REQUIRE(MissingTool("python3", "python3-minimal"));
    constexpr const char* kEncode = R"(import sys, quopri
sys.stdout.buffer.write(quopri.encodestring(open(sys.argv[1], 'rb').read()))
)";
    bool ok = false;
    const std::string wire = RunPython(kEncode, Body(), &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(wire.find("=\n"), std::string::npos);  // soft breaks are there to join
    TestDoc t(SplitLf(wire));
    EXPECT_EQ(ops::QpDecode(t.doc).unconvertible.count, 0u);
    // The blanks at line ends were encoded (=20), so they come back.
    EXPECT_EQ(Join(t.lines()), Body());
}

TEST(BodyOracle, QuotedPrintableReadAsPythonReadsIt) {
    QUILLORY_REQUIRE(MissingTool("python3", "python3-minimal"));
    // Covers hex digits in both cases, a soft break that joins "soft" and "break", a bare "="
    // before a blank, blanks at a line end and an encoded LF. The expected text is whatever Python
    // makes of it, so nothing about these cases is fixed by hand here.
    const std::string wire = "caf=C3=A9 =e2=82=ac\nsoft=\nbreak and = sign=3D\ntrail   \nx=0Ay\n";
    constexpr const char* kDecode = R"(import sys, quopri
sys.stdout.buffer.write(quopri.decodestring(open(sys.argv[1], 'rb').read()))
)";
    bool ok = false;
    const std::string python = RunPython(kDecode, wire, &ok);
    ASSERT_TRUE(ok);
    TestDoc t(SplitLf(wire));
    EXPECT_EQ(ops::QpDecode(t.doc).unconvertible.count,
              1u);  // "= " is no escape: kept, as Python keeps it
    EXPECT_EQ(Join(t.lines()), python);
}

TEST(BodyOracle, Base64FromPython) {
    QUILLORY_REQUIRE(MissingTool("python3", "python3-minimal"));
    constexpr const char* kEncode = R"(import sys, base64
sys.stdout.buffer.write(base64.encodebytes(open(sys.argv[1], 'rb').read()))
)";
    // encodebytes breaks its output after 76 characters, so the long body arrives on many lines
    // that must be decoded as one stream. The second body has no line end, so it gains one in the
    // expected text; the third turns from "x\r\ny\r\n" into "x\ny\n".
    for (const std::string& body : {Body(), U(S("短い本文")), std::string("x\r\ny\r\n")}) {
        bool ok = false;
        const std::string wire = RunPython(kEncode, body, &ok);
        ASSERT_TRUE(ok);
        TestDoc t(SplitLf(wire));
        EXPECT_EQ(ops::Base64Decode(t.doc).unconvertible.count, 0u);
        std::string expected = body;
        for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;)
            expected.replace(at, 2, "\n");              // line breaks of any form become lines
        if (expected.back() != '\n') expected += '\n';  // Join ends every line
        EXPECT_EQ(Join(t.lines()), expected);
    }
}

TEST(JisOracle, AsciiLineEndsDecodeLineByLine) {
    QUILLORY_REQUIRE(MissingTool("python3", "python3-minimal"));
    // The first line ends in kanji and the second begins with kanji. If the encoder stayed in the
    // double-byte state across the line break, the second line would lack its opening escape and
    // would read as ASCII when decoded alone.
    const std::vector<std::string> lines = {S("漢字で終わる行"), S("次の行も漢字"), "ascii only",
                                            S("かなとABCと漢字"), S("最後")};
    TestDoc t(lines);
    // Has to be set before SjisToJis runs. The script asserts the effect: a line that holds any
    // escape must end with ESC ( B, the return to ASCII.
    t.profile.WriteInt("System", "JisAsciiEol", 1);
    EXPECT_EQ(ops::SjisToJis(t.doc).count, 0u);
    // Each line alone, from the start state, as a mail reader takes it.
    constexpr const char* kDecode = R"(import sys
for line in open(sys.argv[1], 'rb').read().split(b'\n')[:-1]:
    sys.stdout.buffer.write(line.decode('iso2022_jp', 'strict').encode() + b'\n')
    assert line.endswith(b'\x1b(B') or b'\x1b' not in line
)";
    bool ok = false;
    const std::string read = RunPython(kDecode, Join(t.lines()), &ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> expected;
    for (const auto& l : lines) expected.push_back(U(l));
    EXPECT_EQ(SplitLf(read), expected);
}

}  // namespace
}  // namespace quillory
