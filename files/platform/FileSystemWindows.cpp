// FileSystem.h on Windows: the Win32 file calls on wide paths, with the behaviour of the POSIX
// form (FileSystemPosix.cpp) where Windows has the same thing, and its nearest form where not:
// - An item file is replaced through a temporary file in its folder, flushed with
//   FlushFileBuffers and moved over the target with ReplaceFileW, which keeps the old file's
//   attributes, security and creation time as the POSIX form keeps owner, group and mode. Where
//   that is refused, MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH replaces
//   it. A file with several hard links, a folder that may not be written and anything that is no
//   disk file are written in place. A read-only file is refused, as a write-protected one is.
// - Windows has no owner to keep apart from the security that ReplaceFileW keeps, no SIGXFSZ and
//   no /proc: the POSIX form's care for those has nothing to do here.
// - Handles are opened with every sharing mode, so that a reader elsewhere (an editor, a
//   spreadsheet that has a results file open for reading) does not make a save fail; a program
//   that holds a file open without sharing makes it fail with EACCES, whose message says so.
// Every handle is a Win32 handle written with WriteFile: there is no C runtime text mode on the
// way, so CR LF is written as it is and never doubled.

#include "files/FileSystem.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace sequora {

namespace {

// The errno of the same meaning as a Win32 error, so that callers and messages treat a failure
// alike on every system.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_CURRENT_DIRECTORY:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_NO_UNICODE_TRANSLATION:
            return EILSEQ;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        default:
            return EIO;
    }
}

int LastErrno() { return ErrnoOf(::GetLastError()); }

// A UTF-8 path as the wide path the W calls take; nullopt (EILSEQ) for bytes that are no UTF-8.
std::optional<std::wstring> Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                             static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          wide.data(), length);
    return wide;
}

// Closes the handle once, when the owner forgets to.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~Handle() {
        if (valid()) ::CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_handle(other.m_handle) {
        other.m_handle = INVALID_HANDLE_VALUE;
    }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            if (valid()) ::CloseHandle(m_handle);
            m_handle = other.m_handle;
            other.m_handle = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    // Closes now; returns the errno of a failed close, 0 on success.
    int close() {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) ? 0 : LastErrno();
    }

private:
    HANDLE m_handle;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Opens with every sharing mode; on failure `error` gets the errno, where a folder that the
// open refused reads as EISDIR, as open() and read() report it on POSIX systems.
Handle Open(const std::wstring& path, DWORD access, DWORD disposition, int& error) {
    const HANDLE handle = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        error = failure == ERROR_ACCESS_DENIED && IsFolder(path) ? EISDIR : ErrnoOf(failure);
    }
    return Handle(handle);
}

bool IsDiskFile(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

std::int64_t SizeOf(HANDLE handle) {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(handle, &size) ? size.QuadPart : -1;
}

// Writes every byte at the handle's position (or the end, for an append handle); returns 0 or
// the errno of the failure. WriteFile takes at most 4 GiB at once.
int WriteAll(HANDLE handle, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, data, piece, &written, nullptr)) return LastErrno();
        if (written == 0) return EIO;
        data += written;
        left -= written;
    }
    return 0;
}

// Reads the next piece; 0 bytes at the end. A pipe whose writer closed ends the same way.
int ReadPiece(HANDLE handle, char* buffer, std::size_t size, std::size_t& got) {
    DWORD n = 0;
    got = 0;
    if (!::ReadFile(handle, buffer, static_cast<DWORD>(size), &n, nullptr)) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return 0;
        return ErrnoOf(failure);
    }
    got = n;
    return 0;
}

// The part of a path up to and including its last separator ("" for a bare name), and the rest.
std::size_t NameStart(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    if (separator != std::string::npos) return separator + 1;
    // "C:name" is a name in the current folder of drive C.
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// The plain overwrite: truncate, write, and for a disk file flush to disk. A failure after the
// truncation leaves the file short; it is reported like any other.
std::optional<FileError> WriteInPlace(const std::wstring& path, std::string_view bytes,
                                      bool create = false) {
    int error = 0;
    Handle file = Open(path, GENERIC_WRITE, create ? OPEN_ALWAYS : OPEN_EXISTING, error);
    if (!file.valid()) return MakeFileError(error);
    if (IsDiskFile(file.get())) {
        LARGE_INTEGER start{};
        if (!::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) ||
            !::SetEndOfFile(file.get()))
            return MakeFileError(LastErrno());
    }
    if (const int failure = WriteAll(file.get(), bytes)) return MakeFileError(failure);
    if (IsDiskFile(file.get()) && !::FlushFileBuffers(file.get()))
        return MakeFileError(LastErrno());
    if (const int failure = file.close()) return MakeFileError(failure);
    return std::nullopt;
}

// The identity of an open file: its volume and its number on it.
struct FileIdentity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    DWORD links = 0;
    DWORD attributes = 0;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && high == other.high && low == other.low;
    }
};

std::optional<FileIdentity> IdentityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
                        info.nNumberOfLinks, info.dwFileAttributes};
}

// The rule of the torn last line (see FileSystem.h), read through a reader of its own that must
// be the same file as the one appended to; a file that cannot be read gets nothing.
std::string_view LineEndToMend(const std::wstring& path, const FileIdentity& appended,
                               std::int64_t size) {
    if (size <= 0) return {};
    int error = 0;
    Handle reader = Open(path, GENERIC_READ, OPEN_EXISTING, error);
    if (!reader.valid()) return {};
    const std::optional<FileIdentity> identity = IdentityOf(reader.get());
    if (!identity || !(*identity == appended)) return {};
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(size - 1) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size - 1) >> 32);
    char last = 0;
    DWORD n = 0;
    if (!::ReadFile(reader.get(), &last, 1, &n, &at) || n != 1 || last == '\n') return {};
    return last == '\r' ? std::string_view("\n") : std::string_view("\r\n");
}

// Cuts the named file to `length`; true on success.
bool CutByName(const std::wstring& path, std::int64_t length) {
    int error = 0;
    Handle file = Open(path, GENERIC_WRITE, OPEN_EXISTING, error);
    if (!file.valid()) return false;
    LARGE_INTEGER at{};
    at.QuadPart = length;
    return ::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.get());
}

// The byte far beyond any data that every append of this program locks (see AppendLock): it
// keeps out the other appenders, which lock it too, and no reader or writer of the file's real
// bytes (a Windows lock is mandatory for the bytes it covers). Held from construction, waiting
// while another appender holds it, to destruction; nothing is held on an invalid handle or
// where the file system has no locks.
class ByteLock {
public:
    explicit ByteLock(HANDLE handle) {
        if (handle == INVALID_HANDLE_VALUE) return;
        OVERLAPPED at = Byte();
        if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) m_handle = handle;
    }
    ~ByteLock() {
        if (m_handle == INVALID_HANDLE_VALUE) return;
        OVERLAPPED at = Byte();
        ::UnlockFileEx(m_handle, 0, 1, 0, &at);
    }
    ByteLock(const ByteLock&) = delete;
    ByteLock& operator=(const ByteLock&) = delete;
    bool held() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    static OVERLAPPED Byte() {
        OVERLAPPED at{};
        at.Offset = 0xFFFFFFFEu;
        at.OffsetHigh = 0x7FFFFFFFu;
        return at;
    }
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

}  // namespace

FileError MakeFileError(int number) { return FileError{number, std::strerror(number)}; }

FileBytes ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    FileBytes result;
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) {
        result.error = MakeFileError(EILSEQ);
        return result;
    }
    int error = 0;
    Handle file = Open(*wide, GENERIC_READ, OPEN_EXISTING, error);
    if (!file.valid()) {
        result.error = MakeOpenError(error);
        return result;
    }
    if (IsDiskFile(file.get())) {
        const std::int64_t size = SizeOf(file.get());
        if (size > 0 && static_cast<std::uint64_t>(size) > maxBytes) {
            result.error = MakeFileError(EFBIG);
            return result;
        }
        if (size > 0) result.bytes.reserve(static_cast<std::size_t>(size));
    }
    char buffer[64 * 1024];
    for (;;) {
        std::size_t n = 0;
        if (const int failure = ReadPiece(file.get(), buffer, sizeof buffer, n)) {
            result.error = MakeFileError(failure);
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        // The size seen before may be stale, and devices and pipes have none: count as we go.
        if (result.bytes.size() + n > maxBytes) {
            result.error = MakeFileError(EFBIG);
            result.bytes.clear();
            return result;
        }
        result.bytes.append(buffer, n);
    }
    return result;
}

std::optional<FileError> ReadFileInPieces(const std::string& path,
                                          const std::function<void(std::string_view)>& consume) {
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) return MakeFileError(EILSEQ);
    int error = 0;
    Handle file = Open(*wide, GENERIC_READ, OPEN_EXISTING, error);
    if (!file.valid()) return MakeOpenError(error);
    std::string buffer(1024 * 1024, '\0');
    for (;;) {
        std::size_t n = 0;
        if (const int failure = ReadPiece(file.get(), buffer.data(), buffer.size(), n))
            return MakeFileError(failure);
        if (n == 0) break;
        consume(std::string_view(buffer.data(), n));
    }
    return std::nullopt;
}

std::optional<FileError> WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::optional<std::wstring> wideTarget = Wide(path);
    if (!wideTarget) return MakeFileError(EILSEQ);
    std::wstring target = *wideTarget;
    std::string targetUtf8 = path;

    bool exists = false;
    DWORD oldAttributes = 0;
    {
        // Refuse what a plain open for writing would refuse (a read-only file, a file another
        // program holds without sharing), and look at what the name is.
        int error = 0;
        Handle probe = Open(target, GENERIC_WRITE, OPEN_EXISTING, error);
        if (!probe.valid()) {
            if (error != ENOENT) return MakeFileError(error);
            if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
                // A symbolic link to a file that is not there (yet): an overwrite creates that
                // file through the link, where a move would replace the link itself.
                return WriteInPlace(target, bytes, true);
            }
        } else {
            exists = true;
            if (!IsDiskFile(probe.get())) {
                probe.close();
                return WriteInPlace(target, bytes);
            }
            const std::optional<FileIdentity> identity = IdentityOf(probe.get());
            if (identity) oldAttributes = identity->attributes;
            // Every name of a file with several hard links must see the new bytes.
            if (identity && identity->links > 1) {
                probe.close();
                return WriteInPlace(target, bytes);
            }
            // A symbolic link is followed: the file it points at is replaced, the link stays.
            const DWORD attributes = ::GetFileAttributesW(target.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                wchar_t resolved[32768];
                const DWORD length = ::GetFinalPathNameByHandleW(
                    probe.get(), resolved, static_cast<DWORD>(std::size(resolved)),
                    FILE_NAME_NORMALIZED);
                if (length > 0 && length < std::size(resolved)) {
                    target.assign(resolved, length);
                    const int utf8Length =
                        ::WideCharToMultiByte(CP_UTF8, 0, resolved, static_cast<int>(length),
                                              nullptr, 0, nullptr, nullptr);
                    targetUtf8.assign(static_cast<std::size_t>(std::max(utf8Length, 0)), '\0');
                    ::WideCharToMultiByte(CP_UTF8, 0, resolved, static_cast<int>(length),
                                          targetUtf8.data(), utf8Length, nullptr, nullptr);
                }
            }
        }
    }

    static std::atomic<unsigned> counter{0};
    const std::size_t nameStart = NameStart(targetUtf8);
    const std::string stem = targetUtf8.substr(0, nameStart) + "." + targetUtf8.substr(nameStart) +
                             ".sequora-" + std::to_string(::GetCurrentProcessId()) + "-";
    std::wstring temporary;
    Handle file;
    int openError = 0;
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        const std::optional<std::wstring> name = Wide(stem + std::to_string(counter++));
        if (!name) return MakeFileError(EILSEQ);
        temporary = *name;
        file = Open(temporary, GENERIC_WRITE, CREATE_NEW, openError);
        if (!file.valid() && openError != EEXIST) break;
    }
    if (!file.valid()) {
        // A folder that may not be written, holding a file that may: overwrite the file.
        if (exists && openError == EACCES) return WriteInPlace(target, bytes);
        return MakeFileError(openError);
    }

    auto fail = [&](int error) -> std::optional<FileError> {
        if (file.valid()) file.close();
        ::DeleteFileW(temporary.c_str());
        return MakeFileError(error);
    };

    if (exists) {
        // The new file gets the old one's attributes, as the POSIX form gives it the old mode;
        // ReplaceFileW does so too, not every file system's form of it.
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        FILE_BASIC_INFO basic{};
        basic.FileAttributes =
            (oldAttributes & kKept) ? (oldAttributes & kKept) : FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic);
    }
    if (const int error = WriteAll(file.get(), bytes)) return fail(error);
    if (!::FlushFileBuffers(file.get())) return fail(LastErrno());
    if (const int error = file.close()) return fail(error);
    if (exists) {
        // ReplaceFileW gives the new file the old one's attributes, security and creation time.
        if (::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return std::nullopt;
        const DWORD failure = ::GetLastError();
        // The target is untouched after these; on a file system without ReplaceFileW's support
        // (some network shares) the move below still replaces it.
        if (failure != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            failure != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && failure != ERROR_INVALID_FUNCTION &&
            failure != ERROR_NOT_SUPPORTED && failure != ERROR_UNABLE_TO_REMOVE_REPLACED)
            return fail(ErrnoOf(failure));
    }
    if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(LastErrno());
    return std::nullopt;
}

std::optional<FileError> AppendWhole(const std::string& path, std::string_view bytes,
                                     std::string_view prefixWhenEmpty, bool streamStarted) {
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) return MakeFileError(EILSEQ);

    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file, as
    // O_APPEND does, whatever another appender wrote meanwhile. Reading the attributes and the
    // size needs no more.
    constexpr DWORD kAppend = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    // An existing file is opened as it is; only a missing one is created, and then removed again
    // when the append fails, so that a failed first line leaves no empty file behind.
    bool created = false;
    int error = 0;
    Handle file = Open(*wide, kAppend, OPEN_EXISTING, error);
    for (int attempt = 0; !file.valid() && error == ENOENT; ++attempt) {
        if (attempt == 3) {
            // The name keeps appearing and vanishing: create it the plain way, and keep it.
            file = Open(*wide, kAppend, OPEN_ALWAYS, error);
            break;
        }
        file = Open(*wide, kAppend, CREATE_NEW, error);
        if (file.valid()) {
            created = true;
            break;
        }
        if (error != EEXIST) break;
        file = Open(*wide, kAppend, OPEN_EXISTING, error);  // made meanwhile
    }
    if (!file.valid()) return MakeFileError(error);

    const bool regular = IsDiskFile(file.get());
    // The AppendLock's byte, locked through a handle with read access of its own (LockFileEx
    // needs read or write access, which the append handle lacks) from before the look at the
    // file's length and last byte to the end of any cut-back. Without it the append goes on.
    int lockError = 0;
    Handle lockHandle = regular ? Open(*wide, GENERIC_READ, OPEN_EXISTING, lockError) : Handle();
    const ByteLock lock(lockHandle.valid() ? lockHandle.get() : INVALID_HANDLE_VALUE);
    const std::int64_t oldLength = regular ? SizeOf(file.get()) : 0;
    if (oldLength < 0) return MakeFileError(LastErrno());
    const std::optional<FileIdentity> identity = regular ? IdentityOf(file.get()) : std::nullopt;
    // A read-only file is write-protected for appends too. Windows refuses the open itself; an
    // emulation running as root (wine) may not, so the attribute is looked at here as well.
    if (identity && (identity->attributes & FILE_ATTRIBUTE_READONLY)) return MakeFileError(EACCES);

    // Puts the file back as it was after a failure: cut to its old length by name (the append
    // handle may not change the length), and removed when this call created it and it is empty
    // again. A failure here leaves the write's to be reported.
    auto putBack = [&] {
        if (!regular) return;
        if (file.valid()) file.close();
        if (CutByName(*wide, oldLength) && created) {
            int reopenError = 0;
            Handle named = Open(*wide, FILE_READ_ATTRIBUTES, OPEN_EXISTING, reopenError);
            const std::optional<FileIdentity> now =
                named.valid() ? IdentityOf(named.get()) : std::nullopt;
            const bool same = now && identity && *now == *identity && SizeOf(named.get()) == 0;
            named.close();
            if (same) ::DeleteFileW(wide->c_str());
        }
    };

    std::string_view lead;
    if (regular ? oldLength == 0 : !streamStarted) lead = prefixWhenEmpty;
    if (regular && oldLength > 0 && identity)
        lead = MendInLineEndOf(LineEndToMend(*wide, *identity, oldLength), bytes);

    std::string line;
    if (!lead.empty()) {
        line.reserve(lead.size() + bytes.size());
        line.append(lead);
        line.append(bytes);
        bytes = line;
    }

    if (const int failure = WriteAll(file.get(), bytes)) {
        putBack();
        return MakeFileError(failure);
    }
    if (const int failure = file.close()) {
        putBack();
        return MakeFileError(failure);
    }
    return std::nullopt;
}

std::string_view LineEndBeforeAppend(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || !IsDiskFile(handle)) return {};
    const std::int64_t size = SizeOf(handle);
    const std::optional<FileIdentity> identity = IdentityOf(handle);
    if (size <= 0 || !identity) return {};
    // The handle may be open for writing only (a shell's `>>`): read through its path.
    wchar_t path[32768];
    const DWORD length = ::GetFinalPathNameByHandleW(
        handle, path, static_cast<DWORD>(std::size(path)), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= std::size(path)) return {};
    return LineEndToMend(std::wstring(path, length), *identity, size);
}

// The byte of ByteLock, locked through the descriptor's own handle (a standard output appended
// to with `>>` is opened for writing).
AppendLock::AppendLock(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || !IsDiskFile(handle)) return;
    OVERLAPPED lockByte{};
    lockByte.Offset = 0xFFFFFFFEu;
    lockByte.OffsetHigh = 0x7FFFFFFFu;
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockByte)) return;
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    m_locked = m_handle;
}

AppendLock::~AppendLock() {
    if (m_locked == -1) return;
    OVERLAPPED lockByte{};
    lockByte.Offset = 0xFFFFFFFEu;
    lockByte.OffsetHigh = 0x7FFFFFFFu;
    ::UnlockFileEx(reinterpret_cast<HANDLE>(m_handle), 0, 1, 0, &lockByte);
}

}  // namespace sequora
