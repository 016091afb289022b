// The primitives of FilePrimitives.h, and the rest of FileSystem.h (the readers, AppendLock),
// on POSIX systems (Linux, macOS, the BSDs); the policy over the primitives is in
// files/Appending.cpp and files/Saving.cpp. Linux has more than POSIX where it matters to a save:
// unnamed temporary files (O_TMPFILE), reserving space without changing the length (fallocate
// with FALLOC_FL_KEEP_SIZE) and /proc/self/fd for a second description of an open file;
// elsewhere the plain POSIX forms are used (a named temporary file, posix_fallocate, the
// descriptor itself).
//
// The calls of the primitives that the policy cannot see (the temporary file's creation, its
// metadata, its publishing) go through the small wrappers in `sys` below. They carry on after
// EINTR, and in a build with SEQUORA_FAULT_INJECTION they are also where a test makes one call
// fail (files/platform/FaultInjection.h); the policy does the same for the other primitives.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/FileSystem.h"
#include "files/platform/FaultInjection.h"
#include "files/platform/FilePrimitives.h"

namespace sequora {

#ifdef SEQUORA_FAULT_INJECTION
#define SEQUORA_INJECT(name) \
    if (faults::Inject(name)) return -1
#else
#define SEQUORA_INJECT(name)
#endif

namespace {

// The system calls of the saves and appends. Each carries on after an interrupted call (a signal
// handler of the program, or a stop and continue), except close, which Linux has already done
// when it reports EINTR.
namespace sys {

template <typename Call>
auto Retrying(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

int Open(const char* path, int flags, mode_t mode = 0) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("open");
        return ::open(path, flags | O_CLOEXEC, mode);
    });
}
int Rename(const char* from, const char* to) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("rename");
        return ::rename(from, to);
    });
}
int Lock(int fd, int how) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("flock");
        return ::flock(fd, how);
    });
}
int Fchown(int fd, uid_t owner, gid_t group) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("fchown");
        return ::fchown(fd, owner, group);
    });
}
int Fchmod(int fd, mode_t mode) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("fchmod");
        return ::fchmod(fd, mode);
    });
}
int SetAttribute(int fd, const char* name, const void* value, std::size_t size) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("fsetxattr");
#ifdef __APPLE__
        return ::fsetxattr(fd, name, value, size, 0, 0);
#else
        return ::fsetxattr(fd, name, value, size, 0);
#endif
    });
}
int RemoveAttribute(int fd, const char* name) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("fremovexattr");
#ifdef __APPLE__
        return ::fremovexattr(fd, name, 0);
#else
        return ::fremovexattr(fd, name);
#endif
    });
}
int Unlink(const char* path) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("unlink");
        return ::unlink(path);
    });
}
int Close(int fd) {
#ifdef SEQUORA_FAULT_INJECTION
    // A failed close has still released the descriptor (Linux and most systems do so).
    if (faults::Inject("close")) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return error == EINTR ? 0 : -1;
    }
#endif
    return ::close(fd) == 0 || errno == EINTR ? 0 : -1;
}
#ifdef O_TMPFILE
int Link(const char* from, const char* to) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("linkat");
        return ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
    });
}
#endif

}  // namespace sys

// A write that reaches the file size limit (ulimit -f) is cut short without an error; the next
// write raises SIGXFSZ, whose default action ends the program. While a file operation runs the
// signal is ignored, so that the write fails with EFBIG and is reported like any other failure.
// The disposition belongs to the process, not to a thread: it holds because the file operations
// are made by one thread at a time (a run on several threads writes from the calling thread
// alone, run/OrderedWork.h); the signal is only ever raised by the write that exceeds the limit.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_restore = sigaction(SIGXFSZ, &ignore, &m_previous) == 0;
    }
    ~FileSizeSignalIgnored() {
        if (m_restore) sigaction(SIGXFSZ, &m_previous, nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction m_previous {};
    bool m_restore = false;
};

// Closes the descriptor once, when the owner forgets to; close() reports its own error.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) sys::Close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (m_fd >= 0) sys::Close(m_fd);
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now; returns the errno of a failed close, 0 on success.
    int close() {
        const int fd = m_fd;
        m_fd = -1;
        return sys::Close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// Reading opens and reads nothing that a failure could spoil: they go straight to the system.
int OpenForReading(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string ParentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The start of the names of the temporary files of saves of `target`: ".NAME.sequora-", then
// the saving process's id, a dash and a number. A save that was killed leaves such a file (where
// the system has no unnamed temporary files, or between the link and the rename); a later save
// of the same file recognises it by this name and removes it.
std::string TemporaryStem(const std::string& target) {
    return "." + BaseName(target) + ".sequora-";
}

// The names of the extended attributes of the file open on `fd`, each ended by a NUL; false
// when they cannot be listed. A file system without extended attributes has none.
bool AttributeNames(int fd, std::string& names) {
    names.clear();
    for (;;) {
#ifdef __APPLE__
        const ssize_t size = ::flistxattr(fd, nullptr, 0, 0);
#else
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
#endif
        if (size < 0) return errno == ENOTSUP || errno == ENOSYS;
        if (size == 0) return true;
        names.resize(static_cast<std::size_t>(size));
#ifdef __APPLE__
        const ssize_t got = ::flistxattr(fd, names.data(), names.size(), 0);
#else
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
#endif
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;  // ERANGE: one was added meanwhile
    }
}

// Gives the file open on `to` exactly the extended attributes (ACLs among them) of the file open
// on `from`: each of them copied, and any that `to` has and `from` has not removed (an ACL that
// a new file inherits from its folder's default ACL, which would grant access the old file did
// not). False when one cannot be read, set or removed.
bool CopyAttributes(int from, int to) {
#ifdef __APPLE__
    auto get = [&](const char* name, void* value, std::size_t size) {
        return ::fgetxattr(from, name, value, size, 0, 0);
    };
#else
    auto get = [&](const char* name, void* value, std::size_t size) {
        return ::fgetxattr(from, name, value, size);
    };
#endif
    auto each = [](const std::string& names, auto&& use) {
        for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1)
            if (!use(std::string_view(names.c_str() + at))) return false;
        return true;
    };
    std::string names, present;
    if (!AttributeNames(from, names) || !AttributeNames(to, present)) return false;
    const bool removed = each(present, [&](std::string_view name) {
        const bool onOld = !each(names, [&](std::string_view old) { return old != name; });
        return onOld || sys::RemoveAttribute(to, std::string(name).c_str()) == 0;
    });
    if (!removed) return false;
    std::string value;
    return each(names, [&](std::string_view view) {
        const std::string name(view);
        ssize_t size;
        for (;;) {
            size = get(name.c_str(), nullptr, 0);
            if (size < 0) return false;
            value.resize(static_cast<std::size_t>(size));
            size = get(name.c_str(), value.data(), value.size());
            if (size >= 0 || errno != ERANGE) break;
        }
        return size >= 0 && sys::SetAttribute(to, name.c_str(), value.data(),
                                              static_cast<std::size_t>(size)) == 0;
    });
}

// What a non-empty regular file needs before a new line, so that the line stands on a line of
// its own: nothing when its last byte ends a line, LF after a lone CR, else CR LF. A file cut in
// the middle of a line (a process killed during its write, a crash) so gets its torn line ended,
// and nothing already in it changes. The last bytes are read through a descriptor of its own
// (the append's is write-only), checked to be the same file; a file that cannot be read gets
// nothing.
std::string_view LineEndToMend(const std::string& path, const struct stat& appended) {
    Descriptor reader(OpenForReading(path.c_str()));
    struct stat info {};
    if (!reader.valid() || ::fstat(reader.get(), &info) != 0 || info.st_dev != appended.st_dev ||
        info.st_ino != appended.st_ino || appended.st_size <= 0) {
        return {};
    }
    char last = 0;
    ssize_t n;
    do {
        n = ::pread(reader.get(), &last, 1, appended.st_size - 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1 || last == '\n') return {};
    return last == '\r' ? std::string_view("\n") : std::string_view("\r\n");
}

// Whether a failed lock says that the file system has no locks (an NFS mount without its lock
// service, say): the append then goes on without one, as it always did, rather than fail.
bool LocksUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// The primitives of FilePrimitives.h: one system call each, its errno as it comes.
namespace primitive {

namespace {

Status StatusFrom(const struct stat& info) {
    Status status;
    status.kind = S_ISREG(info.st_mode)    ? Kind::Regular
                  : S_ISFIFO(info.st_mode) ? Kind::Fifo
                                           : Kind::Other;
    status.size = static_cast<std::int64_t>(info.st_size);
    status.volume = static_cast<std::uint64_t>(info.st_dev);
    status.number = static_cast<std::uint64_t>(info.st_ino);
    return status;
}

int Fd(Handle handle) { return static_cast<int>(handle); }

}  // namespace

int OpenForAppend(const std::string& path, Creation creation, bool noWait, Handle& handle) {
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (noWait ? O_NONBLOCK : 0);
    if (creation == Creation::New) flags |= O_CREAT | O_EXCL;
    if (creation == Creation::Either) flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return errno;
    // Blocking writes from here on: O_NONBLOCK only kept the open of a FIFO from waiting.
    if (noWait) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now == -1 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) == -1) {
            const int error = errno;
            ::close(fd);
            return error;
        }
    }
    handle = fd;
    return 0;
}

int StatusOf(Handle handle, Status& status) {
    struct stat info {};
    if (::fstat(Fd(handle), &info) != 0) return errno;
    status = StatusFrom(info);
    return 0;
}

int SizeOf(Handle handle, std::int64_t& size) {
    struct stat info {};
    if (::fstat(Fd(handle), &info) != 0) return errno;
    size = static_cast<std::int64_t>(info.st_size);
    return 0;
}

int StatusOfPath(const std::string& path, Status& status) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno;
    status = StatusFrom(info);
    return 0;
}

int TryLock(Handle handle) {
    if (::flock(Fd(handle), LOCK_EX | LOCK_NB) == 0) return 0;
    return errno == EAGAIN ? EWOULDBLOCK : errno;
}

int Unlock(Handle handle) { return ::flock(Fd(handle), LOCK_UN) == 0 ? 0 : errno; }

bool LocksUnsupported(int error) { return sequora::LocksUnsupported(error); }

int Write(Handle handle, const char* data, std::size_t count, std::size_t& written) {
    written = 0;
    // A write beyond the file size limit fails with EFBIG instead of ending the program.
    const FileSizeSignalIgnored guard;
    const ssize_t n = ::write(Fd(handle), data, count);
    if (n < 0) return errno;
    written = static_cast<std::size_t>(n);
    return 0;
}

int LastByte(const std::string& path, Handle, const Status& status, char& last) {
    Descriptor reader(OpenForReading(path.c_str()));
    if (!reader.valid()) return errno;
    struct stat info {};
    if (::fstat(reader.get(), &info) != 0) return errno;
    if (static_cast<std::uint64_t>(info.st_dev) != status.volume ||
        static_cast<std::uint64_t>(info.st_ino) != status.number || status.size <= 0)
        return ENOENT;
    ssize_t n;
    do {
        n = ::pread(reader.get(), &last, 1, static_cast<off_t>(status.size - 1));
    } while (n < 0 && errno == EINTR);
    return n == 1 ? 0 : n < 0 ? errno : ENOENT;
}

int CutTo(const std::string&, Handle handle, std::int64_t length) {
    return ::ftruncate(Fd(handle), static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int Remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int Close(Handle handle) { return ::close(Fd(handle)) == 0 ? 0 : errno; }

void Pause(int milliseconds) {
    const struct timespec step { 0, static_cast<long>(milliseconds) * 1000000L };
    ::nanosleep(&step, nullptr);  // a signal ends it early, which the wait then looks at
}

int OpenForOverwrite(const std::string& path, bool create, Handle& handle, bool& readable) {
    const int creating = create ? O_CREAT : 0;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | creating, 0666);
    readable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM))
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | creating, 0666);  // writable only
    if (fd < 0) return errno;
    handle = fd;
    return 0;
}

int OpenForStream(const std::string& path, Handle& handle) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
}

int ReadAt(Handle handle, char* data, std::size_t count, std::int64_t at, std::size_t& done) {
    done = 0;
    const ssize_t n = ::pread(Fd(handle), data, count, static_cast<off_t>(at));
    if (n < 0) return errno;
    done = static_cast<std::size_t>(n);
    return 0;
}

int WriteAt(Handle handle, const char* data, std::size_t count, std::int64_t at,
            std::size_t& done) {
    done = 0;
    const FileSizeSignalIgnored guard;
    const ssize_t n = ::pwrite(Fd(handle), data, count, static_cast<off_t>(at));
    if (n < 0) return errno;
    done = static_cast<std::size_t>(n);
    return 0;
}

int Reserve(Handle handle, std::int64_t at, std::int64_t length) {
#ifdef __linux__
    return ::fallocate(Fd(handle), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                       static_cast<off_t>(length)) == 0
               ? 0
               : errno;
#elif defined(__APPLE__)
    (void)handle, (void)at, (void)length;
    return EOPNOTSUPP;  // macOS has no posix_fallocate
#else
    // posix_fallocate may lengthen the file: the caller cuts it back after a failure.
    return ::posix_fallocate(Fd(handle), static_cast<off_t>(at), static_cast<off_t>(length));
#endif
}

int Truncate(Handle handle, std::int64_t length) {
    return ::ftruncate(Fd(handle), static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int Flush(Handle handle) { return ::fsync(Fd(handle)) == 0 ? 0 : errno; }

int ListNames(const std::string& folder, const std::string& prefix,
              std::vector<std::string>& names) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return errno;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(prefix)) names.emplace_back(name);
    }
    ::closedir(listing);
    return 0;
}

bool ProcessEnded(long pid) {
    if (pid == static_cast<long>(::getpid())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A save holds a lock on its temporary file from the moment it creates it, so a file whose
// process id is taken by a process that lives (another one, since ids are reused; or one in
// another container sharing the folder) is removed only when its lock can be had.
void RemoveUnused(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
}

// Creates the temporary file of a save of `target` in its folder, holding the lock that tells a
// later save that it is in use. An unnamed file first: a save killed before it is complete leaves
// nothing behind. Returns the errno of the named file's creation when both fail.
int CreateTemporary(const std::string& target, Temporary& temporary) {
    const std::string folder = ParentFolder(target);
#ifdef O_TMPFILE
    // The unnamed file is given its name through /proc at the end.
    const int unnamed = ::access("/proc/self/fd", X_OK) == 0
                            ? sys::Open(folder.c_str(), O_TMPFILE | O_WRONLY, 0666)
                            : -1;
    if (unnamed >= 0) {
        temporary.handle = unnamed;
        temporary.unnamed = true;
        sys::Lock(unnamed, LOCK_EX | LOCK_NB);
        return 0;
    }
    // Older kernels and some file systems have no unnamed files: a named one then.
#endif
    static std::atomic<unsigned> counter{0};
    const std::string stem =
        folder + "/" + TemporaryStem(target) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.name = stem + std::to_string(counter++);
        const int fd = sys::Open(temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            temporary.handle = fd;
            sys::Lock(fd, LOCK_EX | LOCK_NB);
            return 0;
        }
        if (errno != EEXIST) break;
    }
    temporary.name.clear();
    return errno;
}

// Gives a complete unnamed temporary file its name beside the target, for the rename.
namespace {
int NameTemporary(const std::string& target, Temporary& temporary) {
#ifdef O_TMPFILE
    if (!temporary.unnamed) return 0;
    static std::atomic<unsigned> counter{0};
    const std::string stem =
        ParentFolder(target) + "/" + TemporaryStem(target) + std::to_string(::getpid()) + "-u";
    const std::string self = "/proc/self/fd/" + std::to_string(temporary.handle);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(counter++);
        if (sys::Link(self.c_str(), name.c_str()) == 0) {
            temporary.name = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
#else
    (void)target;
    (void)temporary;
    return 0;
#endif
}
}  // namespace

int InspectForSave(const std::string& path, SaveTarget& target) {
    target = SaveTarget{};
    target.path = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target.path = resolved;
            std::free(resolved);
        } else if (errno == ENOENT) {
            // A link to a file that is not there (yet): an overwrite creates that file through
            // the link, where a rename would replace the link itself. There is no old content.
            target.found = SaveTarget::Found::LinkToMissing;
            return 0;
        }
    }
    struct stat info {};
    if (::stat(target.path.c_str(), &info) != 0) {
        if (errno != ENOENT) return errno;
        target.found = SaveTarget::Found::Missing;
        return 0;
    }
    if (S_ISDIR(info.st_mode)) {
        target.found = SaveTarget::Found::Folder;
        return 0;
    }
    if (!S_ISREG(info.st_mode)) {
        target.found = SaveTarget::Found::Other;
        return 0;
    }
    // Refuse what a plain open for writing would refuse (a write-protected file).
    const int probe = sys::Open(target.path.c_str(), O_WRONLY);
    if (probe < 0) return errno;
    target.probe = probe;
    target.found = SaveTarget::Found::Regular;
    // Where a rename would give something other than an overwrite, overwrite: every name of a
    // file with several hard links must see the new bytes, and a file of another user must stay
    // that user's (only root can give the new file the old owner).
    target.inPlace = info.st_nlink > 1 || (::geteuid() != 0 && info.st_uid != ::geteuid());
    return 0;
}

void TemporaryPlace(const std::string& target, std::string& folder, std::string& stem) {
    folder = ParentFolder(target);
    stem = TemporaryStem(target);
}

// Keeps the old file's owner and group, then its permissions and its extended attributes (ACLs
// among them). Where the new file cannot be given them (a user not in the file's group; root in
// a user namespace or on a network folder that maps it to nobody; an attribute this user may
// not set), the file, which opened for writing, is overwritten instead.
int CopyMetadata(Handle from, Temporary& temporary) {
    const int fd = Fd(temporary.handle);
    struct stat info {
    }, made{};
    if (::fstat(Fd(from), &info) != 0 || ::fstat(fd, &made) != 0) return errno;
    if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
        sys::Fchown(fd, info.st_uid, info.st_gid) != 0)
        return kOverwriteInstead;
    if (sys::Fchmod(fd, info.st_mode & 07777) != 0) return errno;
    if (!CopyAttributes(Fd(from), fd)) return kOverwriteInstead;
    return 0;
}

int Publish(Temporary& temporary, const std::string& target, bool) {
    if (const int error = NameTemporary(target, temporary)) return error;
    if (sys::Rename(temporary.name.c_str(), target.c_str()) != 0) return errno;
    temporary.name.clear();  // it is the target now
    // The lock on the temporary file goes with the close; the bytes are on disk already.
    sys::Close(Fd(temporary.handle));
    temporary.handle = kNoHandle;
    return 0;
}

void Discard(Temporary& temporary) {
    if (temporary.handle != kNoHandle) sys::Close(Fd(temporary.handle));
    temporary.handle = kNoHandle;
    if (!temporary.name.empty()) sys::Unlink(temporary.name.c_str());
    temporary.name.clear();
}

void SyncFolder(const std::string& target) {
    // Makes the rename itself durable; a folder that cannot be synced is no failure of the save.
    Descriptor folder(OpenForReading(ParentFolder(target).c_str()));
    if (folder.valid()) ::fsync(folder.get());
}

}  // namespace primitive

FileError MakeFileError(int number) { return FileError{number, std::strerror(number)}; }

FileBytes ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    FileBytes result;
    Descriptor fd(OpenForReading(path.c_str()));
    if (!fd.valid()) {
        result.error = MakeOpenError(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
            result.error = MakeFileError(EFBIG);
            return result;
        }
        result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = MakeFileError(errno);
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        // The size seen by fstat may be stale, and devices and pipes have none: count as we go.
        if (result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            result.error = MakeFileError(EFBIG);
            result.bytes.clear();
            return result;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    fd.close();  // a read-only descriptor has nothing left to lose on close
    return result;
}

std::optional<FileError> ReadFileInPieces(const std::string& path,
                                          const std::function<void(std::string_view)>& consume) {
    Descriptor fd(OpenForReading(path.c_str()));
    if (!fd.valid()) return MakeOpenError(errno);
    std::string buffer(1024 * 1024, '\0');
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return MakeFileError(errno);
        }
        if (n == 0) break;
        consume(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return std::nullopt;
}

std::string_view LineEndBeforeAppend(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return {};
    return LineEndToMend("/proc/self/fd/" + std::to_string(fd), info);
}

AppendLock::AppendLock(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
    // The lock belongs to an open file description. A shell's `>>` may share its description
    // with other processes (`(a & b &) >> file`), and a lock on a shared one keeps none of them
    // out: lock a description of this process's own, opened through /proc where the system has
    // it, else the descriptor's own.
    int own = -1;
#ifdef __linux__
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    own = OpenForReading(self.c_str());
    if (own < 0) own = ::open(self.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat opened {};
    if (own >= 0 && (::fstat(own, &opened) != 0 || !SameFile(opened, info))) {
        ::close(own);
        own = -1;
    }
#endif
    const int locked = own >= 0 ? own : fd;
    // Polled, so that a stop request ends the wait (SetStopRequestCheck).
    for (int pause = 1;; pause = std::min(pause * 2, 20)) {
        if (sys::Lock(locked, LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK || StopRequested()) {
            m_stopped = errno == EWOULDBLOCK;
            if (own >= 0) ::close(own);
            return;
        }
        primitive::Pause(pause);
    }
    m_handle = own;
    m_locked = locked;
}

AppendLock::~AppendLock() {
    if (m_locked < 0) return;
    if (m_handle >= 0) {
        ::close(static_cast<int>(m_handle));  // the lock goes with its description
    } else {
        ::flock(static_cast<int>(m_locked), LOCK_UN);
    }
}

}  // namespace sequora
