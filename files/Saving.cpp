// The parts of a save (WriteFileAtomically) that are the same rule on every system, over the
// primitives of files/platform/FilePrimitives.h; each system's save calls them where it has
// decided what the name is:
// - WriteInPlace: a regular file that a rename cannot replace is overwritten so that a failure
//   leaves its old content whole (the new length reserved, or the bytes beyond the old end
//   written first; the old bytes put back after a later failure); anything else (a device, a
//   FIFO) is written as a stream.
// - RemoveLeftovers: the temporary files that saves of the same file left behind in processes
//   that have ended are removed, never one that a living save holds.

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/FileSystem.h"
#include "files/platform/FaultInjection.h"
#include "files/platform/FilePrimitives.h"

namespace sequora::saving {

void RemoveLeftovers(const std::string& folder, const std::string& stem);

namespace {

// Each primitive that changes a file through the fault injection of a test build, and again
// after an interrupted call.
template <typename Call>
int Retrying(Call call) {
    for (;;) {
        const int error = call();
        if (error != EINTR) return error;
    }
}

int OpenForOverwrite(const std::string& path, bool create, primitive::Handle& handle,
                     bool& readable) {
    return Retrying([&] {
        SEQUORA_FAULT("open");
        return primitive::OpenForOverwrite(path, create, handle, readable);
    });
}
int OpenForStream(const std::string& path, primitive::Handle& handle) {
    return Retrying([&] {
        SEQUORA_FAULT("open");
        return primitive::OpenForStream(path, handle);
    });
}
int Reserve(primitive::Handle handle, std::int64_t at, std::int64_t length) {
    return Retrying([&] {
        SEQUORA_FAULT("fallocate");
        return primitive::Reserve(handle, at, length);
    });
}
int Truncate(primitive::Handle handle, std::int64_t length) {
    return Retrying([&] {
        SEQUORA_FAULT("ftruncate");
        return primitive::Truncate(handle, length);
    });
}
int Flush(primitive::Handle handle) {
    return Retrying([&] {
        SEQUORA_FAULT("fsync");
        return primitive::Flush(handle);
    });
}
int Close(primitive::Handle handle) { return faults::CheckedClose(handle); }

// Writes every byte at `at` (at < 0: at the handle's position, for a stream); 0 or the errno of
// the failure. A write that makes no progress without an error (a size limit) is an I/O error.
int WriteAll(primitive::Handle handle, std::string_view bytes, std::int64_t at) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t count = bytes.size() - done;
#ifdef SEQUORA_FAULT_INJECTION
        const long writable = faults::Writable(at < 0 ? "write" : "pwrite", count);
        if (writable < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        count = static_cast<std::size_t>(writable);
#endif
        std::size_t n = 0;
        const int error = at < 0 ? primitive::Write(handle, bytes.data() + done, count, n)
                                 : primitive::WriteAt(handle, bytes.data() + done, count,
                                                      at + static_cast<std::int64_t>(done), n);
        done += n;
        if (error == EINTR) continue;
        if (error != 0) return error;
        if (n == 0) return EIO;
    }
    return 0;
}

// The file open on `handle` overwritten with `bytes`, its old content whole after any failure
// that comes before the last flush (see the top of this file).
std::optional<FileError> OverwriteRegular(primitive::Handle handle, bool readable,
                                          std::string_view bytes) {
    std::int64_t oldLength = 0;
    if (const int error = primitive::SizeOf(handle, oldLength)) return MakeFileError(error);
    const std::int64_t newLength = static_cast<std::int64_t>(bytes.size());

    // The old content, to put back; none for a file that cannot be read.
    std::string old(static_cast<std::size_t>(oldLength), '\0');
    bool canPutBack = readable;
    for (std::size_t got = 0; canPutBack && got < old.size();) {
        std::size_t n = 0;
        const int error = primitive::ReadAt(handle, old.data() + got, old.size() - got,
                                            static_cast<std::int64_t>(got), n);
        if (error == EINTR) continue;
        if (error != 0 || n == 0) canPutBack = false;
        got += n;
    }
    auto putBack = [&](int error) -> std::optional<FileError> {
        if (canPutBack && WriteAll(handle, old, 0) == 0 && Truncate(handle, oldLength) == 0)
            Flush(handle);
        return MakeFileError(error);
    };

    std::string_view head = bytes;
    if (newLength > oldLength) {
        const int reserved = Reserve(handle, oldLength, newLength - oldLength);
        if (reserved == EOPNOTSUPP || reserved == ENOSYS || reserved == EINVAL) {
            // No reservation on this file system: the bytes beyond the old end first.
            const std::string_view tail = bytes.substr(static_cast<std::size_t>(oldLength));
            if (const int error = WriteAll(handle, tail, oldLength)) {
                Truncate(handle, oldLength);
                return MakeFileError(error);
            }
            head = bytes.substr(0, static_cast<std::size_t>(oldLength));
        } else if (reserved != 0) {
            // A reservation that lengthened the file before it failed is cut back.
            std::int64_t now = oldLength;
            if (primitive::SizeOf(handle, now) == 0 && now != oldLength)
                Truncate(handle, oldLength);
            return MakeFileError(reserved);
        }
    }
    if (const int error = WriteAll(handle, head, 0)) return putBack(error);
    if (newLength < oldLength)
        if (const int error = Truncate(handle, newLength)) return putBack(error);
    if (const int error = Flush(handle)) return putBack(error);
    return std::nullopt;
}

}  // namespace

std::optional<FileError> WriteInPlace(const std::string& path, std::string_view bytes,
                                      bool create) {
    primitive::Status status;
    const int looked = primitive::StatusOfPath(path, status);
    const bool regular = looked == 0 ? status.kind == primitive::Kind::Regular : create;
    primitive::Handle handle = primitive::kNoHandle;
    if (regular) {
        bool readable = false;
        if (const int error = OpenForOverwrite(path, create, handle, readable))
            return MakeFileError(error);
        std::optional<FileError> failure = OverwriteRegular(handle, readable, bytes);
        // The new bytes are on disk (flushed): a failing close changes nothing about them, and
        // reporting it would say the save failed where it did not.
        Close(handle);
        return failure;
    }
    if (const int error = OpenForStream(path, handle)) return MakeFileError(error);
    const int error = WriteAll(handle, bytes, -1);
    const int closed = Close(handle);
    if (error != 0) return MakeFileError(error);
    if (closed != 0) return MakeFileError(closed);
    return std::nullopt;
}

// What a save finds and does, on every system:
// 1. a folder is refused; a device or FIFO, a link to a missing file, a file with several hard
//    links or of another user is written in place (WriteInPlace);
// 2. the leftovers of ended saves of the same file are removed;
// 3. a temporary file is made beside the target (a folder that may not be written, holding a
//    file that may: in place), given the old file's owner, mode, attributes (where it cannot
//    be: in place), written, flushed and published over the target; any failure discards it,
//    and the target keeps its old content.
std::optional<FileError> WriteFileAtomically(const std::string& path, std::string_view bytes) {
    primitive::SaveTarget target;
    if (const int error = primitive::InspectForSave(path, target)) return MakeFileError(error);
    struct ProbeCloser {
        primitive::Handle& handle;
        void close() {
            if (handle != primitive::kNoHandle) Close(handle);
            handle = primitive::kNoHandle;
        }
        ~ProbeCloser() { close(); }
    } probe{target.probe};
    using Found = primitive::SaveTarget::Found;
    switch (target.found) {
        case Found::Folder:
            return MakeFileError(EISDIR);
        case Found::Other:
            probe.close();
            return WriteInPlace(target.path, bytes);
        case Found::LinkToMissing:
            return WriteInPlace(path, bytes, true);
        case Found::Missing:
        case Found::Regular:
            break;
    }
    const bool exists = target.found == Found::Regular;
    if (target.inPlace) {
        probe.close();
        return WriteInPlace(target.path, bytes);
    }

    std::string folder, stem;
    primitive::TemporaryPlace(target.path, folder, stem);
    RemoveLeftovers(folder, stem);
    primitive::Temporary temporary;
    if (const int error = primitive::CreateTemporary(target.path, temporary)) {
        probe.close();
        // A folder that may not be written, holding a file that may: overwrite the file.
        if (exists && (error == EACCES || error == EPERM)) return WriteInPlace(target.path, bytes);
        return MakeFileError(error);
    }
    auto fail = [&](int error) -> std::optional<FileError> {
        primitive::Discard(temporary);
        return MakeFileError(error);
    };
    if (exists) {
        const int copied = primitive::CopyMetadata(target.probe, temporary);
        probe.close();
        if (copied == primitive::kOverwriteInstead) {
            primitive::Discard(temporary);
            return WriteInPlace(target.path, bytes);
        }
        if (copied != 0) return fail(copied);
    }
    if (const int error = WriteAll(temporary.handle, bytes, -1)) return fail(error);
    if (const int error = Flush(temporary.handle)) return fail(error);
    if (const int error = primitive::Publish(temporary, target.path, exists)) return fail(error);
    primitive::SyncFolder(target.path);
    return std::nullopt;
}

void RemoveLeftovers(const std::string& folder, const std::string& stem) {
    std::vector<std::string> names;
    if (primitive::ListNames(folder, stem, names) != 0) return;
    for (const std::string& name : names) {
        // PID-N, or PID-uN for an unnamed file given a name for its rename.
        const std::string rest = name.substr(stem.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos) continue;
        std::string number = rest.substr(dash + 1);
        if (!number.empty() && number[0] == 'u') number.erase(0, 1);
        if (number.empty() ||
            rest.substr(0, dash).find_first_not_of("0123456789") != std::string::npos ||
            number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        if (pid <= 0 || !primitive::ProcessEnded(pid)) continue;
        const bool separated =
            folder.empty() || folder.back() == '/' || folder.back() == '\\' || folder.back() == ':';
        const std::string path = separated ? folder + name : folder + "/" + name;
#ifdef SEQUORA_FAULT_INJECTION
        if (faults::Inject("unlink")) continue;
#endif
        primitive::RemoveUnused(path);
    }
}

}  // namespace sequora::saving

namespace sequora {

std::optional<FileError> WriteFileAtomically(const std::string& path, std::string_view bytes) {
    return saving::WriteFileAtomically(path, bytes);
}

}  // namespace sequora
