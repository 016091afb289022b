#include "cli/StandardStreams.h"

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "cli/Scorer.h"
#include "cli/platform/Process.h"

namespace sequora::cli {

namespace {

// Blocks of about this size are written when the output is no terminal: large enough that the
// system calls cost nothing next to the scoring, small enough that a reader sees lines soon.
constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

void PrepareProcess() {
    platform::PrepareStandardStreams();
    platform::InstallInterruptHandling();
    // The file layer's waits (a lock, a FIFO without a reader) end on the first stop request.
    SetStopRequestCheck([] { return platform::InterruptSignal() != 0; });
}

int InterruptSignal() { return platform::InterruptSignal(); }

void ClearInterrupt() { platform::ClearInterrupt(); }

OutputDescriptor::OutputDescriptor(int fd) : m_fd(fd), m_terminal(platform::IsTerminal(fd)) {}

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
    // A regular file is written under the lock of every append of this program (`>> FILE` beside
    // other runs appending to FILE), from the look at its end to any cut-back.
    const AppendLock lock(m_fd);
    if (lock.stopped()) {
        // An interrupt ended the wait for another appender: nothing of this block is written.
        m_error = MakeFileError(EINTR);
        m_buffer.clear();
        m_ends.clear();
        return false;
    }
    // When the output is a regular file written at its end, a failed block is cut off again so
    // that the file ends with a whole line.
    std::int64_t restore = -1;
    const platform::WritePosition next = platform::PositionOfNextWrite(m_fd);
    if (next.length >= 0) {
        if (next.position >= 0 && next.position >= next.length) restore = next.position;
        // Appending to a file whose last line was torn (an earlier run killed in the middle of
        // a write): end that line first, in the same write, as an append to --output does.
        if (next.position == next.length) {
            const std::string_view mend = MendInLineEndOf(LineEndBeforeAppend(m_fd),
                                                          std::string_view(m_buffer.data(), count));
            m_buffer.insert(0, mend);
            count += mend.size();
            for (std::size_t& end : m_ends) end += mend.size();
        }
    }
    std::size_t written = 0;
    const int failure = platform::WriteAll(m_fd, m_buffer.data(), count, &written);
    if (failure != 0) {
        m_error = MakeFileError(failure);
        // Only this block's own bytes are taken back: the file must end with exactly them.
        if (restore >= 0 && written > 0 &&
            platform::PositionOfNextWrite(m_fd).length ==
                restore + static_cast<std::int64_t>(written)) {
            platform::CutBack(m_fd, restore);
        }
        m_buffer.clear();
        m_ends.clear();
        return false;
    }
    m_buffer.erase(0, count);
    const auto done = std::upper_bound(m_ends.begin(), m_ends.end(), count);
    m_texts += static_cast<long>(done - m_ends.begin());
    m_ends.erase(m_ends.begin(), done);
    for (std::size_t& end : m_ends) end -= count;
    return true;
}

int RunScorerProcess(const std::vector<std::string>& args) {
    PrepareProcess();
    OutputDescriptor standardOutput(1);
    std::ostream out(&standardOutput);
    int status = RunScorer(args, out, std::cerr);
    if (standardOutput.finish()) return status;
    const FileError& error = *standardOutput.error();
    if (error.number == EPIPE) return 128 + platform::kClosedPipe;
    // An interrupt ended a wait to write: the scorer has said so.
    if (error.number == EINTR && InterruptSignal() != 0) return status;
    std::cerr << "sequora-score: standard output: " << error.description << "\n";
    return status == 0 ? 1 : status;
}

}  // namespace sequora::cli
