#include "cli/batch_run.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "cli/locale_text.h"
#include "cli/overlay_profile.h"
#include "cli/stream.h"
#include "core/doc.h"
#include "res/strings.h"
#include "text/textfile.h"

#ifndef QUILLORY_VERSION
#define QUILLORY_VERSION "0"
#endif

namespace quillory::cli {

namespace {

constexpr const char kProgram[] = "quillory-batch";
constexpr const char kMsgReplaced[] = "%d個の置換を行いました";
constexpr const char kMsgNotFound[] = "文字列が見つかりません";

void WriteAll(int fd, std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere left to report to
        s.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Messages: the program's own (UTF-8) texts are converted to the locale; paths and the
// system's reasons are already in the locale's bytes.
class Reporter {
  public:
    explicit Reporter(int fd) : m_fd(fd) {}
    // `prefix` (a path) goes out as it is.
    void Line(std::string_view text, const std::string& prefix = {}) {
        WriteAll(m_fd, prefix + Utf8ToLocale(text) + "\n");
    }
    void FileError(const std::string& path, const char* message, const std::string& reason) {
        std::string s = std::string(kProgram) + ": " + path + ": " + Utf8ToLocale(message);
        if (!reason.empty()) s += " (" + reason + ")";
        WriteAll(m_fd, s + "\n");
    }

  private:
    int m_fd;
};

std::string Replaced(int count) {
    std::string s = kMsgReplaced;
    s.replace(s.find("%d"), 2, std::to_string(count));
    return s;
}

class Runner {
  public:
    Runner(const Invocation& inv, CProfile& settings, const Streams& streams)
        : m_inv(inv), m_settings(settings), m_streams(streams), m_report(streams.err) {}

    int Run() {
        if (m_inv.inPlace) {
            int status = kExitOk;
            const bool named = m_inv.files.size() > 1;
            for (const auto& f : m_inv.files)
                if (RunOne(f, &f, named) != kExitOk) status = kExitFileError;
            return status;
        }
        const std::string input = m_inv.files.empty() ? std::string("-") : m_inv.files.front();
        return RunOne(input, m_inv.output ? &*m_inv.output : nullptr, false);
    }

  private:
    // One document: read `input`, run every step, write to `output` or standard output.
    int RunOne(const std::string& input, const std::string* output, bool named) {
        COverlayProfile profile(m_settings);
        CQuilloryDoc doc(profile);
        doc.m_bUndoEnabled = false;  // nothing can undo in a batch
        if (input == "-") {
            LineList lines;
            ReadTextFd(m_streams.in, lines);
            doc.SetLines(std::move(lines));
        } else if (FileResult r = doc.OnOpenDocument(input); !r.ok()) {
            m_report.FileError(input, res::kMsgFileNotFound, r.reason);
            return kExitFileError;
        }
        const std::string prefix = named ? input + ": " : std::string();
        for (const Step& step : m_inv.steps) Apply(doc, profile, step, prefix);

        FileResult w;
        if (output) {
            w = doc.OnSaveDocument(*output);
        } else {
            w = WriteTextFd(m_streams.out, doc.m_lines, doc.Terminator());
        }
        if (!w.ok()) {
            m_report.FileError(output ? *output : std::string("(standard output)"),
                               res::kMsgCannotWrite, w.reason);
            return kExitFileError;
        }
        return kExitOk;
    }

    void Apply(CQuilloryDoc& doc, CProfile& profile, const Step& s, const std::string& prefix) {
        auto n = [&s](std::size_t i) { return s.numbers[i]; };
        auto t = [&s](std::size_t i) -> const std::string& { return s.texts[i]; };
        switch (s.action) {
            case Action::Lines:
                doc.SetTargetConditions(n(0), n(1), doc.m_strSearch, doc.m_nInterval);
                break;
            case Action::Search:
                doc.m_strSearch = t(0);
                break;
            case Action::Interval:
                doc.m_nInterval = n(0);
                break;
            case Action::Exclusive:
                doc.ToggleExclusive();
                break;
            case Action::SelectAll:
                doc.SelectAllLines();
                break;
            case Action::Eol:
                profile.WriteProfileInt("System", "CrLf", n(0));
                break;
            case Action::JisKana:
                profile.WriteProfileInt("Jis", "Kana", n(0));
                break;
            case Action::JisDesignation:
                profile.WriteProfileInt("Jis", "Jis", n(0));
                break;
            case Action::ZeroFill:
                doc.m_bSerialSpaceFill = 0;
                break;
            case Action::SpaceFill:
                doc.m_bSerialSpaceFill = 1;
                break;
            case Action::JisToSjis:
                doc.JisToSjis();
                break;
            case Action::SjisToJis:
                doc.SjisToJis();
                break;
            case Action::EucToSjis:
                doc.EucToSjis();
                break;
            case Action::SjisToEuc:
                doc.SjisToEuc();
                break;
            case Action::UrlPercentToSjis:
                doc.UrlPercentToSjis();
                break;
            case Action::UrlEqualsToSjis:
                doc.UrlEqualsToSjis();
                break;
            case Action::CrToLineBreak:
                doc.CrToLineBreak();
                break;
            case Action::LfToLineBreak:
                doc.LfToLineBreak();
                break;
            case Action::CharsToHex:
                doc.CharsToHex();
                break;
            case Action::CharsToJisHex:
                doc.CharsToJisHex();
                break;
            case Action::HexToChars:
                doc.HexToChars();
                break;
            case Action::JisHexToChars:
                doc.JisHexToChars();
                break;
            case Action::ToHalfWidth:
                doc.ToHalfWidth(static_cast<WidthMode>(n(0)));
                break;
            case Action::ToFullWidth:
                doc.ToFullWidth(static_cast<WidthMode>(n(0)));
                break;
            case Action::UpperAscii:
                doc.UpperAscii();
                break;
            case Action::LowerAscii:
                doc.LowerAscii();
                break;
            case Action::UpperWide:
                doc.UpperWide();
                break;
            case Action::LowerWide:
                doc.LowerWide();
                break;
            case Action::HiraganaToKatakana:
                doc.HiraganaToKatakana();
                break;
            case Action::KatakanaToHiragana:
                doc.KatakanaToHiragana();
                break;
            case Action::WrapLines:
                doc.m_nColumns = n(0);
                doc.WrapLines();
                break;
            case Action::IndentWrapLines:
                doc.m_nColumns = n(0);
                doc.IndentWrapLines();
                break;
            case Action::CutLines:
                doc.m_nColumns = n(0);
                doc.CutLines();
                break;
            case Action::IndentLines:
                doc.m_nColumns = n(0);
                doc.IndentLines();
                break;
            case Action::JoinLines:
                doc.JoinLines();
                break;
            case Action::DeleteTargetLines:
                doc.DeleteTargetLines();
                break;
            case Action::DeleteBlankLines:
                doc.DeleteBlankLines();
                break;
            case Action::CollapseBlankLines:
                doc.CollapseBlankLines();
                break;
            case Action::ClearBlankOnlyLines:
                doc.ClearBlankOnlyLines();
                break;
            case Action::TrimLeadingBlanks:
                doc.TrimLeadingBlanks();
                break;
            case Action::TrimTrailingBlanks:
                doc.TrimTrailingBlanks();
                break;
            case Action::AppendString:
                doc.AppendString(t(0));
                break;
            case Action::EmbedString:
                doc.m_nEmbedPos = n(0);
                doc.m_strEmbed = t(0);
                doc.EmbedString();
                break;
            case Action::InsertString:
                doc.m_nInsertPos = n(0);
                doc.m_strInsert = t(0);
                doc.InsertString();
                break;
            case Action::DeleteColumns:
                doc.DeleteColumns(n(0), n(1));
                break;
            case Action::EmbedSerialNumbers:
                doc.m_nSerialPos = n(0);
                doc.m_nSerialDigits = n(1);
                doc.m_nSerialInitial = n(2);
                doc.m_nSerialIncrement = n(3);
                doc.EmbedSerialNumbers();
                break;
            case Action::ReplaceString: {
                int count = doc.ReplaceString(t(0), t(1));
                m_report.Line(count > 0 ? Replaced(count) : kMsgNotFound, prefix);
                break;
            }
            case Action::ReplaceRange: {
                int count = doc.ReplaceRange(t(0), t(1), t(2));
                m_report.Line(count > 0 ? Replaced(count) : kMsgNotFound, prefix);
                break;
            }
            case Action::CountChars:
                m_report.Line(std::to_string(doc.CountChars()), prefix);
                break;
        }
    }

    const Invocation& m_inv;
    CProfile& m_settings;
    const Streams& m_streams;
    Reporter m_report;
};

}  // namespace

int RunWholeDocument(const Invocation& invocation, CProfile& settings, const Streams& streams) {
    return Runner(invocation, settings, streams).Run();
}

int RunBatch(const Invocation& invocation, CProfile& settings, const Streams& streams) {
    // Stream or whole document: decided once from the steps, before any byte is read.
    if (auto plan = PlanStream(invocation.steps, settings)) {
        StreamTuning tuning;
        tuning.threads = invocation.threads;
        return RunStreamed(*plan, invocation, streams, tuning);
    }
    return RunWholeDocument(invocation, settings, streams);
}

int BatchMain(const std::vector<std::string>& args, CProfile& settings, const Streams& streams) {
    ParseResult parsed = ParseArguments(args);
    if (!parsed.ok()) {
        Reporter(streams.err)
            .Line(std::string(kProgram) + ": " + parsed.error + " (see '" + kProgram + " --help')");
        return kExitUsage;
    }
    if (parsed.invocation.help) {
        WriteAll(streams.out, Utf8ToLocale(HelpText() + "\n" + StreamHelpText()));
        return kExitOk;
    }
    if (parsed.invocation.version) {
        WriteAll(streams.out, std::string(kProgram) + " (Quillory) " + QUILLORY_VERSION + "\n");
        return kExitOk;
    }
    return RunBatch(parsed.invocation, settings, streams);
}

}  // namespace quillory::cli
