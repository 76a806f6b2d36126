#include "cli/batch_run.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "cli/batch_defaults.h"
#include "cli/batch_files.h"
#include "cli/line_ends.h"
#include "cli/locale_text.h"
#include "cli/messages.h"
#include "cli/overlay_profile.h"
#include "cli/stream.h"
#include "commands/command_table.h"
#include "convert/code_table.h"
#include "convert/codec.h"
#include "convert/guess.h"
#include "core/doc.h"
#include "res/strings.h"
#include "stream/writer.h"
#include "text/textfile.h"

#ifndef QUILLORY_VERSION
#define QUILLORY_VERSION "0"
#endif

namespace quillory::cli {

namespace {

constexpr const char kProgram[] = "quillory-batch";
constexpr const char kMsgReplaced[] = "%d個の置換を行いました";
constexpr const char kMsgNotFound[] = "文字列が見つかりません";
const std::string kStandardInput = "(standard input)";

// Whether `output` names the file the input was read from (standard input included).
bool SameFile(const std::string& input, int inFd, const std::string& output) {
    struct stat in {
    }, out{};
    if ((input == "-" ? ::fstat(inFd, &in) : ::stat(input.c_str(), &in)) != 0) return false;
    return ::stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

const char* ReadFailureMessage(const FileResult& r) {
    switch (r.status) {
        case FileStatus::ReadError:
            return res::kMsgCannotReadAll;
        case FileStatus::OutOfMemory:
            return res::kMsgOutOfMemory;
        case FileStatus::TooManyCodes:
            return res::kMsgCodeTableFull;
        default:
            return res::kMsgFileNotFound;
    }
}

using ::quillory::stream::WriteAll;  // messages: a failure has nowhere left to go

// Messages: the program's own (UTF-8) texts are converted to the locale; paths and the
// system's reasons are already in the locale's bytes.
class Reporter {
  public:
    explicit Reporter(int fd) : fd_(fd) {}
    // `prefix` (a path) goes out as it is.
    void Line(std::string_view text, const std::string& prefix = {}) {
        WriteAll(fd_, prefix + Utf8ToLocale(MessageText(text)) + "\n");
    }
    void FileError(const std::string& path, const char* message, const std::string& reason) {
        std::string s =
            std::string(kProgram) + ": " + path + ": " + Utf8ToLocale(MessageText(message));
        if (!reason.empty()) s += " (" + reason + ")";
        WriteAll(fd_, s + "\n");
    }

    // Input the load rules would cut, refused.
    void Refused(const std::string& path, const DroppedBytes& d) {
        WriteAll(fd_, std::string(kProgram) + ": " + path + ": " + Utf8ToLocale(RefusalMessage(d)) +
                          "\n");
    }

  private:
    int fd_;
};

std::string Replaced(int count) {
    std::string s(MessageText(kMsgReplaced));
    s.replace(s.find("%d"), 2, std::to_string(count));
    return s;
}

class Runner {
  public:
    Runner(const Invocation& inv, SettingsStore& settings, const Streams& streams)
        : inv_(inv), settings_(settings), streams_(streams), report_(streams.err) {}

    int Run() {
        if (inv_.inPlace) {
            int status = kExitOk;
            const bool named = inv_.files.size() > 1;
            for (const auto& f : inv_.files) {
                const int one = RunGuarded(f, &f, named);
                if (one == kExitFileError || (one != kExitOk && status == kExitOk)) status = one;
            }
            return status;
        }
        const std::string input = inv_.files.empty() ? std::string("-") : inv_.files.front();
        return RunGuarded(input, inv_.output ? &*inv_.output : nullptr, false);
    }

  private:
    // Out of memory ends this document with a message; the document (and with it the memory)
    // is gone by then, and nothing was written.
    int RunGuarded(const std::string& input, const std::string* output, bool named) {
        try {
            return RunOne(input, output, named);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        report_.FileError(input == "-" ? kStandardInput : input, res::kMsgOutOfMemory,
                          std::strerror(ENOMEM));
        return kExitFileError;
    }

    int InputCut(const std::string& shownInput) {
        report_.FileError(shownInput, res::kMsgCannotReadAll, std::strerror(EIO));
        return kExitFileError;
    }

    // One document: read `input`, run every step, write to `output` or standard output.
    int RunOne(const std::string& input, const std::string* output, bool named) {
        OverlaySettings profile(settings_);
        // A regular input is mapped; another program cutting it meanwhile shows here.
        const std::uint64_t faults = MappedInputFaults();
        Document doc(profile);
        doc.DisableUndo();  // nothing can undo in a batch
        spaceFill_ = true;
        decoded_ = false;
        doc.SetAccess(FileAccess::Stream);
        const std::string prefix = named ? input + ": " : std::string();
        const std::string shownInput = input == "-" ? kStandardInput : input;
        FirstBreak first = FirstBreak::None;
        FileResult r;
        const bool decode = inv_.inputEncoding || inv_.autoInput;
        // The form the result is written in: --output-encoding, else the input's own encoding
        // when the default decoded it, else Shift-JIS as the bytes stand.
        std::optional<codes::OutputForm> form = inv_.outputEncoding;
        if (decode) {
            // The raw bytes, decoded before the load rules make lines of them.
            LineList lines;
            std::string raw;
            const RawBytesSeen keep = [&raw](std::string_view bytes) { raw.assign(bytes); };
            r = input == "-" ? ReadTextFd(streams_.in, lines, nullptr, keep)
                             : ReadTextFile(input, lines, FileAccess::Stream, keep);
            codes::EncodingGuess g;
            if (r.ok() && inv_.guessedDefault) {
                const auto known = inv_.readings.find(input);
                g = known != inv_.readings.end() && known->second ? *known->second
                                                                  : DefaultReading(raw);
            } else if (r.ok() && inv_.autoInput) {
                g = codes::GuessEncoding(raw);
            }
            const codes::Encoding from = inv_.autoInput ? g.encoding : *inv_.inputEncoding;
            if (r.ok() && inv_.guessedDefault && !DecodedByDefault(g.encoding)) {
                // Shift-JIS, ASCII, JIS or binary by the guess: the bytes, exactly as ever.
                first = FindFirstBreak(raw);
                raw = std::string();
                doc.SetLines(std::move(lines));
            } else if (r.ok()) {
                decoded_ = true;
                lines = LineList();
                if (inv_.guessedDefault && !form && !inv_.outputBytes)
                    form = codes::OutputForm(from, g.bom);
                codes::Unconvertible u;
                std::string sjis =
                    from == codes::Encoding::EucJp && inv_.inputEuc != codes::EucMapping::Plain
                        ? codes::EucVariantToSjis(raw, inv_.inputEuc, &u, &doc.Codes())
                        : codes::ToSjis(raw, from, &u, &doc.Codes());
                raw = std::string();
                if (doc.Codes().Overflowed()) {
                    report_.FileError(shownInput, res::kMsgCodeTableFull, "");
                    return kExitFileError;
                }
                if (u.count) ReportTextOffset(sjis, u, prefix);
                r.dropped = FindDroppedBytes(sjis);
                first = FindFirstBreak(sjis);
                auto data = std::make_unique<char[]>(sjis.size() + 1);
                std::memcpy(data.get(), sjis.data(), sjis.size());
                const std::size_t size = sjis.size();
                sjis = std::string();
                doc.SetLines(ParseTextMode(std::move(data), size));
            }
        } else if (input == "-") {
            LineList lines;
            std::string firstBreak;
            r = ReadTextFd(streams_.in, lines, &firstBreak);
            first = FindFirstBreak(firstBreak);
            if (r.ok()) doc.SetLines(std::move(lines));
        } else {
            r = doc.Open(input);
            if (r.ok()) first = FirstBreakOfFile(input);
        }
        if (!r.ok()) {
            report_.FileError(shownInput, ReadFailureMessage(r), r.reason);
            return kExitFileError;
        }
        if (r.dropped.any() && !inv_.allowCut) {
            report_.Refused(shownInput, r.dropped);
            return kExitFileError;
        }
        if (!decoded_)
            for (const Step& step : inv_.steps)
                if (!step.outsideCp932.empty()) {
                    // Read as bytes, the text has no place for such a character.
                    report_.Line(std::string(kProgram) + ": " + step.outsideCp932, prefix);
                    return kExitFileError;
                }
        UseInputLineEnd(profile, first);
        for (const Step& step : inv_.steps) Apply(doc, profile, step, prefix);
        if (MappedInputFaults() != faults) return InputCut(shownInput);
        // Written through in place, the file would change under the lines mapped from it.
        if (output && SameFile(input, streams_.in, *output) && !SafeSave::CanReplaceWhole(*output))
            doc.CopyLinesIntoOwnStorage();

        if (doc.Codes().Overflowed()) {  // an operation's conversion ran out of codes
            report_.FileError(shownInput, res::kMsgCodeTableFull, "");
            return kExitFileError;
        }

        FileResult w;
        if (form || !doc.Codes().empty() || inv_.check) {
            // The saved text in the output encoding, written as it stands; table codes as
            // their characters (code_table.h).
            codes::OutputForm written = form.value_or(codes::OutputForm());
            written.jis.asciiAtLineEnd = profile.ReadInt("System", "JisAsciiEol", 0) != 0;
            if (written.encoding == codes::Encoding::Iso2022Jp) {
                // As the JIS conversion writes it: --jis-kana/--jis-designation, else the settings.
                written.jis.kana = codes::KanaMethodFromSetting(profile.ReadInt("Jis", "Kana", 0));
                written.jis.designation = profile.ReadInt("Jis", "Jis", 1);
            }
            codes::SjisEncoder encoder(written, &doc.Codes());
            const std::string_view terminator = doc.Terminator();
            LineList bytes;
            {
                std::string text;
                text.reserve(doc.Lines().content_bytes() * 3 / 2 + 16);
                codes::UnconvertibleInText all;
                for (std::size_t i = 0; i < doc.GetLineCount(); ++i) {
                    codes::Unconvertible u;
                    encoder.Write(doc.GetLine(i), text, &u);
                    all.Add(u, i);
                    encoder.Write(terminator, text, nullptr);
                }
                encoder.Finish(text);
                doc.SetLines(LineList());  // their memory, before the text is written
                Unconverted(all, prefix);
                if (inv_.check) return unconverted_ ? kExitUnconvertible : kExitOk;
                bytes.push_back(text);
            }
            w = output ? SaveTextFile(*output, bytes, "", FileAccess::Stream)
                       : WriteTextFd(streams_.out, bytes, "");
        } else if (output) {
            w = doc.Save(*output);
        } else {
            w = WriteTextFd(streams_.out, doc.Lines(), doc.Terminator());
        }
        if (!w.ok() && MappedInputFaults() != faults) return InputCut(shownInput);
        if (!w.ok()) {
            report_.FileError(output ? *output : std::string("(standard output)"),
                              res::kMsgCannotWrite, w.reason);
            return kExitFileError;
        }
        if (MappedInputFaults() != faults) return InputCut(shownInput);
        return unconverted_ ? kExitUnconvertible : kExitOk;
    }

    // What a conversion left: one message, and exit status 3 once everything has run.
    void Unconverted(const codes::UnconvertibleInText& u, const std::string& prefix) {
        if (u.count == 0) return;
        if (streams_.record) streams_.record->Add(u);
        unconverted_ = true;
        report_.Line(UnconvertibleMessage(u), prefix);
    }
    // The same for a report over a whole text: its line and column from the offset.
    void ReportTextOffset(std::string_view text, const codes::Unconvertible& u,
                          const std::string& prefix) {
        const std::string_view before = text.substr(0, std::min(u.firstOut, text.size()));
        const std::size_t lf = before.rfind('\n');
        codes::UnconvertibleInText o;
        o.count = u.count;
        o.firstChar = u.firstChar;
        o.firstLine = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        o.firstColumn = lf == std::string_view::npos ? before.size() : before.size() - lf - 1;
        Unconverted(o, prefix);
    }

    void Apply(Document& doc, SettingsStore& profile, const Step& s, const std::string& prefix) {
        auto n = [&s](std::size_t i) { return s.numbers[i]; };
        switch (s.action) {
            case Action::Lines:
                doc.SetTarget(doc.Target().WithRange(n(0), n(1)));
                break;
            case Action::Search:
                doc.SetTarget(doc.Target().WithSearch(TextsFor(doc, s)[0]));
                break;
            case Action::Interval:
                doc.SetTarget(doc.Target().WithInterval(n(0)));
                break;
            case Action::Eol:
                SetLineEnd(profile, settings_, n(0));
                break;
            case Action::JisKana:
                profile.WriteInt("Jis", "Kana", n(0));
                break;
            case Action::JisDesignation:
                profile.WriteInt("Jis", "Jis", n(0));
                break;
            case Action::ZeroFill:
                spaceFill_ = false;
                break;
            case Action::SpaceFill:
                spaceFill_ = true;
                break;
            case Action::Command:
                RunCommand(doc, *s.command, s, prefix);
                break;
            case Action::MimeCharset:
                profile.WriteInt("Mime", "Charset", n(0));
                break;
            case Action::JisAsciiEol:
                profile.WriteInt("System", "JisAsciiEol", 1);
                break;
        }
    }

    // A step's texts for this document: in a decoded one through its table, so that an emoji
    // typed finds and writes the emoji read; else the Shift-JIS bytes.
    std::vector<std::string> TextsFor(Document& doc, const Step& s) {
        if (!decoded_ || s.unicodeTexts.size() != s.texts.size()) return s.texts;
        std::vector<std::string> texts;
        for (const std::string& t : s.unicodeTexts)
            texts.push_back(codes::Utf8ToLine(t, doc.Codes()));
        return texts;
    }

    // A command of the table, as its menu item would run it once its dialog said OK.
    void RunCommand(Document& doc, const commands::Command& c, const Step& s,
                    const std::string& prefix) {
        commands::Parameters p = commands::ParametersFromArguments(c, s.numbers, TextsFor(doc, s));
        if (auto* serial = std::get_if<format::SerialFormat>(&p)) serial->spaceFill = spaceFill_;
        const Outcome outcome = commands::Run(c, doc, p);
        // What --utf8-to-sjis gave table codes is not lost yet: the output encoding tells.
        if (s.option != "--utf8-to-sjis") Unconverted(outcome.unconvertible, prefix);
        if (c.kind == commands::CommandKind::CountingReplace) {
            const int count = static_cast<int>(outcome.count);
            report_.Line(count > 0 ? Replaced(count) : kMsgNotFound, prefix);
        } else if (c.kind == commands::CommandKind::CharCount) {
            report_.Line(std::to_string(outcome.count), prefix);
        }
    }

    const Invocation& inv_;
    SettingsStore& settings_;
    const Streams& streams_;
    Reporter report_;
    bool spaceFill_ = true;  // the serial numbers' padding, as the dialog starts it
    bool decoded_ = false;   // this document was decoded (it has a table for the texts)
    bool unconverted_ = false;
};

}  // namespace

int RunWholeDocument(const Invocation& invocation, SettingsStore& settings,
                     const Streams& streams) {
    return Runner(invocation, settings, streams).Run();
}

namespace {

std::string GuessLine(const std::string& name, const codes::EncodingGuess& g) {
    std::string line = name.empty() ? std::string() : name + ": ";
    line += codes::EncodingName(g.encoding);
    if (g.bom) line += " (BOM)";
    return line + "\n";
}

}  // namespace

int RunGuess(const Invocation& invocation, const Streams& streams) {
    const std::vector<std::string> inputs =
        invocation.files.empty() ? std::vector<std::string>{"-"} : invocation.files;
    int status = kExitOk;
    Reporter report(streams.err);
    for (const std::string& input : inputs) {
        // A regular file is mapped (the guess reads little of a legacy text); anything else
        // goes through the reader of streams.
        if (input != "-") {
            const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
                const auto size = static_cast<std::size_t>(st.st_size);
                void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
                ::close(fd);
                if (map != MAP_FAILED) {
                    ::madvise(map, size, MADV_SEQUENTIAL);
                    const codes::EncodingGuess g =
                        codes::GuessEncoding(std::string_view(static_cast<char*>(map), size));
                    ::munmap(map, size);
                    WriteAll(streams.out, GuessLine(inputs.size() > 1 ? input : "", g));
                    continue;
                }
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        std::string raw;
        LineList unused;
        const FileResult r = ReadTextFile(input, unused, FileAccess::Stream,
                                          [&raw](std::string_view bytes) { raw.assign(bytes); });
        if (!r.ok()) {
            report.FileError(input == "-" ? kStandardInput : input, ReadFailureMessage(r),
                             r.reason);
            status = kExitFileError;
            continue;
        }
        unused = LineList();
        WriteAll(streams.out, GuessLine(inputs.size() > 1 ? input : "", codes::GuessEncoding(raw)));
    }
    return status;
}

int RunBatch(const Invocation& given, SettingsStore& settings, const Streams& givenStreams) {
    if (given.guess) return RunGuess(given, givenStreams);
    Invocation invocation = given;
    Streams streams = givenStreams;
    std::unique_ptr<ReplayedInput> replay;
    ApplyEncodingDefault(invocation, streams, replay);
    // A text with a character beyond Shift-JIS needs a decoded input to go into.
    if (!invocation.autoInput && !invocation.inputEncoding)
        for (const Step& s : invocation.steps)
            if (!s.outsideCp932.empty()) {
                Reporter(streams.err)
                    .Line(std::string(kProgram) + ": " + s.outsideCp932 + " (see '" + kProgram +
                          " --help')");
                return kExitUsage;
            }
    if (replay && replay->headError()) {
        Reporter(streams.err)
            .FileError(kStandardInput, res::kMsgCannotReadAll, std::strerror(replay->headError()));
        return kExitFileError;
    }
    // Stream or whole document: decided once from the steps and the targets, before any byte
    // is read. A target that must be written in place (other hard links, an owner or
    // attributes a new file cannot get) needs the whole text first.
    bool replaceable = true;
    if (invocation.inPlace)
        for (const auto& f : invocation.files) replaceable &= SafeSave::CanReplaceWhole(f);
    else if (invocation.output)
        replaceable = SafeSave::CanReplaceWhole(*invocation.output);
    // Decoding and encoding at the edges take the whole text.
    // Decoding and encoding stream when every block can be taken alone.
    if ((invocation.inputEncoding || invocation.autoInput || invocation.outputEncoding ||
         invocation.check) &&
        !EdgesStream(invocation))
        replaceable = false;
    // The UTF-8 conversions alone are the stream's edges: decoding into table codes and
    // writing them as Shift-JIS gives what the conversion in the document gives, and so does
    // encoding the bytes as UTF-8.
    const std::string_view only = invocation.steps.size() == 1 && !invocation.inputEncoding &&
                                          !invocation.autoInput && !invocation.outputEncoding
                                      ? std::string_view(invocation.steps[0].option)
                                      : std::string_view();
    const bool edgeOnly = only == "--utf8-to-sjis" || only == "--sjis-to-utf8";
    auto plan = !replaceable ? std::nullopt
                : edgeOnly   ? PlanStream({}, settings)
                             : PlanStream(invocation.steps, settings);
    if (plan && edgeOnly) {
        if (only == "--utf8-to-sjis") plan->decode = codes::Encoding::Utf8;
        plan->skipBom = false;  // a byte order mark is a character to the conversion
        plan->edgeEncode = codes::OutputForm(only == "--utf8-to-sjis" ? codes::Encoding::ShiftJis
                                                                      : codes::Encoding::Utf8);
    }
    int status;
    if (plan) {
        StreamTuning tuning;
        tuning.threads = invocation.threads;
        plan->allowCut = invocation.allowCut;
        if (!edgeOnly) plan->decode = invocation.inputEncoding;
        plan->encode = edgeOnly ? plan->edgeEncode : invocation.outputEncoding;
        plan->guessEach = invocation.guessedDefault;
        plan->outputBytes = invocation.outputBytes;
        plan->readings = invocation.readings;
        status = RunStreamed(*plan, invocation, streams, tuning);
    } else {
        status = RunWholeDocument(invocation, settings, streams);
    }
    if (replay && !replay->ok()) {
        // The guess's copy of standard input met a read error: what ran saw it cut short.
        Reporter(streams.err).FileError(kStandardInput, res::kMsgCannotReadAll, std::strerror(EIO));
        return kExitFileError;
    }
    return status;
}

int BatchMain(const std::vector<std::string>& args, SettingsStore& settings,
              const Streams& streams) {
    ParseResult parsed = ParseArguments(args);
    if (!parsed.ok()) {
        Reporter(streams.err)
            .Line(std::string(kProgram) + ": " + parsed.error + " (see '" + kProgram + " --help')");
        return kExitUsage;
    }
    if (parsed.invocation.help) {
        WriteAll(streams.out,
                 Utf8ToLocale(HelpText() + "\n" + StreamHelpText() + "\n" + PieceSafeHelpText()));
        return kExitOk;
    }
    if (parsed.invocation.version) {
        WriteAll(streams.out, std::string(kProgram) + " (Quillory) " + QUILLORY_VERSION + "\n");
        return kExitOk;
    }
    return RunInvocation(parsed.invocation, settings, streams);
}

}  // namespace quillory::cli
