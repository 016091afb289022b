// Process.h on POSIX systems: signals, isatty and write on the descriptors.

#include "cli/platform/Process.h"

#ifdef SEQUORA_FAULT_INJECTION
#include "files/platform/FaultInjection.h"
#endif

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace sequora::cli::platform {

static_assert(kInterrupt == SIGINT && kTerminate == SIGTERM && kClosedPipe == SIGPIPE,
              "the exit statuses are 128 + the system's own signal numbers");

namespace {

volatile std::sig_atomic_t g_interrupt = 0;
volatile std::sig_atomic_t g_waiting = 0;
volatile std::sig_atomic_t g_setsDone = 0;
bool g_installed = false;  // the handlers are in place (not so for a scorer run inside a test)

// Reports the interrupted run and ends the process: only async-signal-safe calls, since it runs
// in the signal handler too.
[[noreturn]] void EndInterrupted(int signal) {
    char text[96] = "sequora-score: interrupted after ";
    std::size_t length = sizeof "sequora-score: interrupted after " - 1;
    char digits[16];
    std::size_t count = 0;
    long sets = g_setsDone;
    do {
        digits[count++] = static_cast<char>('0' + sets % 10);
        sets /= 10;
    } while (sets > 0 && count < sizeof digits);
    while (count > 0) text[length++] = digits[--count];
    const char* unit = g_setsDone == 1 ? " set\n" : " sets\n";
    for (const char* c = unit; *c; ++c) text[length++] = *c;
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::write(2, text + done, length - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    ::_exit(128 + signal);
}

extern "C" void NoteInterrupt(int signal) {
    g_interrupt = signal;
    // Waiting for input, nothing half written: a FIFO nobody writes to, or an endless input,
    // would otherwise keep the process until a second signal.
    if (g_waiting) EndInterrupted(signal);
}

void Ignore(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void CatchOnce(int signal) {
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call that waits (a write into a pipe nobody reads, say) returns with
    // EINTR, so that the wait can end on this first signal; the file layer and the writes here
    // carry on after it where nothing waits. The second signal takes the default action.
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void PrepareStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Read-only on purpose: a write to the stand-in of a closed output fails with EBADF.
        const int standIn = ::open("/dev/null", O_RDONLY);
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
}

void InstallInterruptHandling() {
    Ignore(SIGPIPE);
    Ignore(SIGXFSZ);
    CatchOnce(SIGINT);
    CatchOnce(SIGTERM);
    // A closed terminal and a quit key ask the scorer to stop as SIGTERM does: the line in hand
    // is finished (the default actions would end the process in the middle of it).
    CatchOnce(SIGHUP);
    CatchOnce(SIGQUIT);
    g_installed = true;
}

void HoldInterruptsOnThisThread(bool hold) {
    thread_local sigset_t before;
    if (!hold) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    sigset_t requests;
    sigemptyset(&requests);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&requests, signal);
    pthread_sigmask(SIG_BLOCK, &requests, &before);
}

int InterruptSignal() { return g_interrupt; }

void SetWaitingForInput(bool waiting, int setsDone) {
    if (!g_installed) return;
    g_setsDone = setsDone;
    g_waiting = waiting ? 1 : 0;
    // A request that came just before the wait would otherwise go unnoticed until it ends.
    if (waiting && g_interrupt != 0) EndInterrupted(g_interrupt);
}

void ClearInterrupt() { g_interrupt = 0; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::vector<std::string>> ExpandFileArgument(const std::string& argument) {
    return std::vector<std::string>{argument};
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

WritePosition PositionOfNextWrite(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const int flags = ::fcntl(fd, F_GETFL);
    const off_t position =
        flags != -1 && (flags & O_APPEND) ? info.st_size : ::lseek(fd, 0, SEEK_CUR);
    return WritePosition{info.st_size, position};
}

int WriteAll(int fd, const char* data, std::size_t count, std::size_t* written) {
    std::size_t left = count;
    int error = 0;
    while (left > 0) {
#ifdef SEQUORA_FAULT_INJECTION
        const long writable = faults::Writable("write", left);
        const ssize_t n = writable < 0 ? -1 : ::write(fd, data, static_cast<std::size_t>(writable));
#else
        const ssize_t n = ::write(fd, data, left);
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (written) *written = count - left;
    return error;
}

bool CutBack(int fd, std::int64_t length) {
#ifdef SEQUORA_FAULT_INJECTION
    if (faults::Inject("ftruncate")) return false;
#endif
    return ::ftruncate(fd, length) == 0 && ::lseek(fd, length, SEEK_SET) == length;
}

}  // namespace sequora::cli::platform
