// The reports of the JIS and EUC converters: what they count, where the first was, and that
// counting changes no byte they write.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/codes.h"
#include "convert/cp932.h"
#include "convert/sjis.h"

namespace quillory::codes {
namespace {

// A null report selects the converter that does not count, so one helper gives both outputs to
// compare.
std::string Euc(std::string_view in, Unconvertible* r) {
    std::string out;
    if (r)
        SjisToEucReportingLine(in, out, r);
    else
        SjisToEucLine(in, out);
    return out;
}

// Each call starts from a fresh state and default options, so the offsets in the tests include the
// first designation or shift of the line.
std::string Jis(std::string_view in, Unconvertible* r) {
    std::string out;
    JisState st;
    SjisToJisLine(in, out, st, {}, r);
    return out;
}

// The characters the two converters cannot write, found by walking the line.
Unconvertible Reference(std::string_view s) {
    // The output offset is noted as 0 throughout because this walk writes nothing; only count,
    // first and firstChar can be compared with it.
    Unconvertible r;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (sjis::IsLeadByte(b)) {
            if (i + 1 >= s.size()) {
                r.Note(i, 0, 0);
                break;
            }
            // A pair counts once and its second byte is not looked at again. The character is the
            // decoded one where there is one, as for FB FC, and 0 for a malformed pair such as 82
            // 20.
            if (!sjis::JisFromSjis(b, static_cast<unsigned char>(s[i + 1]))) {
                std::size_t len;
                r.Note(i, 0, cp932::DecodeChar(s, i, &len));
            }
            i += 2;
            continue;
        }
        // What is left here is 80, A0 and FD to FF, each a loss of its own.
        if (b >= 0x80 && !sjis::IsHalfWidthKana(b)) r.Note(i, 0, 0);
        ++i;
    }
    return r;
}

TEST(Reports, SjisToEucAndJisCountWhatHasNoJisCode) {
    struct Case {
        const char* name;
        std::string in;
        // first is an offset in the input; eucOut and jisOut are offsets in each output. They are
        // not looked at when count is 0.
        std::size_t count, first, eucOut, jisOut;
        char32_t firstChar;
    };
    const std::string run(70, 'a');  // past the first 64-byte block
    const std::vector<Case> cases = {
        {"all have codes", "a\x82\xA0\xB1", 0, 0, 0, 0, 0},
        {"髙", "x\xFB\xFC", 1, 1, 1, 1, U'髙'},
        {"﨑 and the user area", "\xFA\xB1\xF0\x40", 2, 0, 0, 0, U'﨑'},
        {"after a kanji and kana", "\x8A\xBF\xB1\xFB\xFC", 1, 3, 4, 8, U'髙'},
        {"malformed pair", "\x82\x20", 1, 0, 0, 0, 0},
        {"stray bytes", "\x80\xA0\xFD", 3, 0, 0, 0, 0},
        {"lone lead at the end", "ab\x82", 1, 2, 2, 2, 0},
        {"kana before it in a block", "\xB1\xB2" + run + "\xFB\xFC", 1, 72, 74, 74, U'髙'},
        {"at the block's last byte", std::string(63, 'a') + "\xFB\xFC" + run, 1, 63, 63, 63, U'髙'},
        {"lone lead after a block", run + "\x82", 1, 70, 70, 70, 0},
    };
    // In the kanji and kana case EUC writes 2 + 2 bytes before the loss, so its offset is 4. JIS
    // writes a 3-byte designation, the kanji, a shift, one kana byte and the shift back: 3 + 2 + 1
    // + 1 + 1 = 8.
    for (const auto& c : cases) {
        Unconvertible e, j;
        EXPECT_EQ(Euc(c.in, &e), Euc(c.in, nullptr)) << c.name;
        EXPECT_EQ(Jis(c.in, &j), Jis(c.in, nullptr)) << c.name;
        EXPECT_EQ(e.count, c.count) << c.name;
        EXPECT_EQ(j.count, c.count) << c.name;
        if (!c.count) continue;
        EXPECT_EQ(e.first, c.first) << c.name;
        EXPECT_EQ(j.first, c.first) << c.name;
        EXPECT_EQ(e.firstOut, c.eucOut) << c.name;
        EXPECT_EQ(j.firstOut, c.jisOut) << c.name;
        EXPECT_EQ(static_cast<unsigned>(e.firstChar), static_cast<unsigned>(c.firstChar));
        EXPECT_EQ(static_cast<unsigned>(j.firstChar), static_cast<unsigned>(c.firstChar));
    }
}

// Random lines of every length over the block paths: the same bytes as without a report, the
// count and the first as the walk finds them, and the output offset pointing at what was
// written for it.
TEST(Reports, RandomLinesAgreeWithTheWalk) {
    std::mt19937 rng(7);
    // The first seven entries are the ones without loss, and the draw below relies on that: its %
    // 7 must change with their number.
    const std::vector<std::string> chars = {"a",        " ",        "\xB1",     "\x82\xA0",
                                            "\x88\x9F", "\xEA\xA4", "\x87\x40", "\xFB\xFC",
                                            "\xF0\x40", "\x80",     "\xFD",     "\x82\x20"};
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        const int n = static_cast<int>(rng() % 120);
        for (int k = 0; k < n; ++k) {
            // Mostly characters with codes, so the SIMD blocks are taken too.
            line += chars[rng() % 8 < 6 ? rng() % 7 : rng() % chars.size()];
        }
        // Only the end of the line can hold a lone lead byte; anywhere else it would pair with the
        // next byte.
        if (rng() % 4 == 0) line += "\x82";
        const Unconvertible ref = Reference(line);
        Unconvertible e, j;
        const std::string euc = Euc(line, &e);
        ASSERT_EQ(euc, Euc(line, nullptr));
        const std::string jis = Jis(line, &j);
        ASSERT_EQ(jis, Jis(line, nullptr));
        ASSERT_EQ(e.count, ref.count);
        ASSERT_EQ(j.count, ref.count);
        if (!ref.count) continue;
        ASSERT_EQ(e.first, ref.first);
        ASSERT_EQ(j.first, ref.first);
        ASSERT_EQ(static_cast<unsigned>(e.firstChar), static_cast<unsigned>(ref.firstChar));
        // What went out at the offset: 80 80 or the byte for EUC, the Shift-JIS bytes for JIS
        // (a dropped lone lead byte leaves the end).
        const auto at = static_cast<unsigned char>(line[ref.first]);
        // The first loss is the last byte, so it is the only one. As it is dropped, no output byte
        // stands at its offset, and the checks below would read past the text.
        if (ref.first + 1 == line.size() && sjis::IsLeadByte(at)) {
            ASSERT_EQ(e.firstOut, euc.size());
            continue;
        }
        const auto eucAt = static_cast<unsigned char>(euc[e.firstOut]);
        ASSERT_TRUE(eucAt == 0x80 || eucAt == at) << e.firstOut;
        // JIS output keeps the raw bytes, so the offset must point behind any escape or shift
        // written just before them.
        ASSERT_EQ(static_cast<unsigned char>(jis[j.firstOut]), at);
    }
}

TEST(Reports, EucAndJisToSjisNoteWhatComesOutAsNoCharacter) {
    struct Case {
        const char* name;
        std::string in;
        bool jis;
        // Offsets differ where input bytes write nothing. In 0E 31 60 the shift is silent and 31
        // gives one byte, so the loss is at 2 in the input and 1 in the output. Likewise 70
        // letters and 8E B1 take 72 bytes but write 71.
        std::size_t count, first, firstOut;
    };
    const std::string run(70, 'a');
    const std::vector<Case> cases = {
        {"euc clean", "a\xA4\xA2\x8E\xB1", false, 0, 0, 0},
        {"euc JIS X 0212", "a\x8F\xB0\xA1", false, 1, 1, 1},
        {"euc stray byte", "\xA0x", false, 1, 0, 0},
        {"euc single shift 2 at the end", "ab\x8E", false, 1, 2, 2},
        {"euc single shift 2 without kana", "\x8E\x80z", false, 1, 0, 0},
        {"euc kana and a bad one in a block", run + "\x8E\xB1\x8E\xE0" + run, false, 1, 72, 71},
        {"euc lone half at the end", "\xA4", false, 1, 0, 0},
        {"jis clean", "\x1B$B$\"\x1B(Ba\x0E\x31\x0F", true, 0, 0, 0},
        {"jis half a kanji", "\x1B$B0", true, 1, 3, 0},
        {"jis kana out of range", "\x0E\x31\x60\x0F", true, 1, 2, 1},
        {"jis stray high byte", "a\xFD", true, 1, 1, 1},
        {"jis lone lead", "a\x82", true, 1, 1, 1},
    };
    for (const auto& c : cases) {
        std::string plain, noted;
        Unconvertible r;
        if (c.jis) {
            // Two states, because the first call may leave its own in another mode and the second
            // must start from the same point.
            JisState a, b;
            JisToSjisLine(c.in, plain, a);
            JisToSjisLine(c.in, noted, b, &r);
        } else {
            EucToSjisLine(c.in, plain);
            EucToSjisReportingLine(c.in, noted, &r);
        }
        EXPECT_EQ(noted, plain) << c.name;
        EXPECT_EQ(r.count, c.count) << c.name;
        if (c.count) {
            EXPECT_EQ(r.first, c.first) << c.name;
            EXPECT_EQ(r.firstOut, c.firstOut) << c.name;
        }
    }
}

}  // namespace
}  // namespace quillory::codes
