// Characters beyond code page 932 in mail and web forms: decoded into the document's table of
// codes, written back as UTF-8 by the batch tool, and encoded as MIME words that carry the
// real characters. Python's email and urllib read the same text as the outside check.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "convert/code_table.h"
#include "convert/mime.h"
#include "tests/support/batch_main.h"
#include "tests/support/mail_util.h"
#include "tests/support/requirements.h"

namespace quillory {
namespace {

using namespace quillory::testing;

using Result = BatchRun;

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

class MailTableCodes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { cli::InitLocaleEncoding(); }
};

// Lines of encoded words only, so that Python's decode_header reads each whole.
const std::vector<std::string> kWords = {
    "=?UTF-8?B?8J+YgA==?=",               // 😀
    "=?UTF-8?B?8KCut+mHjuWutg==?=",       // 𠮷野家
    "=?utf-8?q?caf=C3=A9?=",              // café
    "=?ISO-8859-1?Q?Ren=E9e?=",           // Renée
    "=?UTF-8?B?7ZWc6rWt7Ja0?=",           // 한국어
    "=?UTF-8?B?8J8=?= =?UTF-8?B?mIA=?=",  // 😀 cut between two words
    "=?ISO-2022-JP?B?GyRCN29MPhsoQg==?= =?UTF-8?B?5p2x5Lqs8J+YgA==?=",  // 件名 東京😀
};
const std::vector<std::string> kWordsText = {
    "😀", "𠮷野家", "café", "Renée", "한국어", "😀", "件名東京😀",
};

constexpr const char* kDecodeHeader = R"(import sys, email.header
for line in open(sys.argv[1], 'rb').read().decode('ascii').split('\n')[:-1]:
    parts = email.header.decode_header(line)
    sys.stdout.buffer.write(''.join(
        p.decode(c or 'ascii') if isinstance(p, bytes) else p for p, c in parts).encode() + b'\n')
)";

TEST_F(MailTableCodes, EncodedWordsComeBackAsUtf8) {
    const std::string input = Joined(kWords);
    const Result r = Batch({"--mime-decode", "--output-encoding", "utf-8"}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Joined(kWordsText));
    // Around text, and words of a subject folded over two lines.
    const Result around = Batch({"--mime-decode", "--output-encoding", "utf-8"},
                                "Subject: Re: =?UTF-8?B?8J+YgA==?= ok\n"
                                "From: =?utf-8?q?caf=C3=A9?= <a@example.jp>\n"
                                "Subject: =?UTF-8?B?7ZWc6rWt7Ja0?=\n =?UTF-8?B?8J+YgA==?=\n");
    EXPECT_EQ(around.status, 0) << around.err;
    EXPECT_EQ(around.out, "Subject: Re: 😀 ok\nFrom: café <a@example.jp>\nSubject: 한국어😀\n");

    QUILLORY_REQUIRE(MissingTool("python3", "python3-minimal"));
    bool ok = false;
    const std::string python = RunPython(kDecodeHeader, input, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r.out, python);
}

TEST_F(MailTableCodes, DecodedWordsWrittenAsShiftJisAreCounted) {
    // The document keeps 😀 whole; Shift-JIS output cannot hold it: 〓, counted, status 3.
    const Result r = Batch({"--mime-decode"}, "=?UTF-8?B?5p2x5Lqs8J+YgA==?=\n");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, S("東京〓\n"));
}

TEST_F(MailTableCodes, PercentFormsComeBackAsUtf8) {
    const std::vector<std::string> forms = {
        "%F0%9F%98%80+%F0%A0%AE%B7",  // 😀 𠮷
        "caf%C3%A9",                  // café
        "%ED%95%9C%EA%B8%80",         // 한글
        "%E6%9D%B1%E4%BA%AC%F0%9F%8D%A3",
    };
    const std::string input = Joined(forms);
    const std::string expected = "😀 𠮷\ncafé\n한글\n東京🍣\n";
    // Alone the run streams; before another operation it takes the whole document.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--url-percent-utf8", "--output-encoding", "utf-8"},
             {"--url-percent-utf8", "--trim-trailing", "--output-encoding", "utf-8"},
             {"--url-percent-utf8", "--threads", "4", "--output-encoding", "utf-8"}}) {
        const Result r = Batch(args, input);
        EXPECT_EQ(r.status, 0) << args[1] << ": " << r.err;
        EXPECT_EQ(r.out, expected) << args[1];
    }
    // Shift-JIS out: what it cannot hold is 〓 and counted, the same streamed or not.
    const Result sjis = Batch({"--url-percent-utf8"}, "%E6%9D%B1%F0%9F%98%80\n");
    EXPECT_EQ(sjis.status, 3);
    EXPECT_EQ(sjis.out, S("東〓\n"));
    const Result whole =
        Batch({"--url-percent-utf8", "--trim-trailing"}, "%E6%9D%B1%F0%9F%98%80\n");
    EXPECT_EQ(whole.status, 3);
    EXPECT_EQ(whole.out, sjis.out);

    QUILLORY_REQUIRE(MissingTool("python3", "python3-minimal"));
    bool ok = false;
    const std::string python = RunPython(R"(import sys, urllib.parse
for line in open(sys.argv[1]).read().split('\n')[:-1]:
    sys.stdout.buffer.write(urllib.parse.unquote_plus(line).encode() + b'\n')
)",
                                         input, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(python, expected);
}

TEST_F(MailTableCodes, EncodingCarriesTheRealCharacters) {
    // In one document: decoded into table codes, encoded again as UTF-8 words.
    const Result r = Batch({"--mime-decode", "--mime-encode"}, Joined(kWords));
    EXPECT_EQ(r.status, 0) << r.err;
    for (unsigned char c : r.out) ASSERT_LT(c, 0x80) << r.out;
    // From a UTF-8 file, decoded at the edge (the streamed run), and at the kernel.
    const std::string utf8 = "件名 😀 テスト\nRe: 𠮷野家 café 한국어\n";
    const Result fromFile = Batch({"--mime-encode"}, utf8);
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    codes::CodeTable table;
    std::string line, encoded;
    codes::Utf8ToSjisLine("😀", line, nullptr, table);
    ASSERT_EQ(line.size(), 2u);
    codes::Unconvertible u;
    codes::MimeEncodeLine(line, encoded, codes::MimeCharset::Auto, &u, &table);
    EXPECT_EQ(encoded, "=?UTF-8?B?8J+YgA==?=");
    EXPECT_EQ(u.count, 0u);

    QUILLORY_REQUIRE(MissingTool("python3", "python3-minimal"));
    bool ok = false;
    EXPECT_EQ(RunPython(kDecodeHeader, r.out, &ok), Joined(kWordsText));
    EXPECT_TRUE(ok);
    const std::string back = RunPython(R"(import sys, email.header
for line in open(sys.argv[1], 'rb').read().decode('ascii').split('\n')[:-1]:
    sys.stdout.buffer.write(str(email.header.make_header(email.header.decode_header(line))).encode() + b'\n')
)",
                                       fromFile.out, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back, utf8);
}

}  // namespace
}  // namespace quillory
