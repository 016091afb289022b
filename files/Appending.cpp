// The rules of appending, once for every system, over the primitives of
// files/platform/FilePrimitives.h: AppendWhole (one text, one open) and AppendingFile (a run's
// texts in blocks, one open for the run). Both write through WriteBlock below:
// 1. open the name (only a missing name is created, and removed again when nothing of the
//    append stays in it); a FIFO's open waits for its reader, polling, so that a stop ends it;
// 2. for a regular file, take the lock of every append of this program (polling too), then look
//    again at what the name is: an appender that created the file may have removed it after a
//    failure, or the name may have been given to another file meanwhile (a save replaces it):
//    the append goes to what the name is now;
// 3. write the lead (a header into an empty file, or the line end that a torn last line needs)
//    and the texts, every byte checked;
// 4. after a failure, still under the lock, cut the file back to its last whole text of this
//    block, and only when the file ends with exactly this block's bytes (a writer without the
//    lock may have appended after them): never a byte of anyone else.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "files/FileSystem.h"
#include "files/platform/FaultInjection.h"
#include "files/platform/FilePrimitives.h"

namespace sequora {

namespace {

std::atomic<bool (*)()> g_stopRequested{nullptr};

bool Stopping() {
    bool (*check)() = g_stopRequested;
    return check && check();
}

namespace checked {

// Each primitive through the fault injection of a test build, and again after an interrupted
// call unless a stop is requested (then EINTR is the call's failure).
template <typename Call>
int Retrying(Call call) {
    for (;;) {
        const int error = call();
        if (error != EINTR || Stopping()) return error;
    }
}

int Open(const std::string& path, primitive::Creation creation, primitive::Handle& handle) {
    return Retrying([&] {
        SEQUORA_FAULT("open");
        return primitive::OpenForAppend(path, creation, true, handle);
    });
}
int TryLock(primitive::Handle handle) {
    return Retrying([&] {
        SEQUORA_FAULT("flock");
        return primitive::TryLock(handle);
    });
}
int Write(primitive::Handle handle, const char* data, std::size_t count, std::size_t& written) {
    written = 0;
#ifdef SEQUORA_FAULT_INJECTION
    const long writable = faults::Writable("write", count);
    if (writable < 0) return errno;
    count = static_cast<std::size_t>(writable);
    if (count == 0) return 0;
#endif
    return primitive::Write(handle, data, count, written);
}
int CutTo(const std::string& path, primitive::Handle handle, std::int64_t length) {
    return Retrying([&] {
        SEQUORA_FAULT("ftruncate");
        return primitive::CutTo(path, handle, length);
    });
}
int Remove(const std::string& path) {
    return Retrying([&] {
        SEQUORA_FAULT("unlink");
        return primitive::Remove(path);
    });
}
int Close(primitive::Handle handle) { return faults::CheckedClose(handle); }

}  // namespace checked

// The pauses of a wait that polls: 1 ms, then doubling up to 20 ms. A stop request ends it.
class Backoff {
public:
    // False when a stop is requested (the wait ends with EINTR), else true after a pause.
    bool pause() {
        if (Stopping()) return false;
        primitive::Pause(m_pause);
        m_pause = std::min(m_pause * 2, 20);
        return true;
    }

private:
    int m_pause = 1;
};

// Takes the lock, waiting while another appender holds it: 0, EINTR when a stop ended the wait,
// or the failure.
int LockWaiting(primitive::Handle handle) {
    Backoff backoff;
    for (;;) {
        const int error = checked::TryLock(handle);
        if (error != EWOULDBLOCK && error != EAGAIN) return error;
        if (!backoff.pause()) return EINTR;
    }
}

// What a regular file's last byte asks for in front of new lines (see FileSystem.h).
std::string_view LineEndToMend(const std::string& path, primitive::Handle handle,
                               const primitive::Status& status) {
    if (status.size <= 0) return {};
    char last = 0;
    if (primitive::LastByte(path, handle, status, last) != 0 || last == '\n') return {};
    return last == '\r' ? std::string_view("\n") : std::string_view("\r\n");
}

}  // namespace

void SetStopRequestCheck(bool (*stopRequested)()) { g_stopRequested = stopRequested; }

bool StopRequested() { return Stopping(); }

namespace appending {

// One name appended to: its handle while open, and what the policy knows of it.
struct Target {
    std::string path;
    primitive::Handle handle = primitive::kNoHandle;
    bool created = false;  // this program made the file, and nothing of it stays there yet
    bool streamStarted = false;
    int failedClose = 0;  // the errno of a close that failed (reported with the block)

    bool open() const { return handle != primitive::kNoHandle; }
    void close() {
        if (!open()) return;
        failedClose = checked::Close(handle);
        handle = primitive::kNoHandle;
    }
};

// Opens the name: an existing file as it is, a missing one created (EEXIST when another made it
// meanwhile: open that one), and after three such rounds created the plain way (the name keeps
// appearing and vanishing, or is a link to a missing file). A FIFO without a reader is waited
// for.
int OpenTarget(Target& target) {
    target.created = false;
    primitive::Creation creation = primitive::Creation::Existing;
    for (int attempt = 0;; ++attempt) {
        int error = 0;
        Backoff backoff;
        for (;;) {
            error = checked::Open(target.path, creation, target.handle);
            // ENXIO is a FIFO without a reader only when the name is a FIFO (not a device that
            // is absent): only that is waited for.
            primitive::Status named;
            if (error != ENXIO || primitive::StatusOfPath(target.path, named) != 0 ||
                named.kind != primitive::Kind::Fifo)
                break;
            if (!backoff.pause()) return EINTR;
        }
        if (error == 0) {
            target.created = creation == primitive::Creation::New;
            return 0;
        }
        if (attempt == 3) return error;
        if (creation == primitive::Creation::Existing && error == ENOENT)
            creation = attempt == 2 ? primitive::Creation::Either : primitive::Creation::New;
        else if (creation == primitive::Creation::New && error == EEXIST)
            creation = primitive::Creation::Existing;
        else
            return error;
    }
}

// Removes a file that this program created when it is empty again and still has the name.
void RemoveIfOwnAndEmpty(Target& target, const primitive::Status& file) {
    primitive::Status named;
    if (target.created && primitive::StatusOfPath(target.path, named) == 0 &&
        primitive::SameFile(named, file) && named.size == 0) {
        checked::Remove(target.path);
    }
}

// Writes `texts` (whole texts, each ending where `ends` says: offsets into `texts`, ascending)
// at the end of what the target names, by the rules at the top of this file. A regular file is
// closed after the block, so that between blocks it is not held open (Windows lets nobody
// replace or remove a file held open), and a delayed write error of the close takes the block
// back; a stream (a FIFO, a pipe, a device) stays open when `keepStreamOpen` says so, so that
// its reader sees one stream. Returns 0 or the errno of the failure; `whole` gets how many of
// the texts are in the file now.
int WriteBlock(Target& target, std::string_view texts, const std::vector<std::size_t>& ends,
               std::string_view prefixWhenEmpty, bool keepStreamOpen, std::size_t& whole) {
    whole = 0;
    if (texts.empty()) return 0;
    for (int reopen = 0;; ++reopen) {
        if (!target.open())
            if (const int error = OpenTarget(target)) return error;
        primitive::Status status;
        if (const int error = primitive::StatusOf(target.handle, status)) {
            target.close();
            return error;
        }
        const bool regular = status.kind == primitive::Kind::Regular;
        bool locked = false;
        if (regular) {
            const int error = LockWaiting(target.handle);
            if (error != 0 && !primitive::LocksUnsupported(error)) {
                // Nothing was written: a file this call made is empty and goes again.
                RemoveIfOwnAndEmpty(target, status);
                target.close();
                return error;
            }
            locked = error == 0;
            primitive::Status named;
            const bool moved = primitive::StatusOfPath(target.path, named) != 0 ||
                               !primitive::SameFile(named, status);
            if (moved && reopen < 3) {
                if (locked) primitive::Unlock(target.handle);
                target.close();
                continue;
            }
            if (const int failure = primitive::SizeOf(target.handle, status.size)) {  // now
                if (locked) primitive::Unlock(target.handle);
                target.close();
                return failure;
            }
        }
        const std::int64_t oldLength = regular ? status.size : 0;

        std::string_view lead;
        if (regular ? oldLength == 0 : !target.streamStarted) lead = prefixWhenEmpty;
        if (regular && oldLength > 0)
            lead = MendInLineEndOf(LineEndToMend(target.path, target.handle, status), texts);
        std::string joined;
        std::string_view bytes = texts;
        if (!lead.empty()) {
            joined.reserve(lead.size() + texts.size());
            joined.append(lead);
            joined.append(texts);
            bytes = joined;
        }

        // The bytes that stay after a failure: the lead and the whole texts among `written`.
        auto kept = [&](std::size_t written) -> std::size_t {
            if (written < lead.size()) return 0;
            std::size_t keep = 0;
            std::size_t count = 0;
            for (const std::size_t end : ends) {
                if (lead.size() + end > written) break;
                keep = lead.size() + end;
                ++count;
            }
            whole = count;
            return keep;
        };
        // Takes back what this block left of a text, still under the lock, and a file this
        // program created that is empty again.
        auto putBack = [&](std::size_t written) {
            const std::size_t keep = kept(written);
            if (!regular) return;
            primitive::Status now;
            if (primitive::StatusOf(target.handle, now) != 0 || !primitive::SameFile(now, status))
                return;
            if (written != keep && now.size == oldLength + static_cast<std::int64_t>(written) &&
                checked::CutTo(target.path, target.handle,
                               oldLength + static_cast<std::int64_t>(keep)) == 0) {
                now.size = oldLength + static_cast<std::int64_t>(keep);
            }
            if (now.size == 0) RemoveIfOwnAndEmpty(target, now);
        };

        std::size_t written = 0;
        int error = 0;
        while (written < bytes.size()) {
            std::size_t n = 0;
            error =
                checked::Write(target.handle, bytes.data() + written, bytes.size() - written, n);
            written += n;
            if (error == EINTR && (written > 0 || !Stopping())) {
                // A line begun is finished; before the first byte a stop ends the wait.
                error = 0;
                continue;
            }
            if (error == 0 && n == 0) error = EIO;  // no progress and no error: a size limit
            if (error != 0) break;
        }
        if (written > 0) target.streamStarted = true;
        if (error != 0) {
            putBack(written);
            if (locked) primitive::Unlock(target.handle);
            target.close();
            return error;
        }
        whole = ends.size();
        if (keepStreamOpen && !regular) return 0;
        // Given up before the close: Windows releases the locks of a closed handle only some
        // time later, and the next block (or the next appender) would wait for that.
        if (locked) primitive::Unlock(target.handle);
        target.close();
        if (const int failure = target.failedClose) {
            // A delayed write error (a network file system, say): the block may be incomplete.
            // Take the lock again on the file by its name and take the block back.
            if (regular) {
                Target again;
                again.path = target.path;
                again.created = target.created;
                if (checked::Open(again.path, primitive::Creation::Existing, again.handle) == 0) {
                    const int lock = LockWaiting(again.handle);
                    primitive::Status now;
                    if ((lock == 0 || primitive::LocksUnsupported(lock)) &&
                        primitive::StatusOf(again.handle, now) == 0 &&
                        primitive::SameFile(now, status) &&
                        now.size == oldLength + static_cast<std::int64_t>(bytes.size()) &&
                        checked::CutTo(again.path, again.handle, oldLength) == 0 &&
                        oldLength == 0) {
                        RemoveIfOwnAndEmpty(again, now);
                    }
                    again.close();
                }
            }
            whole = 0;
            return failure;
        }
        return 0;
    }
}

}  // namespace appending

std::optional<FileError> AppendWhole(const std::string& path, std::string_view bytes,
                                     std::string_view prefixWhenEmpty, bool streamStarted) {
    appending::Target target;
    target.path = path;
    target.streamStarted = streamStarted;
    std::size_t whole = 0;
    const int error =
        appending::WriteBlock(target, bytes, {bytes.size()}, prefixWhenEmpty, false, whole);
    target.close();
    if (error != 0) return MakeFileError(error);
    return std::nullopt;
}

struct AppendingFile::State {
    appending::Target target;
    std::string prefix;
    std::string block;
    std::vector<std::size_t> ends;
};

AppendingFile::AppendingFile(const std::string& path, std::string prefixWhenEmpty,
                             std::size_t blockSize)
    : m_state(std::make_unique<State>()), m_blockSize(blockSize) {
    m_state->target.path = path;
    m_state->prefix = std::move(prefixWhenEmpty);
}

AppendingFile::~AppendingFile() { m_state->target.close(); }

std::optional<FileError> AppendingFile::openIfFifo() {
    primitive::Status named;
    if (m_error || m_state->target.open() ||
        primitive::StatusOfPath(m_state->target.path, named) != 0 ||
        named.kind != primitive::Kind::Fifo)
        return m_error;
    if (const int error = appending::OpenTarget(m_state->target)) m_error = MakeFileError(error);
    return m_error;
}

std::optional<FileError> AppendingFile::add(std::string_view text) {
    if (m_error) return m_error;
    m_state->block.append(text);
    m_state->ends.push_back(m_state->block.size());
    if (m_state->block.size() >= m_blockSize) return flush();
    return std::nullopt;
}

std::optional<FileError> AppendingFile::flush() {
    if (m_error || m_state->block.empty()) return m_error;
    std::size_t whole = 0;
    const int error = appending::WriteBlock(m_state->target, m_state->block, m_state->ends,
                                            m_state->prefix, true, whole);
    m_written += static_cast<long>(whole);
    m_state->block.clear();
    m_state->ends.clear();
    if (error != 0) m_error = MakeFileError(error);
    return m_error;
}

std::optional<FileError> AppendingFile::finish() {
    flush();
    if (m_state->target.open()) {
        m_state->target.close();
        if (!m_error && m_state->target.failedClose != 0)
            m_error = MakeFileError(m_state->target.failedClose);
    }
    return m_error;
}

}  // namespace sequora
