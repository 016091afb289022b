#pragma once
// The few operating-system file operations the data files need, with the failure kept as the
// system reports it (its number and its description). Everything here is synchronous and closes
// every file it opened before it returns, on success and on failure.
//
// This header is the engine's one seam to the operating system's files. The rules written here
// (when to lock and wait, what to take back, how to replace or write in place, what to clean)
// are written once, in files/Appending.cpp and files/Saving.cpp, over a small set of primitives
// (files/platform/FilePrimitives.h) that each system implements under files/platform/, and CMake
// builds the one of the target system: FileSystemPosix.cpp (Linux, macOS, the BSDs:
// open/pwrite/fsync/flock/rename) and FileSystemWindows.cpp (CreateFileW/LockFileEx/
// FlushFileBuffers/ReplaceFileW). The same tests, the fault injection among them, run against
// either. Paths are UTF-8 everywhere; the Windows form converts them to wide
// paths. Failures are reported with errno numbers on every system (a Windows error is given the
// errno of the same meaning), so that callers compare them alike and show the same numbers.
// Bytes are written and read as they are: no system converts line ends.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sequora {

// A failure as the system reports it: errno and strerror(errno).
struct FileError {
    int number = 0;
    std::string description;
    // The file could not be opened at all (the readers say so, for the doors' "Cannot open"),
    // rather than failing later, while it was read or written.
    bool opening = false;

    bool operator==(const FileError&) const = default;
};

// FileError for an errno value, with the system's description.
FileError MakeFileError(int number);
// The same for a failure to open the file.
inline FileError MakeOpenError(int number) {
    FileError error = MakeFileError(number);
    error.opening = true;
    return error;
}

struct FileBytes {
    std::string bytes;
    std::optional<FileError> error;  // set when the file could not be opened or read
};

// Reads a whole file. A file longer than `maxBytes` is not read to its end: the result is
// EFBIG with its system description, and no bytes. Works on anything open() and read() accept
// (a directory fails with EISDIR when read).
FileBytes ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Reads a file of any length piece by piece: `consume` is called with each piece read, in order
// (pieces end anywhere, not at line ends). Returns the failure of the open or of a read; pieces
// consumed before a failed read stay consumed.
std::optional<FileError> ReadFileInPieces(const std::string& path,
                                          const std::function<void(std::string_view)>& consume);

// Replaces `path` with exactly `bytes`; a failure leaves the file's old content whole.
// - A regular file (or a new name) is written through a temporary file in the same folder, which
//   gets the old file's owner, group, permissions and extended attributes (ACLs among them),
//   and no others (not the ACL a new file inherits from its folder's default ACL); every byte
//   is checked as written, the file is flushed to disk and renamed over the target. On any
//   failure the temporary file is removed and the target is untouched. The temporary file
//   has no name until it is complete where the system has unnamed files (Linux: O_TMPFILE, then
//   linkat), so a save killed on the way leaves nothing; elsewhere it is named
//   ".NAME.sequora-PID-N", and a later save of the same file removes such files of processes
//   that have ended.
// - An existing file that cannot be opened for writing is refused with that error, although the
//   folder might allow a rename over it: a write-protected file stays write-protected.
// - Where the rename would give something other than a plain overwrite, the file is overwritten
//   in place: the folder may not be written but the file may; the file has more than one hard
//   link (every name must see the new bytes); the file belongs to another user, or to an owner
//   or group the new file cannot be given (the rename would change them; this holds for root too
//   where it cannot give any owner, as in a user namespace); an extended attribute cannot be
//   carried over. The new length is reserved first (fallocate, posix_fallocate; where the file
//   system cannot reserve, the bytes beyond the old end are written first), so a full disk
//   refuses the save (ENOSPC) before an old byte changes; a failure after that (an I/O error)
//   puts the old bytes back and is reported. Only a crash during that write can leave the file
//   mixed, and a file that may be written but not read cannot be put back.
// - A symbolic link is followed: the file it points at is replaced, the link stays. A link to
//   a missing file creates that file through the link, as a plain overwrite would.
// - Anything else that exists (a device such as /dev/null, a FIFO) is written in place, since a
//   rename would replace the device node itself.
std::optional<FileError> WriteFileAtomically(const std::string& path, std::string_view bytes);

// Appends `bytes` to `path` (created when missing) whole or not at all: one write call, every
// byte checked, and after a failure a regular file is cut back to the length it had before; a
// file that this call created is removed again.
// The look at the file's last byte, the write and any cut-back hold an AppendLock on the file,
// so that appenders side by side (several runs of this program, a multi-random run beside a
// scorer) never see each other's lines half written: each gets the file's end whole, and a
// cut-back only ever removes this call's own bytes (never lines another process appended).
// `prefixWhenEmpty` is written in front of `bytes`, in the same write, when the file is new or
// empty at the moment of appending (a CSV header, say). A stream that is no regular file (a FIFO,
// a pipe, a terminal) has no earlier content to look at: it gets the prefix unless
// `streamStarted` says that the caller has already written to it. A regular file whose last byte
// ends no line (a line torn by a crash or a killed process) first gets the line end of the new
// bytes (CR LF for results lines and CSV, LF for JSON Lines and text; LF after a lone CR), in the
// same write, so the new bytes start on a line of their own; the torn line stays as it is.
std::optional<FileError> AppendWhole(const std::string& path, std::string_view bytes,
                                     std::string_view prefixWhenEmpty = {},
                                     bool streamStarted = false);

// A run's many texts appended to one file (the scorer's --output), by the rules of AppendWhole,
// in blocks: the texts are kept until about `blockSize` bytes are waiting (or flush or finish is
// called), and each block is then appended in one write under one lock: opened, locked and
// closed once a block, not once a line. Each block goes to what the name is then (a save may
// have replaced the file, an appender may have removed it); between blocks a regular file is
// not held open (on Windows a file held open cannot be replaced or removed). A stream (a FIFO, a
// pipe, a device) is opened once and held for the whole run, so that its reader sees one stream. A
// text is in the file whole or not at all: after a failed write, the block's texts that reached the
// file whole stay, and the rest of the block is taken back (only where the file ends with exactly
// this block's bytes). A file that a run created stays only once a text of it is in it.
// `prefixWhenEmpty` goes in front of a block that is appended to an empty file, and in front of the
// first block into a stream. After the first failure nothing more is written, and every call gives
// that failure.
class AppendingFile {
public:
    explicit AppendingFile(const std::string& path, std::string prefixWhenEmpty = {},
                           std::size_t blockSize = 64 * 1024);
    ~AppendingFile();  // closes the file; what is not flushed is not written
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;

    // Opens the file now when it is a FIFO, waiting for its reader (a stop request ends the wait
    // with EINTR), so that the reader sees the whole run as one stream; nothing for any other
    // file, which is opened with its first block.
    std::optional<FileError> openIfFifo();
    // Keeps one whole text (one set's lines), and appends the block when it is full.
    std::optional<FileError> add(std::string_view text);
    // Appends every text kept.
    std::optional<FileError> flush();
    // flush, then closes the file: a close that reports a delayed write error fails.
    std::optional<FileError> finish();
    // The texts that are in the file.
    long written() const { return m_written; }
    const std::optional<FileError>& error() const { return m_error; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::size_t m_blockSize;
    long m_written = 0;
    std::optional<FileError> m_error;
};

// Waits that could last for ever (another appender's lock, the open of a FIFO that has no
// reader, a write into a pipe that nobody reads) end as soon as `stopRequested` returns true:
// the call then fails with EINTR ("Interrupted system call") and has written nothing (a write
// already begun is finished). The program sets it once (the scorer: its stop on SIGINT,
// SIGTERM, SIGHUP, Ctrl+C); without it a wait lasts until it ends. It is asked at each step of
// a wait, every 1 to 20 ms, so it must be cheap and safe to call from any thread.
void SetStopRequestCheck(bool (*stopRequested)());
// Whether the check set above says stop.
bool StopRequested();

// The advisory lock that every append of this program holds on a regular file for that one
// append, from the look at its last byte to the end of any cut-back; taken on construction
// (waiting while another appender holds it) and given up on destruction. On POSIX systems it is
// an flock on a description of the file of this process's own (through /proc/self/fd on Linux,
// so that a description shared with other processes, as a shell's `>>` shares it, does not hold
// the lock for all of them); on Windows a LockFileEx on a byte far beyond any data, so that
// readers are not kept out. Nothing is locked for what is no regular file, or where the file
// system has no locks (held() then says so, and the append goes on as before). A stop request
// (SetStopRequestCheck) ends the wait: nothing is held and stopped() says so.
class AppendLock {
public:
    explicit AppendLock(int fd);
    ~AppendLock();
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;
    bool held() const { return m_locked != -1; }
    bool stopped() const { return m_stopped; }

private:
    std::intptr_t m_handle = -1;  // a description or handle of its own that holds the lock
    std::intptr_t m_locked = -1;  // the one locked
    bool m_stopped = false;
};

// What bytes written at the end of the regular file open on `fd` need in front of them to start
// on a line of their own, by the rule of AppendWhole: CR LF after a torn last line, LF after a
// lone CR, nothing when the file is empty or ends with LF, or is no regular file, or cannot be
// read. For a descriptor opened for writing only (a shell's `>>`), the file is read through a
// reader of its own: /proc/self/fd on Linux, the handle's path on Windows. `fd` is a C runtime
// descriptor on every system (0, 1, 2 are the standard streams).
std::string_view LineEndBeforeAppend(int fd);

// The mend that the look at a file's end found (CR LF for a torn line, LF after a lone CR, or
// nothing), in the line end of the bytes about to be appended: a torn line before lines ended
// by LF alone is ended by LF, so that a file of JSON Lines stays one. Bytes without a line end
// keep CR LF, the results file's.
inline std::string_view MendInLineEndOf(std::string_view found, std::string_view bytes) {
    if (found != "\r\n") return found;
    const std::size_t lf = bytes.find('\n');
    return lf != std::string_view::npos && (lf == 0 || bytes[lf - 1] != '\r') ? "\n" : found;
}

}  // namespace sequora
