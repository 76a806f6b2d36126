// The body decoders fed a line at a time against the document's decoding of the whole list:
// random mail of headers, base64 bodies (whole, wrapped at any width, padded early, broken,
// ending in a lone sextet, decoding to a NUL) and quoted-printable lines (soft breaks, broken
// escapes), random targets, and the finished lines taken at random places between lines, as a
// streamed run takes them at each block's end. And one large body, fed in pieces, against
// Python's base64.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/body.h"
#include "core/operations.h"
#include "core/target_lines.h"
#include "tests/support/mail_util.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using testing::Lines;
using testing::TestDoc;

class MailMaker {
  public:
    explicit MailMaker(unsigned seed) : rng_(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string Text(int most) {
        static const char* const kPieces[] = {"a",        "Z",  "0",  " ",    "\n",  "\r\n", "=",
                                              "\x82\xa0", "\t", "\r", "\xff", "xyz", "+/"};
        std::string s;
        for (int n = Int(0, most); n > 0; --n) s += kPieces[Int(0, 12)];
        return s;
    }

    void Base64Body(Lines& out) {
        std::string bytes = Text(60);
        if (Int(0, 12) == 0) bytes += '\0';  // no text: stays as it was
        std::string b64;
        codes::Base64EncodeAppend(bytes, b64);
        switch (Int(0, 9)) {
            case 0:  // a lone sextet at the end
                b64 = b64.substr(0, b64.find('=')) + "Q";
                break;
            case 1:  // a byte of no base64 in it
                if (!b64.empty()) b64[static_cast<std::size_t>(Int(0, int(b64.size()) - 1))] = '*';
                break;
            case 2:  // padding without its quantum's letters
                b64 += "==";
                break;
            default:
                break;
        }
        const int width = Int(1, 20);
        for (std::size_t at = 0; at < b64.size(); at += static_cast<std::size_t>(width)) {
            std::string line = b64.substr(at, static_cast<std::size_t>(width));
            if (Int(0, 5) == 0) line.insert(line.begin() + Int(0, int(line.size())), ' ');
            out.push_back(line);
        }
        if (Int(0, 3) == 0) out.push_back(Int(0, 1) ? "YWJj" : " =");  // data, or more padding
    }

    void QpLines(Lines& out) {
        static const char* const kPieces[] = {"a", " ",   "=41", "=e3=81=82", "=0A", "=0D=0A",
                                              "=", "=G1", "=00", "\t",        "=3D", "\x82\xa0"};
        for (int n = Int(1, 4); n > 0; --n) {
            std::string line;
            for (int k = Int(0, 8); k > 0; --k) line += kPieces[Int(0, 11)];
            if (Int(0, 2) == 0) line += Int(0, 1) ? "=" : "=  ";  // a soft break
            out.push_back(line);
        }
    }

    Lines Mail() {
        Lines lines;
        for (int n = Int(0, 10); n > 0; --n) {
            switch (Int(0, 4)) {
                case 0:
                    lines.push_back("Subject: " + Text(5));
                    break;
                case 1:
                    lines.push_back("");
                    break;
                case 2:
                    QpLines(lines);
                    break;
                default:
                    Base64Body(lines);
                    break;
            }
        }
        return lines;
    }

    TargetLines Targets(int lines) {
        static const char* const kSearch[] = {"", "", "", "a", "="};
        const int start = Int(1, lines + 1);
        const int end = Int(0, 3) == 0 ? Int(1, lines + 1) : lines + 1;
        return TargetLines(start, end, kSearch[Int(0, 4)], Int(0, 3) == 0 ? Int(2, 3) : 1,
                           Int(0, 5) == 0);
    }

  private:
    std::mt19937 rng_;
};

// The lines a decoder puts out over `lines`, taken off at random places.
template <class Stream>
Lines Streamed(Stream& stream, const Lines& lines, const TargetLines& targets, MailMaker& r) {
    Lines got;
    codes::DecodedLines out;
    auto take = [&] {
        for (std::size_t k = 0; k < out.size(); ++k) got.emplace_back(out[k]);
        out.clear();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        stream.Feed(lines[i], targets.IsTarget(i, lines[i]), out);
        if (r.Int(0, 3) == 0) take();
    }
    stream.Finish(out);
    take();
    return got;
}

void ExpectSameReport(const codes::UnconvertibleInText& got, const codes::UnconvertibleInText& want,
                      int round) {
    EXPECT_EQ(got.count, want.count) << "round " << round;
    EXPECT_EQ(got.firstLine, want.firstLine) << "round " << round;
    EXPECT_EQ(got.firstColumn, want.firstColumn) << "round " << round;
}

TEST(StreamedBodies, Base64AsTheDocument) {
    MailMaker r(25);
    int decoded = 0, kept = 0;
    for (int round = 0; round < 3000; ++round) {
        const Lines lines = r.Mail();
        const TargetLines targets = r.Targets(static_cast<int>(lines.size()));
        TestDoc t(lines);
        t.doc.SetTarget(targets);
        const codes::UnconvertibleInText want = ops::Base64Decode(t.doc).unconvertible;
        codes::Base64Stream stream;
        ASSERT_EQ(Streamed(stream, lines, targets, r), t.lines()) << "round " << round;
        ExpectSameReport(stream.report(), want, round);
        decoded += t.lines() != lines;
        kept += want.count != 0;
    }
    // Both ways out of a body were taken often.
    EXPECT_GT(decoded, 1000);
    EXPECT_GT(kept, 1000);
}

TEST(StreamedBodies, QuotedPrintableAsTheDocument) {
    MailMaker r(26);
    int joined = 0, bad = 0;
    for (int round = 0; round < 3000; ++round) {
        const Lines lines = r.Mail();
        const TargetLines targets = r.Targets(static_cast<int>(lines.size()));
        TestDoc t(lines);
        t.doc.SetTarget(targets);
        const codes::UnconvertibleInText want = ops::QpDecode(t.doc).unconvertible;
        codes::QpStream stream;
        ASSERT_EQ(Streamed(stream, lines, targets, r), t.lines()) << "round " << round;
        ExpectSameReport(stream.report(), want, round);
        joined += t.lines().size() < lines.size();
        bad += want.count != 0;
    }
    EXPECT_GT(joined, 500);
    EXPECT_GT(bad, 1000);
}

TEST(StreamedBodies, LargeBodyInPiecesAsPython) {
    // 300 KB of text ending in CR LF, base64 in lines of 76, fed a line at a time and taken
    // off every 1000 lines; each line put out is written with LF, as a CR before an LF goes
    // with it.
    MailMaker r(27);
    std::string text;
    while (text.size() < 300000) text += r.Text(40) + "\r\n";
    std::string b64;
    codes::Base64EncodeAppend(text, b64);
    Lines lines;
    for (std::size_t at = 0; at < b64.size(); at += 76) lines.push_back(b64.substr(at, 76));
    std::string joined;
    for (const auto& l : lines) joined += l + "\n";
    bool ok = false;
    const std::string python = testing::RunPython(
        "import base64, sys\n"
        "data = base64.decodebytes(open(sys.argv[1], 'rb').read())\n"
        "sys.stdout.buffer.write(data.replace(b'\\r\\n', b'\\n'))\n",
        joined, &ok);
    ASSERT_TRUE(ok);
    codes::Base64Stream stream;
    codes::DecodedLines out;
    std::string got;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        stream.Feed(lines[i], true, out);
        if (i % 1000 == 999 || i + 1 == lines.size()) {
            if (i + 1 == lines.size()) stream.Finish(out);
            for (std::size_t k = 0; k < out.size(); ++k) (got += out[k]) += '\n';
            out.clear();
        }
    }
    EXPECT_EQ(got, python);
    EXPECT_EQ(stream.report().count, 0u);
}

}  // namespace
}  // namespace quillory
