#pragma once
// The real scorer executable in a child process, with its standard output set up as a shell
// would set it, for the tests of the scorer as a process.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace sequora::cli::test {

// How the child's standard output is set up (AppendFile: like a shell's `>>`).
enum class Stdout { File, AppendFile, DevFull, Closed, Pipe };

struct Child {
    pid_t pid = -1;
    int errRead = -1;  // the child's standard error
    int outRead = -1;  // the child's standard output, for Stdout::Pipe
};

// In a forked child: runs the scorer with `args` (through its emulator where it was built for
// another processor); returns only when that fails.
inline void ExecScorer(const std::vector<std::string>& args) {
    std::vector<char*> argv;
#ifdef SEQUORA_SCORE_LAUNCHER
    for (const char* word : {SEQUORA_SCORE_LAUNCHER}) argv.push_back(const_cast<char*>(word));
#endif
    argv.push_back(const_cast<char*>(SEQUORA_SCORE));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
}

inline Child Start(const std::vector<std::string>& args, Stdout target,
                   const std::string& file = {}, long fileSizeLimit = -1) {
    int err[2], out[2] = {-1, -1};
    // Close-on-exec: the child keeps only the ends it dups onto 1 and 2.
    if (::pipe2(err, O_CLOEXEC) != 0) return {};
    if (target == Stdout::Pipe && ::pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], 2);
        switch (target) {
            case Stdout::File: {
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::dup2(fd, 1);
                break;
            }
            case Stdout::AppendFile:
                ::dup2(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644), 1);
                break;
            case Stdout::DevFull:
                ::dup2(::open("/dev/full", O_WRONLY), 1);
                break;
            case Stdout::Closed:
                ::close(1);
                break;
            case Stdout::Pipe:
                ::dup2(out[1], 1);
                break;
        }
        if (fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit),
                               static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The test runner's own dispositions must not leak into the child.
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        ExecScorer(args);
        ::_exit(127);
    }
    ::close(err[1]);
    if (out[1] >= 0) ::close(out[1]);
    return Child{pid, err[0], out[0]};
}

// The exit status, or minus the signal that killed the child (a shell shows both as 128 + N;
// the tests tell them apart).
inline int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace sequora::cli::test
