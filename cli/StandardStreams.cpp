#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "cli/Scorer.h"

namespace sequora::cli {

namespace {

volatile std::sig_atomic_t g_interrupt = 0;

extern "C" void NoteInterrupt(int signal) { g_interrupt = signal; }

// Blocks of about this size are written when the output is no terminal: large enough that the
// system calls cost nothing next to the scoring, small enough that a reader sees lines soon.
constexpr std::size_t kBlock = 64 * 1024;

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
    // Writes and reads carry on after the handler; the second signal takes the default action.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void PrepareProcess() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Read-only on purpose: a write to the stand-in of a closed output fails with EBADF.
        const int standIn = ::open("/dev/null", O_RDONLY);
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
    Ignore(SIGPIPE);
    Ignore(SIGXFSZ);
    CatchOnce(SIGINT);
    CatchOnce(SIGTERM);
}

int InterruptSignal() { return g_interrupt; }

void ClearInterrupt() { g_interrupt = 0; }

OutputDescriptor::OutputDescriptor(int fd) : m_fd(fd), m_terminal(::isatty(fd) == 1) {}

OutputDescriptor::~OutputDescriptor() { finish(); }

bool OutputDescriptor::finish() { return writeOut(m_buffer.size()); }

std::streamsize OutputDescriptor::xsputn(const char* data, std::streamsize count) {
    if (m_error) return 0;
    m_buffer.append(data, static_cast<std::size_t>(count));
    return writeLines() ? count : 0;
}

OutputDescriptor::int_type OutputDescriptor::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? 0 : c;
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

int OutputDescriptor::sync() { return finish() ? 0 : -1; }

bool OutputDescriptor::writeLines() {
    if (!m_terminal && m_buffer.size() < kBlock) return true;
    const std::size_t end = m_buffer.rfind('\n');
    if (end != std::string::npos) return writeOut(end + 1);
    // One line longer than many blocks: write it in pieces rather than hold it all.
    return m_buffer.size() < 16 * kBlock || writeOut(m_buffer.size());
}

bool OutputDescriptor::writeOut(std::size_t count) {
    if (m_error) return false;
    if (count == 0) return true;
    // When the output is a regular file written at its end, a failed block is cut off again so
    // that the file ends with a whole line.
    off_t restore = -1;
    struct stat info {};
    if (::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const int flags = ::fcntl(m_fd, F_GETFL);
        const off_t position =
            flags != -1 && (flags & O_APPEND) ? info.st_size : ::lseek(m_fd, 0, SEEK_CUR);
        if (position >= 0 && position >= info.st_size) restore = position;
        // Appending to a file whose last line was torn (an earlier run killed in the middle of
        // a write): end that line first, in the same write, as an append to --output does.
        if (position == info.st_size) {
            const std::string_view mend = LineEndBeforeAppend(m_fd);
            m_buffer.insert(0, mend);
            count += mend.size();
        }
    }
    const char* data = m_buffer.data();
    std::size_t left = count;
    int failure = 0;
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (failure != 0) {
        m_error = MakeFileError(failure);
        if (restore >= 0 && ::ftruncate(m_fd, restore) == 0) ::lseek(m_fd, restore, SEEK_SET);
        m_buffer.clear();
        return false;
    }
    m_buffer.erase(0, count);
    return true;
}

int RunScorerProcess(const std::vector<std::string>& args) {
    PrepareProcess();
    OutputDescriptor standardOutput(STDOUT_FILENO);
    std::ostream out(&standardOutput);
    int status = RunScorer(args, out, std::cerr);
    if (standardOutput.finish()) return status;
    const FileError& error = *standardOutput.error();
    if (error.number == EPIPE) return 128 + SIGPIPE;
    std::cerr << "sequora-score: standard output: " << error.description << "\n";
    return status == 0 ? 1 : status;
}

}  // namespace sequora::cli
