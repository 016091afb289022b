#include "files/FileSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sequora {

namespace {

// A write that reaches the file size limit (ulimit -f) is cut short without an error; the next
// write raises SIGXFSZ, whose default action ends the program. While a file operation runs the
// signal is ignored, so that the write fails with EFBIG and is reported like any other failure.
// The program has one thread; the signal is only ever raised by the write that exceeds the limit.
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
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now; returns the errno of a failed close, 0 on success.
    int close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes every byte; returns 0 or the errno of the failure. A write that makes no progress
// without setting errno counts as an I/O error rather than looping.
int WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        left -= static_cast<std::size_t>(n);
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

// The plain overwrite: truncate, write, and for a regular file flush to disk. A failure after
// the truncation leaves the file short; it is reported like any other.
std::optional<FileError> WriteInPlace(const std::string& path, std::string_view bytes,
                                      bool create = false) {
    Descriptor fd(OpenRetrying(path.c_str(), O_WRONLY | O_TRUNC | (create ? O_CREAT : 0), 0666));
    if (!fd.valid()) return MakeFileError(errno);
    if (const int error = WriteAll(fd.get(), bytes)) return MakeFileError(error);
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && ::fsync(fd.get()) != 0)
        return MakeFileError(errno);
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
    Descriptor reader(OpenRetrying(path.c_str(), O_RDONLY));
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

}  // namespace

FileError MakeFileError(int number) { return FileError{number, std::strerror(number)}; }

FileBytes ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    FileBytes result;
    Descriptor fd(OpenRetrying(path.c_str(), O_RDONLY));
    if (!fd.valid()) {
        result.error = MakeFileError(errno);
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
    Descriptor fd(OpenRetrying(path.c_str(), O_RDONLY));
    if (!fd.valid()) return MakeFileError(errno);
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
    fd.close();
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
    if (exists) {
        if (S_ISDIR(info.st_mode)) return MakeFileError(EISDIR);
        if (!S_ISREG(info.st_mode)) return WriteInPlace(target, bytes);
        // Refuse what a plain open for writing would refuse (a write-protected file).
        Descriptor probe(OpenRetrying(target.c_str(), O_WRONLY));
        if (!probe.valid()) return MakeFileError(errno);
        // Where a rename would give something other than an overwrite, overwrite: every name
        // of a file with several hard links must see the new bytes, and a file of another user
        // must stay that user's (only root can give the new file the old owner).
        if (info.st_nlink > 1) return WriteInPlace(target, bytes);
        if (::geteuid() != 0 && info.st_uid != ::geteuid()) return WriteInPlace(target, bytes);
    }

    static std::atomic<unsigned> counter{0};
    const std::string stem = ParentFolder(target) + "/." + BaseName(target) + ".sequora-" +
                             std::to_string(::getpid()) + "-";
    std::string temporary;
    int fdNumber = -1;
    for (int attempt = 0; attempt < 100 && fdNumber < 0; ++attempt) {
        temporary = stem + std::to_string(counter++);
        fdNumber = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fdNumber < 0 && errno != EEXIST) break;
    }
    if (fdNumber < 0) {
        // A folder that may not be written, holding a file that may: overwrite the file.
        if (exists && (errno == EACCES || errno == EPERM)) return WriteInPlace(target, bytes);
        return MakeFileError(errno);
    }
    Descriptor fd(fdNumber);

    auto fail = [&](int error) -> std::optional<FileError> {
        if (fd.valid()) fd.close();
        ::unlink(temporary.c_str());
        return MakeFileError(error);
    };

    if (exists) {
        // Keep the old file's owner and group, then its permissions. Where the new file cannot
        // be given them (a user not in the file's group; root in a user namespace or on a
        // network folder that maps it to nobody), the file, which opened for writing, is
        // overwritten instead.
        struct stat made {};
        if (::fstat(fd.get(), &made) != 0) return fail(errno);
        if (made.st_uid != info.st_uid || made.st_gid != info.st_gid) {
            if (::fchown(fd.get(), info.st_uid, info.st_gid) != 0) {
                fd.close();
                ::unlink(temporary.c_str());
                return WriteInPlace(target, bytes);
            }
        }
        if (::fchmod(fd.get(), info.st_mode & 07777) != 0) return fail(errno);
    }
    if (const int error = WriteAll(fd.get(), bytes)) return fail(error);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (const int error = fd.close()) return fail(error);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);

    // Make the rename itself durable; a folder that cannot be synced is no failure of the save.
    Descriptor folder(OpenRetrying(ParentFolder(target).c_str(), O_RDONLY | O_DIRECTORY));
    if (folder.valid()) ::fsync(folder.get());
    return std::nullopt;
}

std::optional<FileError> AppendWhole(const std::string& path, std::string_view bytes,
                                     std::string_view prefixWhenEmpty, bool streamStarted) {
    FileSizeSignalIgnored guard;

    // An existing file is opened as it is; only a missing one is created, and then removed again
    // when the append fails, so that a failed first line leaves no empty file behind.
    bool created = false;
    int fdNumber = OpenRetrying(path.c_str(), O_WRONLY | O_APPEND);
    for (int attempt = 0; fdNumber < 0 && errno == ENOENT; ++attempt) {
        if (attempt == 3) {
            // The name keeps appearing and vanishing, or is a link to a missing file (which
            // O_EXCL does not follow): create it the plain way, and keep it after a failure.
            fdNumber = OpenRetrying(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
            break;
        }
        fdNumber = OpenRetrying(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0666);
        if (fdNumber >= 0) {
            created = true;
            break;
        }
        if (errno != EEXIST) break;
        fdNumber = OpenRetrying(path.c_str(), O_WRONLY | O_APPEND);  // made meanwhile
    }
    if (fdNumber < 0) return MakeFileError(errno);
    Descriptor fd(fdNumber);

    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return MakeFileError(errno);
    const bool regular = S_ISREG(info.st_mode);
    const off_t oldLength = regular ? info.st_size : 0;

    // Puts the file back as it was after a failure: cut to its old length (through the
    // descriptor, or by name once it is closed), and removed when this call created it and the
    // name still is that file, empty again. A failure here leaves the write's to be reported.
    auto putBack = [&](bool byName) {
        if (!regular) return;
        const int cut =
            byName ? ::truncate(path.c_str(), oldLength) : ::ftruncate(fd.get(), oldLength);
        struct stat named {};
        if (cut == 0 && created && ::stat(path.c_str(), &named) == 0 &&
            named.st_dev == info.st_dev && named.st_ino == info.st_ino && named.st_size == 0) {
            ::unlink(path.c_str());
        }
    };

    std::string_view lead;
    if (regular ? oldLength == 0 : !streamStarted) lead = prefixWhenEmpty;
    if (regular && oldLength > 0) lead = LineEndToMend(path, info);

    std::string line;
    if (!lead.empty()) {
        line.reserve(lead.size() + bytes.size());
        line.append(lead);
        line.append(bytes);
        bytes = line;
    }

    if (const int error = WriteAll(fd.get(), bytes)) {
        putBack(false);
        fd.close();
        return MakeFileError(error);
    }
    if (const int error = fd.close()) {
        // A delayed write error (a network file system, say): the line may be incomplete.
        putBack(true);
        return MakeFileError(error);
    }
    return std::nullopt;
}

std::string_view LineEndBeforeAppend(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return {};
    return LineEndToMend("/proc/self/fd/" + std::to_string(fd), info);
}

}  // namespace sequora
