// Every kernel with an SSE2 path against its plain form, in one binary: the same inputs run
// with the vector paths on and off (simd::PlainScope), outputs and reports compared byte for
// byte. The plain form is what the scalar build ships and tests on its own, so it is the
// reference; the vector paths are where the block edges are (a byte written from a stale
// variable after a sixteen-byte block, a mask shifted by one), hence every length from 0 to 80,
// every byte value at every place of a few block sizes, and random text of each encoding.
#include <cctype>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/stream.h"
#include "convert/body.h"
#include "convert/codec.h"
#include "convert/codes.h"
#include "convert/forms.h"
#include "convert/guess.h"
#include "convert/simd.h"
#include "format/line_search.h"
#include "text/line_scan.h"

namespace quillory {
namespace {

using codes::Encoding;
using codes::Unconvertible;

std::string Hex(std::string_view s) {
    static const char* const kDigits = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        if (!h.empty()) h += ' ';
        h += kDigits[c >> 4];
        h += kDigits[c & 15];
    }
    return h;
}

std::string ReportText(const Unconvertible& r) {
    return "count " + std::to_string(r.count) + " first " + std::to_string(r.first) + " out " +
           std::to_string(r.firstOut) + " char " +
           std::to_string(static_cast<unsigned>(r.firstChar));
}

// ---- inputs ----

void Pair(std::string& s, unsigned a, unsigned b) {
    s += static_cast<char>(a);
    s += static_cast<char>(b);
}

// A text of about `len` bytes in one of the encodings the kernels read, cut at exactly `len`
// (so a character may be cut in two at the end, as a line end or a block end can).
std::string RandomText(std::mt19937& rng, int kind, std::size_t len) {
    auto pick = [&](unsigned lo, unsigned hi) {
        return std::uniform_int_distribution<unsigned>(lo, hi)(rng);
    };
    std::string s;
    while (s.size() < len) {
        const unsigned r = pick(0, 99);
        switch (kind) {
            case 0:  // random bytes, every value
                s += static_cast<char>(pick(0, 255));
                break;
            case 1:  // mostly ASCII, a few high bytes
                s += static_cast<char>(r < 90 ? pick(0x20, 0x7E) : pick(0x80, 0xFF));
                break;
            case 2:  // Shift-JIS: kanji, kana, half-width kana, ASCII, now and then a stray byte
                if (r < 40)
                    Pair(s, pick(0x88, 0x9F), pick(0x40, 0xFC) == 0x7F ? 0x80 : pick(0x40, 0xFC));
                else if (r < 55)
                    Pair(s, 0x82, pick(0x9F, 0xF1));
                else if (r < 65)
                    Pair(s, 0x83, pick(0x40, 0x96));
                else if (r < 72)
                    Pair(s, 0x82, pick(0x60, 0x9A));  // full-width letters and digits
                else if (r < 80)
                    s += static_cast<char>(pick(0xA1, 0xDF));
                else if (r < 97)
                    s += static_cast<char>(pick(0x20, 0x7E));
                else
                    s += static_cast<char>(pick(0x80, 0xFF));
                break;
            case 3:  // EUC-JP
                if (r < 70)
                    Pair(s, pick(0xA1, 0xFE), pick(0xA1, 0xFE));
                else if (r < 78)
                    Pair(s, 0x8E, pick(0xA1, 0xDF));
                else if (r < 80)
                    s += "\x8f", Pair(s, pick(0xA1, 0xFE), pick(0xA1, 0xFE));
                else
                    s += static_cast<char>(pick(0x20, 0x7E));
                break;
            case 4:  // ISO-2022-JP: runs of kanji, kana and ASCII between escapes
                if (r < 10)
                    s += "\x1b$B";
                else if (r < 15)
                    s += "\x1b(B";
                else if (r < 18)
                    s += "\x1b(I";
                else if (r < 20)
                    s += r < 19 ? "\x0e" : "\x0f";
                else if (r < 80)
                    Pair(s, pick(0x21, 0x7E), pick(0x21, 0x7E));
                else
                    s += static_cast<char>(pick(0x20, 0x7E));
                break;
            case 5: {  // UTF-8 of characters from every length of sequence, some ill-formed
                unsigned c;
                if (r < 30)
                    c = pick(0x20, 0x7E);
                else if (r < 40)
                    c = pick(0x80, 0x7FF);
                else if (r < 85)
                    c = pick(0x3000, 0x9FFF);
                else if (r < 92)
                    c = pick(0xFF61, 0xFF9F);
                else if (r < 97)
                    c = pick(0x10000, 0x10FFFF);
                else {
                    s += static_cast<char>(pick(0x80, 0xFF));
                    break;
                }
                if (c < 0x80) {
                    s += static_cast<char>(c);
                } else if (c < 0x800) {
                    Pair(s, 0xC0 | c >> 6, 0x80 | (c & 0x3F));
                } else if (c < 0x10000) {
                    s += static_cast<char>(0xE0 | c >> 12);
                    Pair(s, 0x80 | (c >> 6 & 0x3F), 0x80 | (c & 0x3F));
                } else {
                    Pair(s, 0xF0 | c >> 18, 0x80 | (c >> 12 & 0x3F));
                    Pair(s, 0x80 | (c >> 6 & 0x3F), 0x80 | (c & 0x3F));
                }
                break;
            }
            default: {  // UTF-16 units, both orders: mostly ASCII, some kana and kanji
                const unsigned u = r < 70   ? pick(0x20, 0x7E)
                                   : r < 95 ? pick(0x3041, 0x9FA0)
                                            : pick(0, 0xFFFF);
                if (kind == 6)
                    Pair(s, u & 0xFF, u >> 8);
                else
                    Pair(s, u >> 8, u & 0xFF);
                break;
            }
        }
    }
    s.resize(len);
    return s;
}

// The inputs every kernel sees.
const std::vector<std::string>& Inputs() {
    static const std::vector<std::string> inputs = [] {
        std::vector<std::string> v;
        std::mt19937 rng(22);
        for (int kind = 0; kind <= 7; ++kind) {
            for (std::size_t len = 0; len <= 80; ++len)
                for (int k = 0; k < 12; ++k) v.push_back(RandomText(rng, kind, len));
            // A few beyond one 64-byte block and its carry into the next.
            for (int k = 0; k < 24; ++k) v.push_back(RandomText(rng, kind, 81 + rng() % 200));
        }
        // Text cut into lines, CR LF or LF, now and then a stray CR, NUL or 0x1A.
        for (int k = 0; k < 400; ++k) {
            std::string s;
            const std::size_t len = rng() % 300;
            const bool crlf = k % 2;
            while (s.size() < len) {
                const unsigned r = rng() % 100;
                if (r < 8)
                    s += crlf ? "\r\n" : "\n";
                else if (r == 8 && k % 5 == 0)
                    s += "\r\x00\x1a"[rng() % 3];
                else
                    s += static_cast<char>(0x20 + rng() % 0x5F);
            }
            s += crlf ? "\r\n" : "\n";
            v.push_back(std::move(s));
        }
        // Every byte value at every place of the lengths around the block sizes, in ASCII, in
        // Shift-JIS kanji and in EUC-JP pairs (a stray byte breaks a run of pairs).
        const std::string backgrounds[] = {std::string(1, 'a'), "\x88\x9f", "\xb0\xa1"};
        for (const std::string& bg : backgrounds) {
            for (std::size_t len : {15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 80}) {
                std::string base;
                while (base.size() < len) base += bg;
                base.resize(len);
                for (std::size_t at = 0; at < len; ++at) {
                    // Away from the edges of the blocks and of the text, fewer places do.
                    const bool edge = at < 2 || at + 2 >= len || at % 16 < 2 || at % 16 > 13;
                    if (!edge && (bg.size() > 1 || at % 3 != 0)) continue;
                    for (int b = 0; b < 256; ++b) {
                        std::string s = base;
                        s[at] = static_cast<char>(b);
                        v.push_back(std::move(s));
                    }
                }
            }
        }
        return v;
    }();
    return inputs;
}

// ---- the kernels ----

struct Result {
    std::string out;
    std::string report;
};

using Run = std::function<Result(std::string_view)>;

struct Kernel {
    std::string name;
    Run run;
};

// A line converter with a report.
Run Reporting(void (*f)(std::string_view, std::string&, Unconvertible*)) {
    return [f](std::string_view in) {
        Result r;
        Unconvertible rep;
        r.out = "prefix";  // converters only append
        f(in, r.out, &rep);
        r.report = ReportText(rep);
        return r;
    };
}

Run Plain(void (*f)(std::string_view, std::string&)) {
    return [f](std::string_view in) {
        Result r;
        f(in, r.out);
        return r;
    };
}

Run Form(void (*f)(std::string_view, std::string&, forms::Width), forms::Width w) {
    return [f, w](std::string_view in) {
        Result r;
        f(in, r.out, w);
        return r;
    };
}

Run InPlace(bool (*f)(char*, std::size_t)) {
    return [f](std::string_view in) {
        Result r;
        r.out = std::string(in);
        r.report = f(r.out.data(), r.out.size()) ? "changed" : "same";
        return r;
    };
}

std::string EncodingTag(Encoding e) {
    return std::string(codes::EncodingName(e));
}

std::vector<Kernel> Kernels() {
    std::vector<Kernel> k;
    // JIS both ways, from every start state, every kana method and designation.
    for (int start = 0; start < 3; ++start) {
        const codes::JisState state{start == 1, start == 2};
        const std::string from = start == 0 ? "Ascii" : start == 1 ? "Kanji" : "Kana";
        k.push_back({"JisToSjisFrom" + from, [state](std::string_view in) {
                         Result r;
                         Unconvertible rep;
                         codes::JisState s = state;
                         codes::JisToSjisLine(in, r.out, s, &rep);
                         r.report = ReportText(rep) + " state " + std::to_string(s.kanji) +
                                    std::to_string(s.kana);
                         return r;
                     }});
        // The designation only changes the escape written, so one start state tries them all.
        for (int method = 0; method < 3; ++method)
            for (int designation = 0; designation < 4; ++designation)
                if (designation == 1 || (start == 0 && method == 0))
                    k.push_back({"SjisToJisFrom" + from + "Kana" + std::to_string(method) +
                                     "Designation" + std::to_string(designation),
                                 [state, method, designation](std::string_view in) {
                                     Result r;
                                     Unconvertible rep;
                                     codes::JisState s = state;
                                     codes::JisOptions o;
                                     o.kana = static_cast<codes::KanaMethod>(method);
                                     o.designation = designation;
                                     codes::SjisToJisLine(in, r.out, s, o, &rep);
                                     r.report = ReportText(rep) + " state " +
                                                std::to_string(s.kanji) + std::to_string(s.kana);
                                     return r;
                                 }});
    }
    k.push_back({"EucToSjis", Plain(codes::EucToSjisLine)});
    k.push_back({"EucToSjisReporting", Reporting(codes::EucToSjisReportingLine)});
    k.push_back({"SjisToEuc", Plain(codes::SjisToEucLine)});
    k.push_back({"SjisToEucReporting", Reporting(codes::SjisToEucReportingLine)});
    k.push_back({"Utf8ToSjis", Reporting(codes::Utf8ToSjisLine)});
    k.push_back({"SjisToUtf8", Reporting(codes::SjisToUtf8Line)});
    // The whole-text codecs, UTF-16 among them, both ways.
    for (Encoding e : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be, Encoding::EucJp,
                       Encoding::Iso2022Jp}) {
        k.push_back({"ToSjisFrom" + EncodingTag(e), [e](std::string_view in) {
                         Result r;
                         Unconvertible rep;
                         r.out = codes::ToSjis(in, e, &rep);
                         r.report = ReportText(rep);
                         return r;
                     }});
        k.push_back({"FromSjisTo" + EncodingTag(e), [e](std::string_view in) {
                         Result r;
                         Unconvertible rep;
                         r.out = codes::FromSjis(in, codes::OutputForm(e), &rep);
                         r.report = ReportText(rep);
                         return r;
                     }});
        k.push_back({"LineToSjisFrom" + EncodingTag(e), [e](std::string_view in) {
                         Result r;
                         Unconvertible rep;
                         codes::JisState s;
                         codes::LineToSjisLine(in, e, r.out, s, &rep);
                         r.report = ReportText(rep);
                         return r;
                     }});
    }
    k.push_back({"GuessEncoding", [](std::string_view in) {
                     const codes::EncodingGuess g = codes::GuessEncoding(in);
                     Result r;
                     r.out = std::string(codes::EncodingName(g.encoding));
                     r.report = g.bom ? "bom" : "";
                     return r;
                 }});
    k.push_back({"GuessLineEncoding", [](std::string_view in) {
                     const auto g = codes::GuessLineEncoding(in);
                     return Result{g ? std::string(codes::EncodingName(*g)) : "none", ""};
                 }});
    k.push_back({"IsValidUtf8", [](std::string_view in) {
                     return Result{codes::IsValidUtf8(in) ? "valid" : "invalid", ""};
                 }});
    // The form conversions: every width mode, case, kana.
    const std::pair<const char*, forms::Width> widths[] = {{"All", forms::Width::All},
                                                           {"Alphabet", forms::Width::Alphabet},
                                                           {"Digits", forms::Width::Digits},
                                                           {"Kana", forms::Width::Kana}};
    for (const auto& [name, w] : widths) {
        k.push_back({std::string("ToHalfWidth") + name, Form(forms::ToHalfWidth, w)});
        k.push_back({std::string("ToFullWidth") + name, Form(forms::ToFullWidth, w)});
    }
    k.push_back({"UpperWide", Plain(forms::UpperWide)});
    k.push_back({"LowerWide", Plain(forms::LowerWide)});
    k.push_back({"HiraganaToKatakana", Plain(forms::HiraganaToKatakana)});
    k.push_back({"KatakanaToHiragana", Plain(forms::KatakanaToHiragana)});
    k.push_back({"UpperAsciiInPlace", InPlace(forms::UpperAsciiInPlace)});
    k.push_back({"LowerAsciiInPlace", InPlace(forms::LowerAsciiInPlace)});
    // The line cutter and the plain-text test of the loader.
    for (bool atEnd : {false, true})
        k.push_back({std::string("ScanTextLines") + (atEnd ? "AtEnd" : "InPart"),
                     [atEnd](std::string_view in) {
                         std::vector<std::string_view> lines;
                         const LineScan scan = ScanTextLines(in.data(), in.size(), atEnd, lines);
                         Result r;
                         for (std::string_view l : lines)
                             r.out += std::to_string(l.data() - in.data()) + "+" +
                                      std::to_string(l.size()) + " ";
                         r.report = std::to_string(scan.taken) + " " + std::to_string(scan.ended);
                         return r;
                     }});
    for (const char* eol : {"\r\n", "\n"})
        k.push_back(
            {std::string("IsPlainText") + (eol[0] == '\r' ? "Crlf" : "Lf"),
             [eol](std::string_view in) {
                 return Result{IsPlainText(in.data(), in.size(), eol) ? "plain" : "not", ""};
             }});
    // The document's search for target lines: where each needle is first found, for needles
    // from the text (found) and with their last byte changed (mostly not).
    k.push_back({"FindBytes", [](std::string_view in) {
                     Result r;
                     for (std::size_t m : {1, 2, 3, 5, 9, 17}) {
                         if (m > in.size()) break;
                         for (std::size_t at : {std::size_t{0}, in.size() / 2, in.size() - m}) {
                             std::string needle(in.substr(at, m));
                             for (int changed = 0; changed < 2; ++changed) {
                                 const char* hit = format::FindBytes(in.data(), in.size(), needle);
                                 r.out += hit ? std::to_string(hit - in.data()) + " " : "- ";
                                 needle.back() = static_cast<char>(needle.back() ^ 0x41);
                             }
                         }
                     }
                     return r;
                 }});
    // The body decoders: the input's base64 form (whole, broken by spaces, with one letter
    // made a stray byte) and the input itself, and the input's quoted-printable form with
    // runs of escapes, some of them broken.
    k.push_back({"Base64Decode", [](std::string_view in) {
                     std::string encoded;
                     codes::Base64EncodeAppend(in, encoded);
                     std::string spaced = encoded;
                     for (std::size_t at = 7; at < spaced.size(); at += 23) spaced.insert(at, " ");
                     std::string broken = encoded;
                     if (!broken.empty()) broken[broken.size() * 2 / 3] = '\x80';
                     Result r;
                     for (const std::string_view text :
                          {std::string_view(encoded), std::string_view(spaced),
                           std::string_view(broken), in}) {
                         codes::Base64State state;
                         const bool ok = codes::Base64DecodeAppend(text, r.out, state);
                         const bool end = codes::Base64Finish(r.out, state);
                         r.out += '|';
                         r.report += std::string(ok ? "1" : "0") + (end ? "1 " : "0 ");
                     }
                     return r;
                 }});
    k.push_back({"QpDecodeLine", [](std::string_view in) {
                     std::string qp;
                     for (std::size_t i = 0; i < in.size(); ++i) {
                         const auto c = static_cast<unsigned char>(in[i]);
                         if (c >= 0x20 && c < 0x7F && c != '=') {
                             qp += static_cast<char>(c);
                         } else {
                             static constexpr char kDigits[] = "0123456789ABCDEFabcdefXY";
                             qp += '=';
                             qp += kDigits[c >> 4];
                             qp += kDigits[i % 7 == 3 ? 22 + (c & 1) : c & 15];
                         }
                     }
                     Result r;
                     for (const std::string_view text : {std::string_view(qp), in}) {
                         const codes::QpLine line = codes::QpDecodeLineAppend(text, r.out);
                         r.out += '|';
                         r.report += std::to_string(line.softBreak) + " " +
                                     std::to_string(line.bad) + " " +
                                     std::to_string(line.firstBad) + " ";
                     }
                     return r;
                 }});
    // The streamed run's search for target lines: needles from the line itself (found) and
    // with their last byte changed (mostly not).
    k.push_back({"StreamTargetsSearch", [](std::string_view in) {
                     Result r;
                     for (std::size_t m : {2, 3, 5, 9, 17}) {
                         if (m > in.size()) break;
                         for (std::size_t at : {std::size_t{0}, in.size() / 2, in.size() - m}) {
                             if (at + m > in.size()) continue;
                             cli::StreamTargets t;
                             t.search = std::string(in.substr(at, m));
                             r.out += t.Test(0, in) ? '1' : '0';
                             t.search.back() = static_cast<char>(t.search.back() ^ 0x41);
                             r.out += t.Test(0, in) ? '1' : '0';
                         }
                     }
                     return r;
                 }});
    return k;
}

class SimdScalar : public testing::TestWithParam<Kernel> {};

TEST_P(SimdScalar, SameOutputAndReport) {
    if (!QUILLORY_SSE2) GTEST_SKIP() << "built without the SSE2 paths: nothing to compare";
    const Kernel& kernel = GetParam();
    int faults = 0;
    for (const std::string& input : Inputs()) {
        // A copy of its own, exactly as long, so that a read past the end shows under ASan.
        const std::string in = input;
        const Result vector = kernel.run(in);
        Result plain;
        {
            simd::PlainScope scope;
            plain = kernel.run(in);
        }
        if (vector.out == plain.out && vector.report == plain.report) continue;
        ADD_FAILURE() << kernel.name << " on " << in.size() << " bytes: " << Hex(in)
                      << "\n  SSE2:  " << Hex(vector.out) << " [" << vector.report << "]"
                      << "\n  plain: " << Hex(plain.out) << " [" << plain.report << "]";
        if (++faults == 5) break;
    }
}

TEST(SimdScalarSwitch, PlainScopeTurnsThePathsOffAndBack) {
    EXPECT_EQ(simd::Enabled(), QUILLORY_SSE2 != 0);
    {
        simd::PlainScope outer;
        EXPECT_FALSE(simd::Enabled());
        {
            simd::PlainScope inner;
            EXPECT_FALSE(simd::Enabled());
        }
        EXPECT_FALSE(simd::Enabled());
    }
    EXPECT_EQ(simd::Enabled(), QUILLORY_SSE2 != 0);
}

INSTANTIATE_TEST_SUITE_P(Kernels, SimdScalar, testing::ValuesIn(Kernels()),
                         [](const testing::TestParamInfo<Kernel>& info) {
                             std::string name;
                             for (char c : info.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

}  // namespace
}  // namespace quillory
