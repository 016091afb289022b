#pragma once
// The scorer as a process: its standard output checked like a results file, and the signals that
// would otherwise end it in the middle of a line.
//
// - Standard output goes through OutputDescriptor: whole lines are written (a terminal gets each
//   line at once, anything else in blocks of whole lines), every byte is checked, and the first
//   failure is kept so that the scorer stops and reports it. A regular file is cut back to the
//   length it had before a failed block, so it holds whole lines only; a block written at the
//   end of a file whose last line is torn (`>>` after a killed run) first ends that line, as an
//   append to --output does.
// - SIGPIPE and SIGXFSZ are ignored: a closed pipe or a file size limit makes the write fail
//   (EPIPE, EFBIG) instead of killing the process mid-line.
// - SIGINT and SIGTERM only raise a flag, which the scorer reads between sets: the set being
//   scored is finished and written, then the scorer stops. A second such signal ends the process
//   at once (the default action is restored by the first). On Windows Ctrl+C and a closed console
//   do the same (see cli/platform/Process.h, which holds everything system-specific here).

#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "files/FileSystem.h"

namespace sequora::cli {

// Installs the signal handling above. Also opens /dev/null on a closed descriptor 0, 1 or 2, so
// that a file the scorer opens never takes the number of a standard stream: a closed standard
// output then fails every write with EBADF, as it would have without the stand-in.
void PrepareProcess();

// 0 until SIGINT or SIGTERM arrives, then that signal's number.
int InterruptSignal();

// For tests: forget an interrupt.
void ClearInterrupt();

// A buffered stream onto a descriptor that it does not own.
class OutputDescriptor final : public std::streambuf {
public:
    explicit OutputDescriptor(int fd);
    ~OutputDescriptor() override;
    OutputDescriptor(const OutputDescriptor&) = delete;
    OutputDescriptor& operator=(const OutputDescriptor&) = delete;

    // Writes everything buffered; false when this or an earlier write failed.
    bool finish();
    // Marks the end of one text (a set's lines) in what was put so far: texts() counts those
    // that have been written whole.
    void endText() {
        // A text whose last byte has gone out already (the block it completed was written as
        // it was put) is written whole now.
        if (m_buffer.empty()) {
            if (!m_error) ++m_texts;
        } else {
            m_ends.push_back(m_buffer.size());
        }
    }
    long texts() const { return m_texts; }
    // The first failed write; after it nothing more is written.
    const std::optional<FileError>& error() const { return m_error; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Writes the first `count` buffered bytes and drops them from the buffer.
    bool writeOut(std::size_t count);
    // Writes every complete line once the buffer is large enough (or at once at a terminal).
    bool writeLines();

    int m_fd;
    bool m_terminal;
    std::string m_buffer;
    std::vector<std::size_t> m_ends;  // of the texts in m_buffer, ascending
    long m_texts = 0;
    std::optional<FileError> m_error;
};

// What main runs: PrepareProcess, the scorer on standard output and standard error, and the
// check of standard output at the end. A failed write gives "sequora-score: standard output: "
// and the system's description on standard error and status 1 (or the scorer's status when it
// is worse); a pipe closed by its reader ends the scorer quietly with status 141, as a shell
// reports a tool ended by SIGPIPE.
int RunScorerProcess(const std::vector<std::string>& args);

}  // namespace sequora::cli
