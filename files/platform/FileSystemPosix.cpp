// FileSystem.h on POSIX systems (Linux, macOS, the BSDs). Linux has more than POSIX where it
// matters to a save: unnamed temporary files (O_TMPFILE), reserving space without changing the
// length (fallocate with FALLOC_FL_KEEP_SIZE) and /proc/self/fd for a second description of an
// open file; elsewhere the plain POSIX forms are used (a named temporary file, posix_fallocate,
// the descriptor itself).
//
// Every system call that changes a file goes through the small wrappers in `sys` below. They
// carry on after EINTR, so that no caller has to, and in a build with SEQUORA_FAULT_INJECTION
// they are also where a test makes one call fail (files/platform/FaultInjection.h).

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/FileSystem.h"
#include "files/platform/FaultInjection.h"

namespace sequora {

#ifdef SEQUORA_FAULT_INJECTION
namespace faults {
namespace {
std::atomic<long> g_calls{0};
std::atomic<long> g_failAt{0};
std::atomic<int> g_error{0};
std::atomic<const char*> g_failed{nullptr};
std::atomic<const char*> g_always{nullptr};
std::atomic<int> g_alwaysError{0};
std::atomic<int> g_pendingWriteError{0};  // the failure of the write after one cut short
}  // namespace

void FailCall(long n, int error) {
    g_calls = 0;
    g_failed = nullptr;
    g_pendingWriteError = 0;
    g_error = error;
    g_failAt = n;
}

void AlwaysFail(const char* name, int error) {
    g_alwaysError = error;
    g_always = name;
}

long CallsMade() { return g_calls; }

std::string FailedCall() {
    const char* name = g_failed;
    return name ? name : "";
}

bool Inject(const char* name) {
    if (const char* always = g_always; always && std::strcmp(always, name) == 0) {
        errno = g_alwaysError;
        return true;
    }
    const long call = ++g_calls;
    if (call != g_failAt) return false;
    g_failed = name;
    errno = g_error;
    return true;
}

long Writable(const char* name, std::size_t count) {
    if (const int pending = g_pendingWriteError.exchange(0)) {
        errno = pending;
        return -1;
    }
    if (!Inject(name)) return static_cast<long>(count);
    if (errno != ENOSPC || count < 2) return -1;
    g_pendingWriteError = ENOSPC;
    return static_cast<long>(count / 2);
}
}  // namespace faults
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
// The number of bytes a write call is given: all of them, except where a fault-injection build
// cuts it short before it fails (faults::Writable).
#ifdef SEQUORA_FAULT_INJECTION
#define SEQUORA_INJECT_WRITE(name, count)                \
    const long writable = faults::Writable(name, count); \
    if (writable < 0) return -1;                         \
    const std::size_t size = static_cast<std::size_t>(writable)
#else
#define SEQUORA_INJECT_WRITE(name, count) const std::size_t size = count
#endif
ssize_t Write(int fd, const void* data, std::size_t count) {
    return Retrying([&]() -> ssize_t {
        SEQUORA_INJECT_WRITE("write", count);
        return ::write(fd, data, size);
    });
}
ssize_t Pwrite(int fd, const void* data, std::size_t count, off_t at) {
    return Retrying([&]() -> ssize_t {
        SEQUORA_INJECT_WRITE("pwrite", count);
        return ::pwrite(fd, data, size, at);
    });
}
int Fsync(int fd) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("fsync");
        return ::fsync(fd);
    });
}
int Rename(const char* from, const char* to) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("rename");
        return ::rename(from, to);
    });
}
int Ftruncate(int fd, off_t length) {
    return Retrying([&]() -> int {
        SEQUORA_INJECT("ftruncate");
        return ::ftruncate(fd, length);
    });
}
// Space for `length` bytes from `at`, without changing the file's length where the system can
// (Linux); 0 or the errno of the failure, EOPNOTSUPP where the file system (or, on macOS, the
// system) cannot reserve. posix_fallocate (elsewhere) may lengthen the file: the caller cuts it
// back after a failure.
int Reserve(int fd, off_t at, off_t length) {
    for (;;) {
        int error = 0;
#ifdef SEQUORA_FAULT_INJECTION
        if (faults::Inject("fallocate"))
            error = errno;
        else
#endif
#ifdef __linux__
            error = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, at, length) == 0 ? 0 : errno;
#elif defined(__APPLE__)
        // macOS has no posix_fallocate: the caller writes the bytes beyond the old end first.
        error = EOPNOTSUPP;
#else
        error = ::posix_fallocate(fd, at, length);
#endif
        if (error != EINTR) return error;
    }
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

// Writes every byte at the descriptor's position (or its end, when it appends); returns 0 or the
// errno of the failure, with the bytes that did reach the file in `written`. A write that makes
// no progress without setting errno (the file size limit) counts as an I/O error rather than
// looping.
int WriteAll(int fd, std::string_view bytes, std::size_t* written = nullptr) {
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = sys::Write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (written) *written = done;
    return error;
}

// WriteAll at a given offset.
int WriteAllAt(int fd, std::string_view bytes, off_t at) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = sys::Pwrite(fd, bytes.data() + done, bytes.size() - done,
                                      at + static_cast<off_t>(done));
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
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

// Removes the temporary files that saves of `target` by processes that have ended left in its
// folder. A save holds a lock on its temporary file from the moment it creates it, so a file
// whose process id is taken by a process that lives (another one, since ids are reused; or one
// in another container sharing the folder) is removed only when its lock can be had.
void RemoveLeftovers(const std::string& folder, const std::string& target) {
    const std::string stem = TemporaryStem(target);
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(stem)) continue;
        // PID-N, or PID-uN for an unnamed file linked for its rename (NameTemporary).
        const std::string_view rest = name.substr(stem.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos) continue;
        std::string_view number = rest.substr(dash + 1);
        if (number.starts_with('u')) number.remove_prefix(1);
        if (number.empty() ||
            rest.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos ||
            number.find_first_not_of("0123456789") != std::string_view::npos) {
            continue;
        }
        const long pid = std::strtol(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // it lives
        leftovers.emplace_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : leftovers) {
        const std::string path = folder + "/" + name;
        Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        struct stat info {};
        if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) sys::Unlink(path.c_str());
    }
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

// A regular file overwritten in place, so that a failure leaves its old content whole:
// 1. space for the new length is reserved first (fallocate or posix_fallocate); where the file
//    system cannot reserve, the part beyond the old length is written first. A full disk then
//    refuses the save before any old byte has changed.
// 2. The new bytes are written over the old ones, the file is cut to the new length and flushed
//    to disk. A failure in this step (an I/O error after the reservation) puts the old bytes
//    back, cuts the file to its old length and is reported.
// The old bytes are kept in memory for that, and read through this descriptor: a file that may
// be written but not read cannot be put back, and a failure there may leave it mixed.
std::optional<FileError> OverwriteRegularFile(int fd, std::string_view bytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return MakeFileError(errno);
    const off_t oldLength = info.st_size;
    const off_t newLength = static_cast<off_t>(bytes.size());

    // The old content, to put back; none for a file that cannot be read.
    std::string old;
    bool canPutBack = true;
    old.resize(static_cast<std::size_t>(oldLength));
    for (std::size_t got = 0; got < old.size();) {
        const ssize_t n = ::pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            canPutBack = false;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    auto putBack = [&](int error) -> std::optional<FileError> {
        if (canPutBack && WriteAllAt(fd, old, 0) == 0 && sys::Ftruncate(fd, oldLength) == 0)
            sys::Fsync(fd);
        return MakeFileError(error);
    };

    std::string_view head = bytes;
    if (newLength > oldLength) {
        const int reserved = sys::Reserve(fd, oldLength, newLength - oldLength);
        if (reserved == EOPNOTSUPP || reserved == ENOSYS || reserved == EINVAL) {
            // No reservation on this file system: the bytes beyond the old end first.
            if (const int error =
                    WriteAllAt(fd, bytes.substr(static_cast<std::size_t>(oldLength)), oldLength)) {
                sys::Ftruncate(fd, oldLength);
                return MakeFileError(error);
            }
            head = bytes.substr(0, static_cast<std::size_t>(oldLength));
        } else if (reserved != 0) {
            struct stat now {};
            if (::fstat(fd, &now) == 0 && now.st_size != oldLength) sys::Ftruncate(fd, oldLength);
            return MakeFileError(reserved);
        }
    }
    if (const int error = WriteAllAt(fd, head, 0)) return putBack(error);
    if (newLength < oldLength && sys::Ftruncate(fd, newLength) != 0) return putBack(errno);
    if (sys::Fsync(fd) != 0) return putBack(errno);
    return std::nullopt;
}

// The plain overwrite, for what a rename cannot replace: a regular file is overwritten by
// OverwriteRegularFile (its old content whole after any failure); anything else (a device, a
// FIFO) is opened, truncated where that means anything, and written. `create` makes a missing
// file (a link to a file that is not there yet).
std::optional<FileError> WriteInPlace(const std::string& path, std::string_view bytes,
                                      bool create = false) {
    struct stat info {};
    const bool regular = ::stat(path.c_str(), &info) == 0 ? S_ISREG(info.st_mode) : create;
    if (regular) {
        const int creating = create ? O_CREAT : 0;
        int fdNumber = sys::Open(path.c_str(), O_RDWR | creating, 0666);
        if (fdNumber < 0 && (errno == EACCES || errno == EPERM))
            fdNumber = sys::Open(path.c_str(), O_WRONLY | creating, 0666);  // writable only
        if (fdNumber < 0) return MakeFileError(errno);
        Descriptor fd(fdNumber);
        if (auto failure = OverwriteRegularFile(fd.get(), bytes)) return failure;
        // The new bytes are on disk (flushed): a failing close changes nothing about them, and
        // reporting it would say the save failed where it did not.
        fd.close();
        return std::nullopt;
    }
    Descriptor fd(sys::Open(path.c_str(), O_WRONLY | O_TRUNC));
    if (!fd.valid()) return MakeFileError(errno);
    if (const int error = WriteAll(fd.get(), bytes)) return MakeFileError(error);
    if (const int error = fd.close()) return MakeFileError(error);
    return std::nullopt;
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

// The temporary file of a save, named or (Linux) unnamed until it is complete.
struct Temporary {
    Descriptor fd{-1};
    bool unnamed = false;
    std::string name;  // a named one's path, and an unnamed one's once it is linked
};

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
        temporary.fd = Descriptor(unnamed);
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
            temporary.fd = Descriptor(fd);
            sys::Lock(fd, LOCK_EX | LOCK_NB);
            return 0;
        }
        if (errno != EEXIST) break;
    }
    temporary.name.clear();
    return errno;
}

// Gives a complete unnamed temporary file its name beside the target, for the rename.
int NameTemporary(const std::string& target, Temporary& temporary) {
#ifdef O_TMPFILE
    if (!temporary.unnamed) return 0;
    static std::atomic<unsigned> counter{0};
    const std::string stem =
        ParentFolder(target) + "/" + TemporaryStem(target) + std::to_string(::getpid()) + "-u";
    const std::string self = "/proc/self/fd/" + std::to_string(temporary.fd.get());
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

std::optional<FileError> WriteFileAtomically(const std::string& path, std::string_view bytes) {
    FileSizeSignalIgnored guard;

    std::string target = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        } else if (errno == ENOENT) {
            // A link to a file that is not there (yet): an overwrite creates that file through
            // the link, where a rename would replace the link itself. There is no old content.
            return WriteInPlace(path, bytes, true);
        }
    }

    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return MakeFileError(errno);
    Descriptor probe(-1);
    if (exists) {
        if (S_ISDIR(info.st_mode)) return MakeFileError(EISDIR);
        if (!S_ISREG(info.st_mode)) return WriteInPlace(target, bytes);
        // Refuse what a plain open for writing would refuse (a write-protected file).
        probe = Descriptor(sys::Open(target.c_str(), O_WRONLY));
        if (!probe.valid()) return MakeFileError(errno);
        // Where a rename would give something other than an overwrite, overwrite: every name
        // of a file with several hard links must see the new bytes, and a file of another user
        // must stay that user's (only root can give the new file the old owner).
        if (info.st_nlink > 1) return WriteInPlace(target, bytes);
        if (::geteuid() != 0 && info.st_uid != ::geteuid()) return WriteInPlace(target, bytes);
    }

    const std::string folder = ParentFolder(target);
    RemoveLeftovers(folder, target);
    Temporary temporary;
    if (const int error = CreateTemporary(target, temporary)) {
        // A folder that may not be written, holding a file that may: overwrite the file.
        if (exists && (error == EACCES || error == EPERM)) return WriteInPlace(target, bytes);
        return MakeFileError(error);
    }
    Descriptor& fd = temporary.fd;

    auto discard = [&] {
        if (fd.valid()) fd.close();
        if (!temporary.name.empty()) sys::Unlink(temporary.name.c_str());
    };
    auto fail = [&](int error) -> std::optional<FileError> {
        discard();
        return MakeFileError(error);
    };

    if (exists) {
        // Keep the old file's owner and group, then its permissions and its extended attributes
        // (ACLs among them). Where the new file cannot be given them (a user not in the file's
        // group; root in a user namespace or on a network folder that maps it to nobody; an
        // attribute this user may not set), the file, which opened for writing, is overwritten
        // instead.
        struct stat made {};
        if (::fstat(fd.get(), &made) != 0) return fail(errno);
        if (made.st_uid != info.st_uid || made.st_gid != info.st_gid) {
            if (sys::Fchown(fd.get(), info.st_uid, info.st_gid) != 0) {
                discard();
                return WriteInPlace(target, bytes);
            }
        }
        if (sys::Fchmod(fd.get(), info.st_mode & 07777) != 0) return fail(errno);
        if (!CopyAttributes(probe.get(), fd.get())) {
            discard();
            return WriteInPlace(target, bytes);
        }
        probe.close();
    }
    if (const int error = WriteAll(fd.get(), bytes)) return fail(error);
    if (sys::Fsync(fd.get()) != 0) return fail(errno);
    if (const int error = NameTemporary(target, temporary)) return fail(error);
    if (sys::Rename(temporary.name.c_str(), target.c_str()) != 0) return fail(errno);
    temporary.name.clear();  // it is the target now
    // The lock on the temporary file goes with the close; the bytes are on disk already.
    fd.close();

    // Make the rename itself durable; a folder that cannot be synced is no failure of the save.
    Descriptor folderFd(OpenForReading(folder.c_str()));
    if (folderFd.valid()) ::fsync(folderFd.get());
    return std::nullopt;
}

std::optional<FileError> AppendWhole(const std::string& path, std::string_view bytes,
                                     std::string_view prefixWhenEmpty, bool streamStarted) {
    FileSizeSignalIgnored guard;

    for (int reopen = 0;; ++reopen) {
        // An existing file is opened as it is; only a missing one is created, and then removed
        // again when the append fails, so that a failed first line leaves no empty file behind.
        bool created = false;
        int fdNumber = sys::Open(path.c_str(), O_WRONLY | O_APPEND);
        for (int attempt = 0; fdNumber < 0 && errno == ENOENT; ++attempt) {
            if (attempt == 3) {
                // The name keeps appearing and vanishing, or is a link to a missing file (which
                // O_EXCL does not follow): create it the plain way, and keep it after a failure.
                fdNumber = sys::Open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
                break;
            }
            fdNumber = sys::Open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0666);
            if (fdNumber >= 0) {
                created = true;
                break;
            }
            if (errno != EEXIST) break;
            fdNumber = sys::Open(path.c_str(), O_WRONLY | O_APPEND);  // made meanwhile
        }
        if (fdNumber < 0) return MakeFileError(errno);
        Descriptor fd(fdNumber);

        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return MakeFileError(errno);
        const bool regular = S_ISREG(info.st_mode);
        if (regular) {
            // Every append of this program to a regular file holds this lock from the look at the
            // last byte to the end of any cut-back, so that appenders side by side see each
            // other's lines only whole. It goes with the close.
            if (sys::Lock(fd.get(), LOCK_EX) != 0 && !LocksUnsupported(errno)) {
                const int error = errno;
                // Nothing was written: a file this call made is empty and goes again.
                if (created) sys::Unlink(path.c_str());
                return MakeFileError(error);
            }
            // While this one waited, an appender that had created the file may have removed it
            // again after a failure, or the name may have been given to another file: append to
            // what the name is now.
            struct stat named {};
            const bool moved = ::stat(path.c_str(), &named) != 0 || !SameFile(named, info);
            if (moved && reopen < 3) continue;
            if (::fstat(fd.get(), &info) != 0) return MakeFileError(errno);  // the length now
        }
        const off_t oldLength = regular ? info.st_size : 0;

        std::string_view lead;
        if (regular ? oldLength == 0 : !streamStarted) lead = prefixWhenEmpty;
        if (regular && oldLength > 0) lead = MendInLineEndOf(LineEndToMend(path, info), bytes);
        std::string line;
        if (!lead.empty()) {
            line.reserve(lead.size() + bytes.size());
            line.append(lead);
            line.append(bytes);
            bytes = line;
        }

        // Puts the file back as it was after a failed write, still under the lock: cut to its old
        // length when the file's end is exactly this call's bytes (a writer that takes no lock
        // may have appended after them; its bytes are not this call's to remove), and removed
        // when this call created it and it is empty again.
        auto putBack = [&](int descriptor, std::size_t written) {
            struct stat now {};
            if (::fstat(descriptor, &now) != 0 || !SameFile(now, info)) return;
            if (now.st_size == oldLength + static_cast<off_t>(written) && written > 0) {
                if (sys::Ftruncate(descriptor, oldLength) != 0) return;
                now.st_size = oldLength;
            }
            struct stat named {};
            if (created && now.st_size == 0 && ::stat(path.c_str(), &named) == 0 &&
                SameFile(named, info)) {
                sys::Unlink(path.c_str());
            }
        };

        std::size_t written = 0;
        if (const int error = WriteAll(fd.get(), bytes, &written)) {
            if (regular) putBack(fd.get(), written);
            fd.close();
            return MakeFileError(error);
        }
        if (const int error = fd.close()) {
            // A delayed write error (a network file system, say): the line may be incomplete.
            // The lock went with the close: take it again on the file by its name.
            if (regular) {
                Descriptor again(sys::Open(path.c_str(), O_WRONLY));
                if (again.valid() &&
                    (sys::Lock(again.get(), LOCK_EX) == 0 || LocksUnsupported(errno)))
                    putBack(again.get(), bytes.size());
            }
            return MakeFileError(error);
        }
        return std::nullopt;
    }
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
    if (sys::Lock(locked, LOCK_EX) != 0) {
        if (own >= 0) ::close(own);
        return;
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
