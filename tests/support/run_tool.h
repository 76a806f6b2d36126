// Runs the built quillory-batch as a job engine would: arguments, standard input, a working
// directory and the environment given, standard output and error caught.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quillory::testing {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

struct ToolCall {
    std::vector<std::string> args;
    std::string input;  // standard input
    std::string cwd;    // empty: the test's own
    // Set for the child ("" unsets); LC_ALL is C.UTF-8 and XDG_CONFIG_HOME points at `scratch`
    // unless these say otherwise.
    std::vector<std::pair<std::string, std::string>> env;
    int umask = -1;  // the child's, when set
};

inline ToolRun RunTool(const ToolCall& call, const TempDir& scratch) {
    const std::string in = scratch.File(".stdin"), out = scratch.File(".stdout"),
                      err = scratch.File(".stderr");
    WriteFile(in, call.input);
    std::vector<std::string> argv{QUILLORY_BATCH};
    argv.insert(argv.end(), call.args.begin(), call.args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(in.c_str(), O_RDONLY), 0);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::setenv("XDG_CONFIG_HOME", scratch.File(".config").c_str(), 1);
        for (const auto& [name, value] : call.env) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        if (call.umask >= 0) ::umask(static_cast<mode_t>(call.umask));
        if (!call.cwd.empty() && ::chdir(call.cwd.c_str()) != 0) ::_exit(126);
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    ToolRun r;
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

}  // namespace quillory::testing
