// SPDX-License-Identifier: GPL-3.0-or-later
// Running a command-line program in a test: its exit status and what it wrote
// to standard output and standard error, with standard input from a file.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "TempFolder.h"

extern char** environ;

namespace test {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Where a program's standard streams go besides the defaults: standard input
// from `input`, or closed; standard output kept in the folder, or `output`.
struct Streams {
    std::string input;
    bool inputClosed = false;
    std::string output;  // a path such as /dev/full; empty: a file of the folder's
    bool outputClosedPipe = false;  // standard output a pipe whose reader has gone
};

// Starts the program and keeps what it writes in the folder; FinishCli waits
// for it and collects what it said. With `ownGroup`, in a process group of its
// own, as a shell starts a job: a terminal stop (SIGTSTP) then stops it, where
// the system discards one sent into an orphaned group (as the test's own may
// be, under a script or a service).
inline pid_t StartCli(const TempFolder& folder, const std::string& exe, const std::vector<std::string>& args,
                      const Streams& streams = {}, bool ownGroup = false) {
    const std::string in = folder.Write(".stdin", streams.input), err = folder / ".stderr";
    const std::string out = streams.output.empty() ? folder / ".stdout" : streams.output;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (streams.inputClosed)
        posix_spawn_file_actions_addclose(&files, 0);
    else
        posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
    int pipeEnds[2] = {-1, -1};
    if (streams.outputClosedPipe && pipe2(pipeEnds, O_CLOEXEC) == 0) {
        close(pipeEnds[0]);  // nobody reads
        posix_spawn_file_actions_adddup2(&files, pipeEnds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &files, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    return pid;
}

inline CliResult FinishCli(const TempFolder& folder, pid_t pid) {
    CliResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = TempFolder::Read(folder / ".stdout");
    result.err = TempFolder::Read(folder / ".stderr");
    return result;
}

inline CliResult RunCli(const TempFolder& folder, const std::string& exe, const std::vector<std::string>& args,
                        const Streams& streams = {}) {
    return FinishCli(folder, StartCli(folder, exe, args, streams));
}

}  // namespace test
