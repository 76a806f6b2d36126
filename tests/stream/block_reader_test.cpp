// The block reader with blocks and reads of a few bytes: nothing is lost or doubled, every
// block but the last ends at an LF (so a CR LF is never split), a line longer than any block
// comes whole, and the load rules' cuts are found at the same offsets however the input is
// read.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stream/block_reader.h"
#include "tests/stream/scripted_io.h"

namespace quillory::stream {
namespace {

using testing::ScriptedIo;

struct Blocks {
    bool ok = true;
    std::vector<std::string> lines;  // each block's whole lines
    std::vector<bool> first;
    int error = 0;
    DroppedBytes cut;
};

// Reads `text` to the end through two blocks taking turns, as the pipeline's one thread does.
Blocks ReadAll(const std::string& text, std::size_t block, std::size_t read, bool allowCut = false,
               bool interrupt = false) {
    ScriptedIo io;
    io.input = text;
    io.interruptReads = interrupt;
    ReaderOptions options;
    options.blockBytes = block;
    options.readBytes = read;
    options.allowCut = allowCut;
    BlockReader reader(ScriptedIo::kIn, options);
    LineBlock a, b;
    LineBlock* cur = &a;
    LineBlock* other = &b;
    const LineBlock* before = nullptr;
    Blocks r;
    for (;;) {
        if (!reader.Fill(*cur, before)) {
            r.ok = false;
            break;
        }
        r.lines.emplace_back(cur->lines());
        r.first.push_back(cur->first);
        if (cur->last) break;
        before = cur;
        std::swap(cur, other);
    }
    r.error = reader.error();
    r.cut = reader.cut();
    return r;
}

TEST(BlockReader, TinyBlocksAndReadsKeepEveryByteAndEndAtLineEnds) {
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"empty", ""},
        {"one_byte", "a"},
        {"crlf_lines", "ab\r\ncd\r\nef\r\n"},
        {"no_last_break", "ab\r\ncd"},
        {"long_line", "x\r\n" + std::string(40, 'y') + "\r\nz\r\n"},
        {"only_breaks", "\n\n\r\n\n"},
        {"lone_cr", "a\rb\r\rc\n\r"},
        {"end_byte_last", "ab\r\n\x1a"},
    };
    for (const auto& [name, text] : texts) {
        for (std::size_t block = 1; block <= 7; ++block) {
            for (std::size_t read = 1; read <= 7; ++read) {
                const Blocks r = ReadAll(text, block, read, false, read == 3);
                const std::string where = std::string(name) + " block " + std::to_string(block) +
                                          " read " + std::to_string(read);
                ASSERT_TRUE(r.ok) << where << " error " << r.error;
                std::string joined;
                for (std::size_t i = 0; i < r.lines.size(); ++i) {
                    joined += r.lines[i];
                    EXPECT_EQ(r.first[i], i == 0) << where;
                    // A line is never cut (nor a CR LF): only the last block may end
                    // without an LF.
                    if (i + 1 < r.lines.size()) {
                        ASSERT_FALSE(r.lines[i].empty()) << where << " block " << i;
                        EXPECT_EQ(r.lines[i].back(), '\n') << where << " block " << i;
                    }
                }
                EXPECT_EQ(joined, text) << where;
            }
        }
    }
}

TEST(BlockReader, ALineLongerThanTheBlockComesWholeInOneBlock) {
    const std::string text = "a\n" + std::string(1000, 'L') + "\r\nb\n";
    const Blocks r = ReadAll(text, 4, 5);
    ASSERT_TRUE(r.ok);
    bool found = false;
    for (const std::string& s : r.lines)
        if (s.find('L') != std::string::npos) {
            EXPECT_EQ(s.find(std::string(1000, 'L') + "\r\n"), s.find('L')) << s.size();
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(BlockReader, CutsAreFoundAtTheSameOffsetWhateverTheReads) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t nul;
        std::size_t earlyEnd;
    };
    const std::size_t none = DroppedBytes::kNone;
    const std::vector<Case> cases = {
        {"nul", std::string("ab\r\nc\0d\r\n", 9), 5, none},
        {"nul_first", std::string("\0", 1), 0, none},
        {"bytes_after_end_byte",
         "ab\r\n\x1a"
         "cd",
         none, 4},
        {"one_byte_after_end_byte", "ab\x1a\n", none, 2},
        {"nul_after_end_byte", std::string("ab\x1a\0", 4), none, 2},
    };
    for (const Case& c : cases) {
        for (std::size_t block = 1; block <= 7; ++block) {
            for (std::size_t read = 1; read <= 7; ++read) {
                const Blocks r = ReadAll(c.text, block, read);
                const std::string where = std::string(c.name) + " block " + std::to_string(block) +
                                          " read " + std::to_string(read);
                EXPECT_FALSE(r.ok) << where;
                EXPECT_EQ(r.error, EILSEQ) << where;
                EXPECT_EQ(r.cut.nul, c.nul) << where;
                EXPECT_EQ(r.cut.earlyEnd, c.earlyEnd) << where;
                // With cutting allowed, the bytes come as they are.
                const Blocks kept = ReadAll(c.text, block, read, true);
                ASSERT_TRUE(kept.ok) << where;
                std::string joined;
                for (const std::string& s : kept.lines) joined += s;
                EXPECT_EQ(joined, c.text) << where;
            }
        }
    }
}

TEST(BlockReader, AReadErrorFailsTheBlockAndIsKept) {
    ScriptedIo io;
    io.input = "ab\r\ncd\r\nef\r\n";
    io.failReadAt = 6;
    ReaderOptions options;
    options.blockBytes = 2;
    options.readBytes = 3;
    BlockReader reader(ScriptedIo::kIn, options);
    LineBlock a, b;
    ASSERT_TRUE(reader.Fill(a, nullptr));
    EXPECT_EQ(a.lines(), "ab\r\n");
    EXPECT_FALSE(reader.Fill(b, &a));  // "cd" of the second line came, its end did not
    EXPECT_EQ(reader.error(), EIO);
    EXPECT_FALSE(reader.cut().any());
}

TEST(BlockReader, ALimitEndsTheInputThere) {
    ScriptedIo io;
    io.input = "abc\ndef\nghi\n";
    ReaderOptions options;
    options.blockBytes = 3;
    options.readBytes = 2;
    options.limit = 6;
    BlockReader reader(ScriptedIo::kIn, options);
    LineBlock a, b;
    ASSERT_TRUE(reader.Fill(a, nullptr));
    EXPECT_EQ(a.lines(), "abc\n");
    EXPECT_FALSE(a.last);
    ASSERT_TRUE(reader.Fill(b, &a));
    EXPECT_EQ(b.lines(), "de");
    EXPECT_TRUE(b.last);
}

TEST(BlockReader, DrainingAfterTheEndByteRefusesBytesAfterIt) {
    // The end byte is the last of one read; the bytes after it come in the next, which only
    // the drain reads (the work found the text's end in the block).
    for (const auto& [text, refused] :
         std::vector<std::pair<std::string, bool>>{{"ab\n\x1a", false},
                                                   {"ab\n\x1a"
                                                    "c",
                                                    true}}) {
        ScriptedIo io;
        io.input = text;
        ReaderOptions options;
        options.blockBytes = 4;
        options.readBytes = 4;
        BlockReader reader(ScriptedIo::kIn, options);
        LineBlock a;
        ASSERT_TRUE(reader.Fill(a, nullptr));
        reader.Drain();
        EXPECT_EQ(reader.error(), refused ? EILSEQ : 0) << text.size();
        EXPECT_EQ(reader.cut().earlyEnd, refused ? 3 : DroppedBytes::kNone) << text.size();
        EXPECT_TRUE(reader.atEnd() || refused);
    }
}

}  // namespace
}  // namespace quillory::stream
