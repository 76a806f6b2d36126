// The batch tool's whole command line run in this process on settings held in memory: the
// input given as a file, standard output and error caught.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "core/settings_store.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

struct BatchRun {
    int status = -1;
    std::string out, err;
};

// Runs the tool's whole command line on `input` (a file), output on standard output.
inline BatchRun Batch(std::vector<std::string> args, const std::string& input) {
    TempDir dir;
    const std::string in = dir.File("in.txt"), out = dir.File("out"), err = dir.File("err");
    WriteFile(in, input);
    args.push_back(in);
    cli::Streams streams;
    streams.in = ::open("/dev/null", O_RDONLY);
    streams.out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    streams.err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    MemorySettings settings;
    BatchRun r;
    r.status = cli::BatchMain(args, settings, streams);
    ::close(streams.in);
    ::close(streams.out);
    ::close(streams.err);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

}  // namespace quillory::testing
