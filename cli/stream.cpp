// The streamed run: the plan's operations as the work of the stream engine (stream/), which
// reads the input in blocks of whole lines, runs the work over them on a pool of threads and
// writes them in order; and the run of one input around it, with its messages.
#include "cli/stream.h"
#include "cli/line_ends.h"
#include "cli/messages.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "cli/batch_defaults.h"
#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "cli/stream_block.h"
#include "cli/stream_codec.h"
#include "res/strings.h"
#include "stream/block_reader.h"
#include "stream/pipeline.h"
#include "stream/plain_copy.h"
#include "stream/writer.h"
#include "text/line_scan.h"
#include "text/textfile.h"

namespace quillory::cli {

namespace {

using stream::Carry;
using stream::Output;
using stream::Scratch;
using stream::Summary;

constexpr const char kProgram[] = "quillory-batch";
constexpr const char kMsgReplaced[] = "%d個の置換を行いました";
constexpr const char kMsgNotFound[] = "文字列が見つかりません";
namespace streaming = ::quillory::stream;
using streaming::WriteAll;

void FileError(int fd, const std::string& path, const char* message, int err) {
    std::string s = std::string(kProgram) + ": " + path + ": " + Utf8ToLocale(MessageText(message));
    if (err) s += std::string(" (") + std::strerror(err) + ")";
    WriteAll(fd, s + "\n");
}

// What the plan's work keeps with a block.
struct BlockState : streaming::BlockData {
    std::string decoded;  // the block's lines decoded, when the run decodes
    std::size_t decodedSize = 0;
    codes::UnconvertibleInText encodeReport;  // by line of the block, when it encodes
    std::size_t lineCount = 0;
    Output out;
    std::vector<long long> counts;
    std::vector<codes::UnconvertibleInText> unconvertible;  // each operation's, in this block
    std::vector<Carry> carry;  // each operation's state after this block (its hand-over slot)
};

BlockState& State(streaming::Block& b) {
    return static_cast<BlockState&>(*b.data);
}
const BlockState& State(const streaming::Block& b) {
    return static_cast<const BlockState&>(*b.data);
}

// The plan's operations over each block, for the pipeline: an operation whose state runs on
// from line to line takes it from the block before, found from that block's lines without
// waiting for its conversion where it can be (the JIS shift state, a blank run, the serial
// count).
class PlanWork final : public streaming::BlockWork {
  public:
    explicit PlanWork(const StreamPlan& plan)
        : plan_(plan), terminator_(plan.terminator), followInput_(plan.followInput) {
        counts_.assign(plan.ops.size(), 0);
        unconvertible_.assign(plan.ops.size(), codes::UnconvertibleInText{});
    }

    codes::CodeTable table;
    codes::UnconvertibleInText encoded;  // what the output encoding could not hold
    const std::vector<long long>& counts() const { return counts_; }
    const std::vector<codes::UnconvertibleInText>& unconvertible() const { return unconvertible_; }
    const std::string& terminator() const { return terminator_; }
    bool followInput() const { return followInput_; }
    bool SameBytes() const { return !decode_ && !encode_ && plan_.ops.empty(); }

    // The input's encoding and the result's, when the run decodes or encodes (the lines then
    // hold table codes of `table`).
    void UseEdges(std::optional<codes::Encoding> decode, std::optional<codes::OutputForm> encode) {
        decode_ = decode;
        encode_ = encode;
        if (decode_ && !encode_) encode_ = codes::OutputForm();  // table codes made Shift-JIS
        // The UTF-8 %-form gives table codes to what code page 932 lacks: written as the
        // document writes them.
        for (const StreamOp& op : plan_.ops)
            if (op.kernel->givesCodes && !encode_) encode_ = codes::OutputForm();
    }

    // The input's line end, found before the run (a file's first break).
    void UseLineEnd(FirstBreak first) {
        followInput_ = false;
        if (first == FirstBreak::CrLf) terminator_ = "\r\n";
        if (first == FirstBreak::Lf) terminator_ = "\n";
    }

    std::unique_ptr<streaming::BlockData> NewData() override {
        return std::make_unique<BlockState>();
    }
    std::size_t Slots() const override { return plan_.ops.size(); }

    void Read(streaming::Block& b) override {
        BlockState& s = State(b);
        const std::size_t n = plan_.ops.size();
        s.counts.assign(n, 0);
        s.unconvertible.assign(n, codes::UnconvertibleInText{});
        s.carry.assign(n, Carry{});
        // A block holds whole lines, so the first break, if the text has one, is in it. The
        // first block is read before any worker starts.
        if (b.first && followInput_)
            UseLineEnd(FindFirstBreak(std::string_view(b.buf.get(), b.filled)));
        // Decoded here, in the order of the text, so that each character gets the code the
        // whole document gives it whatever the threads (an operation that cuts a two-byte
        // character shows the code's bytes).
        if (decode_)
            s.decodedSize =
                stream::DecodeBlock(b.lines(), *decode_, b.first && plan_.skipBom, table, s.decoded)
                    .size();
    }

    std::unique_ptr<streaming::Worker> NewWorker() override {
        return std::make_unique<PlanWorker>(*this);
    }

    void Slices(streaming::Block& b, std::vector<iovec>& iov) override {
        BlockState& s = State(b);
        for (const auto& p : s.out.pieces) {
            char* base = p.input ? b.buf.get() : s.out.bytes.data();
            iov.push_back({base + p.offset, p.size});
        }
    }

    void Written(const streaming::Block& b) override {
        const BlockState& s = State(b);
        if (encode_) {  // blocks are written in order: line numbers run on
            if (s.encodeReport.count && !encoded.count) {
                encoded = s.encodeReport;
                encoded.firstLine += linesWritten_;
            } else {
                encoded.count += s.encodeReport.count;
            }
            linesWritten_ += s.lineCount;
        }
        for (std::size_t k = 0; k < counts_.size(); ++k) {
            counts_[k] += s.counts[k];
            // Blocks are written in order: the first block that noted one has the first.
            const codes::UnconvertibleInText& u = s.unconvertible[k];
            if (u.count == 0) continue;
            if (unconvertible_[k].count == 0)
                unconvertible_[k] = u;
            else
                unconvertible_[k].count += u.count;
        }
    }

  private:
    class PlanWorker final : public streaming::Worker {
      public:
        explicit PlanWorker(PlanWork& work) : work_(work) { scratch_.table = &work.table; }
        void Process(streaming::Block& b, streaming::Handover& handover) override {
            work_.ProcessBlock(b, handover, scratch_);
        }

      private:
        PlanWork& work_;
        Scratch scratch_;
    };

    // The carry of operation k from the block before `b`.
    static Carry WaitCarry(streaming::Block& b, std::size_t k, streaming::Handover& handover) {
        const streaming::Block* before = handover.Wait(b, k);
        return before ? State(*before).carry[k] : Carry{};
    }

    static void Publish(streaming::Block& b, std::size_t k, const Carry& c,
                        streaming::Handover& handover) {
        State(b).carry[k] = c;
        handover.Publish(b, k);
    }

    void ProcessBlock(streaming::Block& b, streaming::Handover& handover, Scratch& scratch) {
        BlockState& s = State(b);
        const char* base = b.buf.get();
        std::size_t size = b.size;
        if (decode_) base = s.decoded.data(), size = s.decodedSize;
        if (SameBytes() && IsPlainText(b.buf.get(), b.size, terminator_)) {
            // Nothing to change, and the text reads and writes back as it is.
            s.out.bytes.clear();
            s.out.pieces.clear();
            if (b.size) s.out.pieces.push_back({true, 0, b.size});
            s.out.total = b.size;
            return;
        }
        std::vector<std::string_view> views;
        views.reserve(b.size / 40 + 16);
        const LineScan scan = ScanTextLines(base, size, b.last, views);
        b.ended = scan.ended;
        LineList lines = LineList::Borrow(std::move(views));
        // The searches read the block's input whole, the line ends between its lines too.
        scratch.input = std::string_view(base, size);
        struct Forget {
            Scratch& s;
            ~Forget() { s.input = {}; }
        } forget{scratch};
        stream::OutputBuilder out(s.out, base, size, terminator_);
        const std::size_t last = plan_.ops.size();
        for (std::size_t k = 0; k < last; ++k) {
            const StreamOp& op = plan_.ops[k];
            Carry in;
            if (op.kernel->sequential) {
                // A joined line may run on over blocks: its text is the carry, so the join
                // waits for the block before's.
                Carry after;
                lines = stream::JoinBlock(op, lines, WaitCarry(b, k, handover), b.last || b.ended,
                                          after, scratch);
                Publish(b, k, after, handover);
                continue;
            }
            if (op.carries) {
                // What this block hands on is found before waiting whenever the target test
                // needs no line number, so only the hand-over waits for the block before.
                const bool early = !op.targets.UsesIndex();
                Summary sum;
                if (early) sum = stream::Summarize(op, lines, 0, scratch);
                in = WaitCarry(b, k, handover);
                if (!early) sum = stream::Summarize(op, lines, in.index, scratch);
                Publish(b, k, stream::Compose(in, sum), handover);
            }
            struct NoteInto {
                Scratch& s;
                ~NoteInto() { s.unconvertible = nullptr; }
            } note{scratch};
            scratch.unconvertible = &s.unconvertible[k];
            // The last operation writes straight into the output when it can.
            if (k + 1 == last && !encode_ && stream::RunOpInto(op, lines, in, scratch, out)) return;
            lines = stream::RunOp(op, std::move(lines), in, s.counts[k], scratch);
        }
        if (encode_) {
            s.encodeReport = {};
            s.lineCount = lines.size();
            stream::EncodeBlock(lines, terminator_, *encode_, b.first, table, s.out,
                                s.encodeReport);
            return;
        }
        stream::Assemble(lines, out);
    }

    const StreamPlan& plan_;
    std::string terminator_;
    bool followInput_;
    std::optional<codes::Encoding> decode_;
    std::optional<codes::OutputForm> encode_;
    std::size_t linesWritten_ = 0;
    std::vector<long long> counts_;
    std::vector<codes::UnconvertibleInText> unconvertible_;  // of each operation, summed
};

// One input through the plan: the plain copy when nothing changes, else the pipeline.
class Engine {
  public:
    Engine(const StreamPlan& plan, const StreamTuning& tuning, int in, int out)
        : work(plan), plan_(plan), tuning_(tuning), in_(in), out_(out) {}

    PlanWork work;
    int readError = 0;
    int writeError = 0;
    DroppedBytes cut;  // input the load rules would cut, found without --allow-cut
    bool outOfMemory = false;
    // Reading stops after this many bytes: the output is the input file itself (appended to),
    // and the text ends where it ended when the run began, as when it is loaded whole first.
    std::optional<std::size_t> inputLeft;

    void Run() {
        streaming::Writer writer(out_);
        streaming::PipelineTuning t;
        t.threads = tuning_.threads;
        t.blockBytes = tuning_.blockBytes;
        t.readBytes = tuning_.readBytes;
        t.allowCut = plan_.allowCut;
        t.limit = inputLeft;
        if (work.SameBytes() && !work.followInput()) {
            const off_t from = ::lseek(in_, 0, SEEK_CUR);
            const streaming::PlainCopy copy = streaming::CopyPlainText(
                in_, writer, work.terminator(), streaming::Pipeline::ThreadsFor(t) > 1);
            if (copy.taken) {
                readError = copy.readError;
                writeError = writer.error();
                return;
            }
            // The blocks read on from where the copy stopped: what it took counts against the
            // text as it stood (an output appended to the input must not be read back).
            const off_t to = ::lseek(in_, 0, SEEK_CUR);
            if (t.limit && from >= 0 && to > from)
                *t.limit -= std::min(*t.limit, static_cast<std::size_t>(to - from));
        }
        streaming::Pipeline pipeline(in_, writer, work, t);
        struct Collect {
            Engine& e;
            const streaming::Pipeline& p;
            const streaming::Writer& w;
            ~Collect() {
                e.outOfMemory = e.outOfMemory || p.outOfMemory();
                e.cut = p.reader().cut();
                e.readError = p.reader().error();
                e.writeError = w.error();
            }
        } collect{*this, pipeline, writer};
        pipeline.Run();
    }

  private:
    const StreamPlan& plan_;
    StreamTuning tuning_;
    int in_;
    int out_;
};

std::string Replaced(long long count) {
    std::string s(MessageText(kMsgReplaced));
    s.replace(s.find("%d"), 2, std::to_string(count));
    return s;
}

int RunOne(const StreamPlan& plan, const std::string& input, const std::string* output, bool named,
           const Streams& streams, const StreamTuning& tuning) {
    int in = streams.in;
    if (input != "-") {
        in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        int err = in < 0 ? errno : 0;
        struct stat st {};
        if (in >= 0 && ::fstat(in, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(in);
            in = -1;
            err = EISDIR;
        }
        if (in < 0) {
            FileError(streams.err, input, res::kMsgFileNotFound, err);
            return kExitFileError;
        }
    }
    struct CloseInput {
        int fd;
        bool own;
        ~CloseInput() {
            if (own) ::close(fd);
        }
    } closeInput{in, input != "-"};

    const std::string shownInput = input == "-" ? std::string("(standard input)") : input;
    if (!output && !plan.allowCut) {
        if (const DroppedBytes cut = streaming::FindCutInRegularFile(in); cut.any()) {
            WriteAll(streams.err, std::string(kProgram) + ": " + shownInput + ": " +
                                      Utf8ToLocale(RefusalMessage(cut)) + "\n");
            return kExitFileError;
        }
    }

    SafeSave save;
    int out = streams.out;
    const std::string outName = output ? *output : std::string("(standard output)");
    if (output) {
        if (FileResult r = save.Open(*output); !r.ok()) {
            WriteAll(streams.err, std::string(kProgram) + ": " + outName + ": " +
                                      Utf8ToLocale(MessageText(res::kMsgCannotWrite)) +
                                      (r.reason.empty() ? "" : " (" + r.reason + ")") + "\n");
            return kExitFileError;
        }
        out = save.fd();
    }

    Engine engine(plan, tuning, in, out);
    if (plan.followInput && input != "-") engine.work.UseLineEnd(FirstBreakOfFile(input));
    std::optional<codes::Encoding> decode = plan.decode;
    std::optional<codes::OutputForm> encode = plan.encode;
    if (plan.guessEach) {
        const auto known = plan.readings.find(input);
        const auto g = known != plan.readings.end() ? known->second : std::nullopt;
        if (g && DecodedByDefault(g->encoding)) {
            decode = g->encoding;
            if (!encode)
                encode =
                    plan.outputBytes ? codes::OutputForm() : codes::OutputForm(g->encoding, g->bom);
        }
    }
    engine.work.UseEdges(decode, encode);
    struct stat is {
    }, os{};
    if (::fstat(in, &is) == 0 && ::fstat(out, &os) == 0 && S_ISREG(is.st_mode) &&
        is.st_dev == os.st_dev && is.st_ino == os.st_ino) {
        const off_t at = ::lseek(in, 0, SEEK_CUR);
        engine.inputLeft =
            static_cast<std::size_t>(std::max<off_t>(0, is.st_size - std::max<off_t>(at, 0)));
    }
    try {
        engine.Run();
    } catch (const std::bad_alloc&) {
        engine.outOfMemory = true;
    } catch (const std::length_error&) {
        engine.outOfMemory = true;
    }
    if (engine.outOfMemory) {
        save.Abort();
        FileError(streams.err, input == "-" ? std::string("(standard input)") : input,
                  res::kMsgOutOfMemory, ENOMEM);
        return kExitFileError;
    }
    if (engine.cut.any()) {
        save.Abort();
        WriteAll(streams.err, std::string(kProgram) + ": " +
                                  (input == "-" ? std::string("(standard input)") : input) + ": " +
                                  Utf8ToLocale(RefusalMessage(engine.cut)) + "\n");
        return kExitFileError;
    }
    if (engine.readError) {
        save.Abort();
        FileError(streams.err, input == "-" ? std::string("(standard input)") : input,
                  res::kMsgCannotReadAll, engine.readError);
        return kExitFileError;
    }
    if (engine.writeError) {
        save.Abort();
        FileError(streams.err, outName, res::kMsgCannotWrite, engine.writeError);
        return kExitFileError;
    }
    const std::string prefix = named ? input + ": " : std::string();
    if (engine.work.table.Overflowed()) {
        save.Abort();
        WriteAll(streams.err, std::string(kProgram) + ": " +
                                  (input == "-" ? std::string("(standard input)") : input) + ": " +
                                  Utf8ToLocale(MessageText(res::kMsgCodeTableFull)) + "\n");
        return kExitFileError;
    }
    bool unconverted = false;
    for (std::size_t k = 0; k < plan.ops.size(); ++k) {
        const long long c = engine.work.counts()[k];
        if (const codes::UnconvertibleInText& u = engine.work.unconvertible()[k]; u.count != 0) {
            unconverted = true;
            if (streams.record) streams.record->Add(Outcome::NotConverted(u).unconvertible);
            WriteAll(
                streams.err,
                prefix +
                    Utf8ToLocale(UnconvertibleMessage(Outcome::NotConverted(u).unconvertible)) +
                    "\n");
        }
        switch (plan.ops[k].command->kind) {
            case commands::CommandKind::CountingReplace:
                WriteAll(streams.err,
                         prefix +
                             Utf8ToLocale(c > 0 ? Replaced(std::min<long long>(c, INT_MAX))
                                                : std::string(MessageText(kMsgNotFound))) +
                             "\n");
                break;
            case commands::CommandKind::CharCount:
                WriteAll(streams.err,
                         prefix + std::to_string(std::min<long long>(c, INT32_MAX)) + "\n");
                break;
            default:
                break;
        }
    }
    // What the output encoding could not hold comes last, as the whole document's run says it
    // when it writes the result.
    if (engine.work.encoded.count) {
        unconverted = true;
        WriteAll(streams.err, prefix +
                                  Utf8ToLocale(UnconvertibleMessage(
                                      Outcome::NotConverted(engine.work.encoded).unconvertible)) +
                                  "\n");
    }
    if (output) {
        if (FileResult r = save.Commit(); !r.ok()) {
            WriteAll(streams.err, std::string(kProgram) + ": " + outName + ": " +
                                      Utf8ToLocale(MessageText(res::kMsgCannotWrite)) +
                                      (r.reason.empty() ? "" : " (" + r.reason + ")") + "\n");
            return kExitFileError;
        }
    }
    return unconverted ? kExitUnconvertible : kExitOk;
}

}  // namespace

int RunStreamed(const StreamPlan& plan, const Invocation& inv, const Streams& streams,
                const StreamTuning& tuning) {
    // Every block allocates and frees the same few lists; memory the allocator gave back to
    // the system would come back as fresh pages, faulted in and zero-filled, every block.
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    if (inv.inPlace) {
        int status = kExitOk;
        const bool named = inv.files.size() > 1;
        for (const auto& f : inv.files) {
            const int one = RunOne(plan, f, &f, named, streams, tuning);
            if (one == kExitFileError || (one != kExitOk && status == kExitOk)) status = one;
        }
        return status;
    }
    const std::string input = inv.files.empty() ? std::string("-") : inv.files.front();
    return RunOne(plan, input, inv.output ? &*inv.output : nullptr, false, streams, tuning);
}

}  // namespace quillory::cli
