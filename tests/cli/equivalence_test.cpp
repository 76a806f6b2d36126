// The streamed run gives exactly the bytes of the whole-document run: every operation, random
// pipelines with random target conditions, on one thread and several, with blocks and reads
// so small that lines, escape sequences and two-byte characters fall on their edges, from a
// file and from a pipe, to standard output, -o and --in-place.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <map>

#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "cli/stream.h"
#include "commands/command_table.h"
#include "core/settings_store.h"
#include "tests/support/temp_dir.h"

namespace quillory::cli {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A target or setting step as the parser makes it.
Step A(Action action, std::vector<int> numbers = {}, std::vector<std::string> texts = {}) {
    return Step{action, "--step", std::move(numbers), std::move(texts)};
}

// A command's step, by its batch option (and the MODE word that picks its row).
Step C(std::string_view name, std::vector<int> numbers = {}, std::vector<std::string> texts = {},
       std::string_view choice = {}) {
    const commands::Command* c = commands::FindBatchOption(name, choice);
    EXPECT_NE(c, nullptr) << name;
    return Step{Action::Command, std::string(name), std::move(numbers), std::move(texts), c};
}

// Pieces of text every operation has something to do in: Shift-JIS of all kinds, JIS shifts
// (some cut off), EUC, the URL forms, code text, blanks of both widths, lone lead bytes, every
// line break, NUL and now and then 0x1A.
std::string RandomText(std::mt19937& rng, bool mayEnd) {
    static const std::vector<std::string> pieces = {"abc ",
                                                    "Quillory",
                                                    "xyz",
                                                    "  ",
                                                    "\x81\x40",
                                                    "\x93\x8c\x8b\x9e",
                                                    "\x82\xa0\x82\xa2",
                                                    "\x83\x41\x83\x4a",
                                                    "\xb1\xb2\xde",
                                                    "\x82\x60\x82\x81",
                                                    "\x82\x4f\x82\x50",
                                                    "0123",
                                                    "\x1b$B",
                                                    "\x1b(B",
                                                    "\x1b(I",
                                                    "\x1b$@",
                                                    "\x1b(J",
                                                    "\x1b$(D",
                                                    "\x1b&@",
                                                    "\x0e",
                                                    "\x0f",
                                                    "\x1b$",
                                                    "\x30\x21\x46\x7e\x24\x22",
                                                    "1&3!",
                                                    "%82%A0",
                                                    "+",
                                                    "&",
                                                    "=82=A0",
                                                    "82 A0 ",
                                                    "2422 ",
                                                    "\x8e\xb1",
                                                    "\xa4\xa2\xa4\xa4",
                                                    "\x81",
                                                    "\x81\x1b",
                                                    "\r",
                                                    "\t",
                                                    "@",
                                                    "\x81@",
                                                    "%E6%9D%B1",
                                                    "%F0%9F%98",
                                                    "=?x?B?"};
    std::string text;
    const int lines = static_cast<int>(rng() % 50);
    for (int i = 0; i < lines; ++i) {
        const int n = rng() % 6 == 0 ? 0 : static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k) text += pieces[rng() % pieces.size()];
        if (rng() % 40 == 0) text += std::string(120 + rng() % 200, '\x88');  // a long line
        if (rng() % 60 == 0) text.push_back('\0');
        const unsigned end = rng() % 20;
        text += end < 14 ? "\r\n" : end < 17 ? "\n" : end < 18 ? "\r\r\n" : end < 19 ? "\n\n" : "";
    }
    if (mayEnd && rng() % 8 == 0) text.insert(rng() % (text.size() + 1), 1, '\x1a');
    return text;
}

enum class Input { File, Pipe };
enum class Output { Stdout, File, InPlace };

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    std::string file1;
    std::string file2;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "status " << o.status << ", " << o.out.size() << " bytes out, err '" << o.err
              << "', files " << o.file1.size() << "/" << o.file2.size();
}

using RunFn = std::function<int(const Invocation&, SettingsStore&, const Streams&)>;

class Harness {
  public:
    Outcome Run(const std::vector<Step>& steps, const std::string& text, Input input, Output output,
                const MemorySettings& settings, const RunFn& run) {
        Invocation inv;
        inv.steps = steps;
        inv.allowCut = true;  // both paths by the load rules (the refusal is tested apart)
        inv.inputEncoding = inputEncoding;
        inv.outputEncoding = outputEncoding;
        const std::string in1 = dir_.File("in1.txt"), in2 = dir_.File("in2.txt");
        const std::string outFile = dir_.File("out.txt");
        WriteFile(in1, text);
        WriteFile(in2, text.substr(text.size() / 3));
        WriteFile(outFile, "old\r\n");
        if (output == Output::InPlace) {
            inv.inPlace = true;
            inv.files = {in1, in2};
        } else if (input == Input::File) {
            inv.files = {in1};
        }
        if (output == Output::File) inv.output = outFile;

        Streams streams;
        int pipeFds[2] = {-1, -1};
        std::thread feeder;
        if (input == Input::Pipe && output != Output::InPlace) {
            EXPECT_EQ(::pipe(pipeFds), 0);
            streams.in = pipeFds[0];
            feeder = std::thread([&text, fd = pipeFds[1]] {
                std::string_view rest = text;
                while (!rest.empty()) {
                    const ssize_t n = ::write(fd, rest.data(), rest.size());
                    if (n <= 0) break;
                    rest.remove_prefix(static_cast<std::size_t>(n));
                }
                ::close(fd);
            });
        } else {
            streams.in = ::open("/dev/null", O_RDONLY);
        }
        streams.out = ::open(dir_.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        streams.err = ::open(dir_.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        MemorySettings profile = settings;
        Outcome o;
        o.status = run(inv, profile, streams);
        ::close(streams.in);
        if (feeder.joinable()) feeder.join();
        ::close(streams.out);
        ::close(streams.err);
        o.out = ReadFile(dir_.File("stdout"));
        o.err = ReadFile(dir_.File("stderr"));
        if (output == Output::File) o.file1 = ReadFile(outFile);
        if (output == Output::InPlace) {
            o.file1 = ReadFile(in1);
            o.file2 = ReadFile(in2);
        }
        return o;
    }

    // The edges of the runs (both paths): decoded input, encoded output.
    std::optional<codes::Encoding> inputEncoding;
    std::optional<codes::OutputForm> outputEncoding;

  private:
    TempDir dir_;
};

int Whole(const Invocation& inv, SettingsStore& settings, const Streams& streams) {
    return RunWholeDocument(inv, settings, streams);
}

RunFn Streamed(StreamTuning tuning) {
    return [tuning](const Invocation& inv, SettingsStore& settings, const Streams& streams) {
        auto plan = PlanStream(inv.steps, settings);
        if (!plan) {
            ADD_FAILURE() << "the run does not stream";
            return -1;
        }
        plan->allowCut = inv.allowCut;
        plan->decode = inv.inputEncoding;
        plan->encode = inv.outputEncoding;
        return RunStreamed(*plan, inv, streams, tuning);
    };
}

// One thread with the default block, one thread and four with tiny blocks and reads, three
// threads with small blocks read whole, and the pool that grows as the run needs (threads 0).
std::vector<StreamTuning> Tunings(std::mt19937& rng) {
    auto tiny = [&rng] { return std::size_t{1} + rng() % 48; };
    return {{1, 0, 0},
            {1, tiny(), 1 + rng() % 7},
            {4, tiny(), 1 + rng() % 7},
            {3, 256, 0},
            {0, tiny(), 1 + rng() % 7}};
}

class StreamEquivalence : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ::signal(SIGPIPE, SIG_IGN);
        InitLocaleEncoding();
    }

    // Compares the whole-document run with every streamed form of it; false on a difference.
    bool Compare(const std::vector<Step>& steps, const std::string& text, Input input,
                 Output output, const MemorySettings& settings, const std::string& what) {
        // Tiny reads only where the text is small enough for them.
        const std::vector<StreamTuning> tunings =
            text.size() < (64u << 10)
                ? Tunings(rng_)
                : std::vector<StreamTuning>{{1, 0, 0}, {4, 0, 0}, {3, 64 << 10, 4096}, {0, 0, 0}};
        const Outcome whole = h_.Run(steps, text, input, output, settings, Whole);
        for (const StreamTuning& t : tunings) {
            const Outcome streamed = h_.Run(steps, text, input, output, settings, Streamed(t));
            if (streamed != whole) {
                ADD_FAILURE() << what << " with " << t.threads << " threads, blocks of "
                              << t.blockBytes << ", reads of " << t.readBytes << ":\n  whole "
                              << whole << "\n  streamed " << streamed;
                return false;
            }
        }
        return true;
    }

    std::vector<std::string> Searches() {
        return {"a", "\x82\xa0", "\x81\x40", "\x1b", "0", "%", " "};
    }

    // A random target condition or setting step.
    Step RandomCondition() {
        switch (rng_() % 9) {
            case 0:
                return A(Action::Lines,
                         {static_cast<int>(rng_() % 30) - 2, static_cast<int>(rng_() % 30) - 2});
            case 1:
                return A(Action::Search, {}, {Searches()[rng_() % Searches().size()]});
            case 2:
                return A(Action::Interval, {1 + static_cast<int>(rng_() % 5)});
            case 3:
                return C("--exclusive");
            case 4:
                return C("--select-all");
            case 5:
                return A(Action::Eol, {static_cast<int>(rng_() % 3)});
            case 6:
                return A(Action::JisKana, {static_cast<int>(rng_() % 3)});
            case 7:
                return A(Action::JisDesignation, {static_cast<int>(rng_() % 5) - 1});
            default:
                return A(rng_() % 2 ? Action::ZeroFill : Action::SpaceFill);
        }
    }

    MemorySettings RandomSettings() {
        MemorySettings p;
        if (rng_() % 3 == 0) p.WriteInt("System", "CrLf", static_cast<int>(rng_() % 3));
        if (rng_() % 3 == 0) p.WriteInt("Jis", "Kana", static_cast<int>(rng_() % 3));
        if (rng_() % 3 == 0) p.WriteInt("Jis", "Jis", static_cast<int>(rng_() % 4));
        return p;
    }

    std::mt19937 rng_{20260104};
    Harness h_;
};

// Arguments of each kind a batch option takes (commands/command_table.h), reaching the
// kernels' edges: widths of 0 and 1, a column range backwards, serial numbers that wrap, an
// empty text, texts of two-byte characters and of bytes the URL forms read.
const std::vector<int>& Integers() {
    static const std::vector<int> v = {7, 1, 0, -3, 2147483600, 9, 2};
    return v;
}
const std::vector<int>& Positions() {
    static const std::vector<int> v = {4, 2, 5, 1, 3};
    return v;
}
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> v = {"\x82\xa0", "AA", "",           "%", "A",
                                               "\x81\x40", "a",  "[\x81\x40]", "<>"};
    return v;
}

// The step of `c` with the arguments of variant `v` of its kinds.
Step Generated(const commands::Command& c, std::size_t v) {
    std::vector<int> numbers;
    std::vector<std::string> texts;
    std::size_t j = 0;
    for (const char* k = c.batch.kinds; *k; ++k, ++j) {
        if (*k == 'T') {
            texts.push_back(Texts()[(v * 2 + j) % Texts().size()]);
        } else if (*k == 'p') {
            numbers.push_back(Positions()[(v + j) % Positions().size()]);
        } else if (*k == 'i') {
            numbers.push_back(Integers()[(v + j) % Integers().size()]);
        }
    }
    return Step{Action::Command, c.batch.name, std::move(numbers), std::move(texts), &c};
}

// Settings steps that change what the kernels read; each variant of a row runs after one.
std::vector<Step> SettingsPrefix(std::size_t v) {
    switch (v % 4) {
        case 1:
            return {A(Action::JisKana, {1}), A(Action::JisDesignation, {2}),
                    A(Action::MimeCharset, {1})};
        case 2:
            return {A(Action::JisKana, {2}), A(Action::JisDesignation, {3}), A(Action::ZeroFill),
                    A(Action::JisAsciiEol)};
        case 3:
            return {A(Action::JisDesignation, {7}), A(Action::JisAsciiEol),
                    A(Action::JisKana, {1})};
        default:
            return {};
    }
}

// Every command whose kernel lets it stream, as the table has them, in four variants of its
// arguments and settings; then the runs that use the range a join leaves.
std::vector<std::vector<Step>> EveryOperation() {
    std::vector<std::vector<Step>> ops;
    for (const commands::Command& c : commands::Commands()) {
        if (!c.kernel || c.run || !c.batch.name) continue;
        for (std::size_t v = 0; v < 4; ++v) {
            std::vector<Step> steps = SettingsPrefix(v);
            steps.push_back(Generated(c, v));
            ops.push_back(std::move(steps));
        }
    }
    // After a join the range is its first line, numbered in the joined text.
    ops.push_back({C("--join"), C("--upper")});
    ops.push_back({C("--join"), C("--select-all"), C("--join"), C("--wrap", {5})});
    return ops;
}

TEST_F(StreamEquivalence, EveryKernelRowStreams) {
    // A row with a kernel streams alone, whatever its kinds.
    for (const auto& op : EveryOperation()) {
        MemorySettings settings;
        EXPECT_TRUE(PlanStream(op, settings).has_value()) << op.back().option;
    }
}

TEST_F(StreamEquivalence, EveryOperationUnderEveryKindOfTarget) {
    int runs = 0;
    for (const auto& op : EveryOperation()) {
        for (int condition = 0; condition < 4; ++condition) {
            std::vector<Step> steps;
            // None, one random condition, then two and three of them.
            for (int k = 0; k < condition; ++k) steps.push_back(RandomCondition());
            steps.insert(steps.end(), op.begin(), op.end());
            const std::string text = RandomText(rng_, true);
            const Input input = condition % 2 ? Input::Pipe : Input::File;
            const Output output = condition == 3 ? Output::File : Output::Stdout;
            if (!Compare(steps, text, input, output, RandomSettings(),
                         "operation " + op.back().option + " after " + std::to_string(condition) +
                             " conditions"))
                return;
            ++runs;
        }
    }
    EXPECT_EQ(runs, static_cast<int>(EveryOperation().size()) * 4);
}

TEST_F(StreamEquivalence, RandomPipelines) {
    const auto ops = EveryOperation();
    int streamed = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<Step> steps;
        const int n = 2 + static_cast<int>(rng_() % 5);
        for (int k = 0; k < n; ++k) {
            while (rng_() % 2) steps.push_back(RandomCondition());
            const auto& op = ops[rng_() % ops.size()];
            steps.insert(steps.end(), op.begin(), op.end());
        }
        const std::string text = RandomText(rng_, true);
        const Input input = rng_() % 2 ? Input::Pipe : Input::File;
        const Output output = static_cast<Output>(rng_() % 3);
        const MemorySettings settings = RandomSettings();
        MemorySettings probe = settings;
        if (!PlanStream(steps, probe)) {
            // Such a run takes the whole document whatever the tuning.
            const Outcome whole = h_.Run(steps, text, input, output, settings, Whole);
            EXPECT_EQ(h_.Run(steps, text, input, output, settings, RunBatch), whole);
            continue;
        }
        ++streamed;
        if (!Compare(steps, text, input, output, settings, "pipeline " + std::to_string(round)))
            return;
    }
    EXPECT_GT(streamed, 130);  // most random pipelines stream
}

TEST_F(StreamEquivalence, LongTextsAcrossManyBlocks) {
    // Large enough for many default-sized reads on the pool, with the state carried through.
    std::string text;
    while (text.size() < (3u << 20)) text += RandomText(rng_, false);
    const std::vector<std::vector<Step>> pipelines = {
        {C("--sjis-to-jis"), C("--jis-to-sjis")},
        {A(Action::Interval, {3}), C("--serial", {1, 6, 1, 1}), C("--collapse-blank-lines")},
        {C("--delete-blank-lines"), A(Action::Interval, {2}), C("--wrap", {9}), C("--sjis-to-jis"),
         A(Action::Search, {}, {"\x1b"}), C("--to-code")},
        {A(Action::Search, {}, {"a"}), C("--join"), C("--select-all"), C("--collapse-blank-lines"),
         C("--join")},
    };
    for (const auto& steps : pipelines) {
        const Outcome whole = h_.Run(steps, text, Input::Pipe, Output::Stdout, {}, Whole);
        for (unsigned threads : {1u, 6u, 0u}) {
            EXPECT_EQ(h_.Run(steps, text, Input::Pipe, Output::Stdout, {},
                             Streamed({threads, 64 << 10, 0})),
                      whole);
            EXPECT_EQ(
                h_.Run(steps, text, Input::File, Output::Stdout, {}, Streamed({threads, 0, 0})),
                whole);
        }
    }
}

TEST_F(StreamEquivalence, JoinedLinesRunOverManyBlocks) {
    // Paragraphs from one line to thousands, so that a joined line starts and ends in any
    // block, spans many, or takes the whole text; each paragraph ends in an empty line or not
    // at all, and a paragraph may start with a line that is not a target.
    std::string text;
    for (int lines : {1, 3, 2000, 1, 0, 7, 4000}) {
        for (int i = 0; i < lines; ++i) text += i % 9 == 4 ? "b\x82\xa0\r\n" : "a1 \r\n";
        if (lines != 7) text += "\r\n";
    }
    const std::string oneParagraph = text.substr(0, text.find("\r\n\r\n"));
    const std::vector<std::vector<Step>> pipelines = {
        {C("--join")},
        {A(Action::Search, {}, {"a"}), C("--join")},
        {A(Action::Interval, {2}), C("--join"), C("--select-all"), C("--cut", {40})},
        {A(Action::Lines, {3, 6000}), C("--join"), C("--embed", {2}, {"|"})},
        {C("--join"), C("--select-all"), C("--join")},
    };
    for (const auto& steps : pipelines)
        for (const std::string* t : std::vector<const std::string*>{&text, &oneParagraph})
            for (Input input : {Input::File, Input::Pipe})
                if (!Compare(steps, *t, input, Output::Stdout, {}, "join of long paragraphs"))
                    return;
    // The same in blocks of a few lines each, on the pool and read in full.
    for (const auto& steps : pipelines) {
        const Outcome whole = h_.Run(steps, text, Input::File, Output::File, {}, Whole);
        for (unsigned threads : {1u, 5u})
            EXPECT_EQ(
                h_.Run(steps, text, Input::File, Output::File, {}, Streamed({threads, 64, 0})),
                whole);
    }
}

// UTF-8 and EUC-JP decoded block by block into table codes that all blocks share, and encoded
// back: the same bytes and reports as the whole document, on one thread and many.
TEST_F(StreamEquivalence, DecodedTextsWithTableCodes) {
    static const std::vector<std::string> utf8Pieces = {
        "abc ", "日本語", "😀",  "𠮷", "é",    "한",       "‖",    "−",  "¢",    "〜",
        "ＡＢ", "ｶﾅ",     "  ", "\t", "\xFF", "\xE3\x81", "\xC0", "\r", "1234", "\xEF\xBB\xBF"};
    static const std::vector<std::string> eucPieces = {
        "abc ",     "\xC6\xFC\xCB\xDC", "\xA9\xA1", "\x8F\xB0\xA1",
        "\x8E\xB1", "\xA3\xC1",         "\xFF",     "\x8E",
        "  ",       "\xA1\xC1"};
    auto text = [&](const std::vector<std::string>& pieces, std::size_t lines) {
        std::string t;
        for (std::size_t i = 0; i < lines; ++i) {
            for (int k = static_cast<int>(rng_() % 14); k > 0; --k)
                t += pieces[rng_() % pieces.size()];
            if (rng_() % 30 == 0) t += "\x1a";
            t += rng_() % 4 ? "\n" : "\r\n";
        }
        return t;
    };
    const std::vector<std::vector<Step>> pipelines = {
        {},
        {C("--wrap", {5})},
        {C("--to-narrow", {}, {}, "all"), C("--trim-trailing")},
        {A(Action::Interval, {2}), C("--serial", {1, 3, 1, 1}), C("--indent-wrap", {7})},
        {C("--cut", {6}), C("--upper"), C("--to-wide", {}, {}, "all")},
        {C("--delete-blank-lines"), C("--hiragana-to-katakana"), C("--indent", {3})},
    };
    const struct {
        codes::Encoding in;
        codes::Encoding out;
    } edges[] = {{codes::Encoding::Utf8, codes::Encoding::Utf8},
                 {codes::Encoding::EucJp, codes::Encoding::EucJp},
                 {codes::Encoding::Utf8, codes::Encoding::Utf16Le},
                 {codes::Encoding::Utf8, codes::Encoding::ShiftJis},
                 {codes::Encoding::EucJp, codes::Encoding::Utf8}};
    for (const auto& e : edges) {
        h_.inputEncoding = e.in;
        h_.outputEncoding = codes::OutputForm(e.out);
        for (std::size_t p = 0; p < pipelines.size(); ++p) {
            const std::string t =
                text(e.in == codes::Encoding::Utf8 ? utf8Pieces : eucPieces, 20 + rng_() % 60);
            const std::string what = std::string(codes::EncodingName(e.in)) + " to " +
                                     std::string(codes::EncodingName(e.out)) + ", pipeline " +
                                     std::to_string(p);
            if (!Compare(pipelines[p], t, p % 2 ? Input::Pipe : Input::File, Output::Stdout, {},
                         what))
                return;
        }
        // Many blocks on many threads, the table filled from all of them.
        std::string big;
        while (big.size() < (1u << 20))
            big += text(e.in == codes::Encoding::Utf8 ? utf8Pieces : eucPieces, 500);
        const Outcome whole = h_.Run(pipelines[1], big, Input::Pipe, Output::Stdout, {}, Whole);
        for (unsigned threads : {1u, 6u})
            EXPECT_EQ(h_.Run(pipelines[1], big, Input::File, Output::Stdout, {},
                             Streamed({threads, 16 << 10, 0})),
                      whole)
                << codes::EncodingName(e.in) << " on " << threads << " threads";
    }
    h_.inputEncoding.reset();
    h_.outputEncoding.reset();

    // The UTF-8 conversions alone stream as edges (RunBatch), with what they cannot convert.
    for (const char* name : {"--utf8-to-sjis", "--sjis-to-utf8"}) {
        const std::vector<Step> steps = {
            Step{Action::Command, name, {}, {}, commands::FindBatchOption(name, "")}};
        const bool toSjis = name[2] == 'u';
        for (int round = 0; round < 4; ++round) {
            const std::string t =
                toSjis ? "\xEF\xBB\xBF" + text(utf8Pieces, 40) : RandomText(rng_, true);
            const Input input = round % 2 ? Input::Pipe : Input::File;
            const Outcome whole = h_.Run(steps, t, input, Output::Stdout, {}, Whole);
            EXPECT_EQ(h_.Run(steps, t, input, Output::Stdout, {}, RunBatch), whole) << name;
        }
    }
}

TEST_F(StreamEquivalence, NoOperationCopiesWhatNeedsNoCutting) {
    // Plain text goes from file to file uncut, window by window; what is not plain (from the
    // first line that is not) goes through the blocks.
    std::string plain;
    while (plain.size() < (9u << 20)) plain += "\x93\x8c\x8b\x9e line\r\n";
    const std::string longLine = std::string(9u << 20, 'x') + "\r\n" + "tail\r\n";
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"plain", plain},
        {"plain then NUL", plain + std::string("a\0b\r\n", 6) + plain.substr(0, 1000)},
        {"plain then 0x1A", plain + "x\x1a" + plain.substr(0, 1000)},
        {"plain without the last line end", plain + "end"},
        {"plain with LF only further on", plain + "lf\nlf\n"},
        {"two CRs", "a\r\r\nb\r\n"},
        {"a line longer than a window", longLine},
        {"empty", ""},
    };
    for (const auto& [name, text] : texts) {
        const bool big = text.size() > (1u << 20);
        for (int eol : {0, 2}) {
            if (big && eol != 0) continue;
            MemorySettings settings;
            settings.WriteInt("System", "CrLf", eol);
            for (Input input : {Input::File, Input::Pipe})
                for (Output output : {Output::Stdout, Output::File})
                    if ((!big || input == Input::File || output == Output::Stdout) &&
                        !Compare({}, text, input, output, settings, name))
                        return;
        }
    }
}

TEST(StreamPlan, StreamsUnlessTheDocumentIsNeeded) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool streams;
    };
    const Case cases[] = {
        {"no operation", {}, true},
        {"join", {C("--join")}, true},
        {"join, then its range used", {C("--join"), C("--upper")}, true},
        {"join's range used after a move", {C("--join"), C("--wrap", {3}), C("--upper")}, false},
        {"range moved, then joined",
         {A(Action::Lines, {1, 5}), C("--wrap", {3}), C("--join")},
         false},
        {"range used after it moved",
         {A(Action::Lines, {1, 5}), C("--delete-blank-lines"), C("--upper")},
         false},
        {"range moved, never used again",
         {A(Action::Lines, {1, 5}), C("--upper"), C("--wrap", {3})},
         true},
        {"range set afresh after the move",
         {A(Action::Lines, {1, 5}), C("--wrap", {3}), A(Action::Lines, {2, 4}), C("--upper")},
         true},
        {"every line again after the move",
         {A(Action::Lines, {1, 5}), C("--wrap", {3}), C("--select-all"), C("--upper")},
         true},
        {"range after a move of every line",
         {C("--delete-blank-lines"), A(Action::Lines, {1, 3}), C("--upper")},
         true},
        {"interval and search after moves",
         {C("--cr-to-newline"), A(Action::Interval, {2}), A(Action::Search, {}, {"a"}),
          C("--serial", {1, 2, 1, 1})},
         true},
    };
    for (const auto& c : cases) {
        MemorySettings settings;
        EXPECT_EQ(PlanStream(c.steps, settings).has_value(), c.streams) << c.name;
    }
}

// A non-blocking pipe that runs dry before it ends: the read fails with EAGAIN part-way.
struct FailingInput {
    int fds[2] = {-1, -1};
    explicit FailingInput(const std::string& first) {
        EXPECT_EQ(::pipe(fds), 0);
        EXPECT_EQ(::write(fds[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~FailingInput() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

TEST(StreamErrors, ReadErrorCommitsNothing) {
    ::signal(SIGPIPE, SIG_IGN);
    InitLocaleEncoding();
    TempDir dir;
    const std::string outFile = dir.File("out.txt");
    WriteFile(outFile, "old\r\n");
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
    for (unsigned threads : {1u, 4u}) {
        FailingInput input(text);
        Invocation inv;
        inv.steps = {C("--upper")};
        inv.output = outFile;
        const int err = ::open(dir.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        MemorySettings settings;
        auto plan = PlanStream(inv.steps, settings);
        ASSERT_TRUE(plan);
        const int status = RunStreamed(*plan, inv, {input.fds[0], 1, err}, {threads, 1024, 0});
        ::close(err);
        EXPECT_EQ(status, kExitFileError);
        EXPECT_EQ(ReadFile(outFile), "old\r\n") << "the old file stays";
        EXPECT_NE(ReadFile(dir.File("err")).find("(standard input)"), std::string::npos);
        // Only the target, the error output and nothing else are left in the directory.
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            (void)e;
            ++entries;
        }
        EXPECT_EQ(entries, 2);
    }
}

TEST(StreamErrors, ReadErrorOnStandardOutputStopsThere) {
    InitLocaleEncoding();
    TempDir dir;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
    FailingInput input(text);
    const int out = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(dir.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Invocation inv;
    MemorySettings settings;
    auto plan = PlanStream(inv.steps, settings);
    ASSERT_TRUE(plan);
    EXPECT_EQ(RunStreamed(*plan, inv, {input.fds[0], out, err}, {1, 4096, 0}), kExitFileError);
    ::close(out);
    ::close(err);
    // What was written is whole lines of the text, never more than was read.
    const std::string written = ReadFile(dir.File("out"));
    EXPECT_LE(written.size(), text.size());
    EXPECT_EQ(text.compare(0, written.size(), written), 0);
    EXPECT_TRUE(written.empty() || written.back() == '\n');
    EXPECT_FALSE(ReadFile(dir.File("err")).empty());
}

}  // namespace
}  // namespace quillory::cli
