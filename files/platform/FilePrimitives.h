#pragma once
// The system calls under the file policy of this folder (files/Appending.cpp): each system
// implements these few primitives (FileSystemPosix.cpp, FileSystemWindows.cpp), and the rules of
// appending whole texts, taking back only one's own bytes, waiting for a lock and looking again
// at what a name means after the wait are written once, over them, for every system.
//
// Every primitive returns 0 or the errno of its failure (a Windows error is given the errno of
// the same meaning), and does one thing: no primitive retries, waits or cleans up on its own,
// so that the policy decides, and a test can make each one fail in turn. Paths are UTF-8.
// Handles are the system's (a descriptor, a HANDLE), closed only by Close.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileSystem.h"

namespace sequora::primitive {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// What a name or a handle is, for the policy's choices.
enum class Kind {
    Regular,  // a file on a disk: it has a length, it can be locked, cut and removed
    Fifo,     // a named pipe: the open waits for a reader
    Other,    // a device, a pipe, a terminal or console: written as a stream
};

struct Status {
    Kind kind = Kind::Other;
    std::int64_t size = 0;
    std::uint64_t volume = 0;  // the file's identity: its device (volume) and its number on it
    std::uint64_t number = 0;
};

inline bool SameFile(const Status& a, const Status& b) {
    return a.volume == b.volume && a.number == b.number;
}

enum class Creation {
    Existing,  // only a file that is there
    New,       // only a file that is not there yet (EEXIST otherwise)
    Either,    // the file that is there, or a new one
};

// Opens `path` for appending: every write goes to the file's end, whatever another appender
// wrote meanwhile. A FIFO with `noWait` opens at once or fails with ENXIO while it has no reader
// (the policy polls, so that a stop request ends the wait); the handle writes blocking.
// A read-only file (Windows' attribute, which an emulation running as root may let through) is
// refused with EACCES.
int OpenForAppend(const std::string& path, Creation creation, bool noWait, Handle& handle);

// What the open handle is, and its length now.
int StatusOf(Handle handle, Status& status);

// The length of the regular file open on `handle` now: cheaper than StatusOf where the kind and
// the identity are known already.
int SizeOf(Handle handle, std::int64_t& size);

// What `path` names now (following links); ENOENT when nothing.
int StatusOfPath(const std::string& path, Status& status);

// Takes the exclusive lock that every append of this program holds, without waiting: 0, or
// EWOULDBLOCK while another holds it, or the failure (see LocksUnsupported).
int TryLock(Handle handle);
int Unlock(Handle handle);

// The failures of a lock that say the file system has no locks (an NFS mount without its lock
// service, say): an append then goes on without one rather than fail.
bool LocksUnsupported(int error);

// One write call at the end of the file: `written` gets the bytes that reached it (perhaps fewer
// than `count`); EINTR when a signal came before any byte was written.
int Write(Handle handle, const char* data, std::size_t count, std::size_t& written);

// The last byte of the regular file open on `handle` as `status` found it: through the handle
// where it may read, else through `path` (the append handle may be write-only) after checking
// that the name is still that file; ENOENT when it is not, or cannot be read.
int LastByte(const std::string& path, Handle handle, const Status& status, char& last);

// Cuts the regular file open on `handle` (named `path`) to `length`.
int CutTo(const std::string& path, Handle handle, std::int64_t length);

// Removes the name `path`.
int Remove(const std::string& path);

// Closes the handle; the failure of a close that reports a delayed write error. The handle is
// gone either way.
int Close(Handle handle);

// Sleeps a few milliseconds, the step of a wait that polls.
void Pause(int milliseconds);

// For an overwrite in place: opens the regular file `path` (created where `create` says) for
// reading and writing, or for writing only where reading is refused (`readable` says which).
int OpenForOverwrite(const std::string& path, bool create, Handle& handle, bool& readable);
// Opens what is no regular file (a device, a FIFO) for writing, emptied where that means
// anything.
int OpenForStream(const std::string& path, Handle& handle);
// One read or write call at an offset; `done` gets the bytes read or written.
int ReadAt(Handle handle, char* data, std::size_t count, std::int64_t at, std::size_t& done);
int WriteAt(Handle handle, const char* data, std::size_t count, std::int64_t at, std::size_t& done);
// Reserves disk space for `length` bytes from `at` without changing the length where the system
// can; EOPNOTSUPP where it cannot reserve (the caller writes the bytes instead).
int Reserve(Handle handle, std::int64_t at, std::int64_t length);
// Cuts or lengthens the file open on `handle` (open for writing) to `length`.
int Truncate(Handle handle, std::int64_t length);
// Flushes the file's bytes to the disk.
int Flush(Handle handle);
// The names in `folder` ("" or a path, with or without its last separator) that start with
// `prefix`.
int ListNames(const std::string& folder, const std::string& prefix,
              std::vector<std::string>& names);
// True when no process with the id `pid` lives (this process lives).
bool ProcessEnded(long pid);
// Removes the regular file `path` unless a save that lives holds it (on POSIX systems: its
// lock); nothing for anything else.
void RemoveUnused(const std::string& path);

// What a save finds at a name, for the save's policy (files/Saving.cpp) to choose.
struct SaveTarget {
    enum class Found {
        Missing,        // nothing: a new file
        Regular,        // a regular file, opened for writing (`probe`) as a plain write would be
        Folder,         // refused with EISDIR
        Other,          // a device or a FIFO: written in place, as a rename would replace the node
        LinkToMissing,  // a symbolic link to a file that is not there: created through the link
    };
    Found found = Found::Missing;
    std::string path;  // the file to replace: the name, or what its symbolic link points at
    // A rename would give something other than a plain overwrite (a file with several hard
    // links, another user's file): overwritten in place.
    bool inPlace = false;
    Handle probe = kNoHandle;  // of a Regular one; the policy closes it
};
// Looks at `path`; the failure of the look or of the probe's open (a write-protected file, a
// file another program holds without sharing).
int InspectForSave(const std::string& path, SaveTarget& target);

// The temporary file of a save, in the target's folder: unnamed until it is complete where the
// system has unnamed files, else named by TemporaryPlace's stem + "PID-N".
struct Temporary {
    Handle handle = kNoHandle;
    std::string name;  // its path, once it has one
    bool unnamed = false;
};
// The folder (as the target names it) and the start of the names of the temporary files of
// saves of `target`: ".NAME.sequora-".
void TemporaryPlace(const std::string& target, std::string& folder, std::string& stem);
int CreateTemporary(const std::string& target, Temporary& temporary);
// Gives the temporary file what the old file (open on `from`) has besides its bytes: owner,
// group, mode and extended attributes on POSIX systems, the attributes on Windows. 0, a failure,
// or kOverwriteInstead where the new file cannot be given them (the old one is then overwritten).
inline constexpr int kOverwriteInstead = -1;
int CopyMetadata(Handle from, Temporary& temporary);
// Puts the complete, flushed temporary file in the target's place (a rename, ReplaceFileW);
// after a failure the target is untouched and the temporary file can be discarded.
int Publish(Temporary& temporary, const std::string& target, bool replacing);
// Closes and removes a temporary file that is not published.
void Discard(Temporary& temporary);
// Makes the publishing rename durable where the system can (the folder flushed); no failure.
void SyncFolder(const std::string& target);

}  // namespace sequora::primitive

// The rules of a save that are the same on every system (files/Saving.cpp), for each system's
// WriteFileAtomically to call where it has decided.
namespace sequora::saving {

// Writes `bytes` over what `path` names: a regular file (or, with `create`, a new one through a
// link to a missing file) so that any failure before the last flush leaves its old content whole;
// anything else as a stream.
std::optional<FileError> WriteInPlace(const std::string& path, std::string_view bytes,
                                      bool create = false);

// Removes, in `folder`, the temporary files named `stem` + "PID-N" (or "PID-uN") of saves of
// processes that have ended.
void RemoveLeftovers(const std::string& folder, const std::string& stem);

}  // namespace sequora::saving
