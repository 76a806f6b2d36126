// The mail conversions through the batch tool's command line: the options that set them up,
// the encodings at the edges, and a mail from its wire form to clean Shift-JIS.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "tests/support/batch_main.h"
#include "tests/support/mail_util.h"

namespace quillory {
namespace {

using namespace quillory::testing;

using Result = BatchRun;

class BatchMail : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { cli::InitLocaleEncoding(); }
};

TEST_F(BatchMail, OptionsAndEncodings) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input, expected;
        int status;
    };
    const Case cases[] = {
        {"mime_encode_auto",
         {"--mime-encode"},
         S("東京\n"),
         "=?ISO-2022-JP?B?GyRCRWw1fhsoQg==?=\n",
         0},
        {"mime_charset_utf8",
         {"--mime-charset", "utf-8", "--mime-encode"},
         S("東京\n"),
         "=?UTF-8?B?5p2x5Lqs?=\n",
         0},
        {"mime_decode", {"--mime-decode"}, "=?UTF-8?B?5p2x5Lqs?=\n", S("東京\n"), 0},
        {"jis_ascii_eol_streamed",
         {"--jis-ascii-eol", "--sjis-to-jis"},
         S("漢字\nかな\n"),
         "\x1B$B4A;z\x1B(B\n\x1B$B$+$J\x1B(B\n",
         0},
        {"jis_ascii_eol_output",
         {"--jis-ascii-eol", "--output-encoding", "iso-2022-jp"},
         S("漢字\nかな\n"),
         "\x1B$B4A;z\x1B(B\n\x1B$B$+$J\x1B(B\n",
         0},
        // The output encoding writes the line break through the converter, which returns to
        // ASCII before it whatever the setting.
        {"jis_output_default",
         {"--output-encoding", "iso-2022-jp"},
         S("漢字\nかな\n"),
         "\x1B$B4A;z\x1B(B\n\x1B$B$+$J\x1B(B\n",
         0},
        {"eucjp_ms_out",
         {"--output-encoding", "eucjp-ms"},
         "\x87\x40\xFA\x40\n",
         "\xAD\xA1\x8F\xF3\xF3\n",
         0},
        {"cp51932_out",
         {"--output-encoding", "cp51932"},
         "\x87\x40\xFA\x40\n",
         "\xAD\xA1\xFC\xF1\n",
         0},
        {"eucjp_ms_in",
         {"--input-encoding", "eucjp-ms"},
         "\xAD\xA1\x8F\xF3\xF3\n",
         "\x87\x40\xFA\x40\n",
         0},
        {"cp51932_in",
         {"--input-encoding", "cp51932"},
         "\xAD\xA1\xFC\xF1\n",
         "\x87\x40\xFA\x40\n",
         0},
        {"bad_charset_word", {"--mime-charset", "latin1", "--mime-encode"}, "x\n", "", 2},
        {"malformed_word_status_3", {"--mime-decode"}, "=?UTF-8?B?!!?=\n", "=?UTF-8?B?!!?=\n", 3},
    };
    for (const auto& c : cases) {
        const Result r = Batch(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        if (c.status != 2) {
            EXPECT_EQ(r.out, c.expected) << c.name;
        }
    }
}

TEST_F(BatchMail, AMailFromItsWireFormToShiftJis) {
    // Headers in encoded words (a folded subject), a base64 body in ISO-2022-JP, then back out
    // as MIME.
    const std::string wire =
        "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>\n"
        "Subject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\n"
        " =?UTF-8?Q?=E6=9D=B1=E4=BA=AC?=\n"
        "\n"
        "GyRCJDMkcyRLJEEkTxsoQg0KGyRCQCQzJhsoQg==\n";
    const Result r =
        Batch({"--mime-decode", "--lines", "4", "4", "--base64-decode", "--jis-to-sjis"}, wire);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              S("From: 山田 <yamada@example.jp>\nSubject: テスト東京\n\nこんにちは\n世界\n"));
    const Result back = Batch({"--lines", "1", "2", "--mime-encode"}, r.out);
    EXPECT_EQ(back.out.substr(0, back.out.find('\n')),
              "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>");
}

TEST_F(BatchMail, WhatTheOutputCannotHoldIsCountedAlike) {
    // An emoji and 𠮷 (no code page 932 form) and é through each mail and form decoder: kept
    // as table codes, so UTF-8 output writes them back and exits 0, while Shift-JIS output
    // counts each once, writes 〓 in its place and exits 3. Bytes that are no code page
    // 932 in a line to encode go into the UTF-8 word as they are and are counted too.
    const std::string word = "=?UTF-8?B?5pyI8J+YgPCgrrfDqQ==?=\n";  // 月😀𠮷é
    const std::string b64 = "8J+YgPCgrrfDqQo=\n";                   // 😀𠮷é LF
    const std::string qp = "=F0=9F=98=80=F0=A0=AE=B7=C3=A9\n";
    const std::string form = "a=%F0%9F%98%80%F0%A0%AE%B7%C3%A9\n";
    const std::string geta = "\x81\xAC";  // 〓, what stands in for what is lost
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input, expected;
        int status;
        std::size_t count = 3;  // as the message gives it
    };
    const Case cases[] = {
        {"mime_decode_sjis", {"--mime-decode"}, word, S("月") + geta + geta + geta + "\n", 3},
        {"mime_decode_utf8",
         {"--mime-decode", "--output-encoding", "utf-8"},
         word,
         "\xE6\x9C\x88\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7\xC3\xA9\n",
         0},
        {"base64_then_utf8_sjis",
         {"--base64-decode", "--utf8-to-sjis"},
         b64,
         geta + geta + geta + "\n",
         3},
        {"qp_then_utf8_sjis", {"--qp-decode", "--utf8-to-sjis"}, qp, geta + geta + geta + "\n", 3},
        {"url_percent_utf8_sjis",
         {"--url-percent-utf8"},
         form,
         "a=" + geta + geta + geta + "\n",
         3},
        {"url_percent_utf8_utf8",
         {"--url-percent-utf8", "--output-encoding", "utf-8"},
         form,
         "a=\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7\xC3\xA9\n",
         0},
        {"mime_encode_stray_bytes",
         {"--mime-encode"},
         "a\xA0\x80"
         "b\n",
         "=?UTF-8?B?YaCAYg==?=\n",
         3,
         2},
    };
    for (const auto& c : cases) {
        const Result r = Batch(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.name;
        if (c.status == 3) {
            EXPECT_NE(r.err.find(std::to_string(c.count) + " "), std::string::npos)
                << c.name << ": " << r.err;
        }
    }
}

}  // namespace
}  // namespace quillory
