// The primitives of FilePrimitives.h, and the rest of FileSystem.h, on Windows: the Win32 file
// calls on wide paths. The policy over them is the one of every system (files/Appending.cpp,
// files/Saving.cpp); where Windows differs is here:
// - An item file's temporary file is published with ReplaceFileW, which keeps the old file's
//   attributes, security and creation time as the POSIX form keeps owner, group and mode. Where
//   that is refused, MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH replaces
//   it. A read-only file is refused, as a write-protected one is. Windows reserves no space
//   without changing the length, so an overwrite in place writes the bytes beyond the old end
//   first.
// - The lock of the appends is a LockFileEx on one byte far beyond any data, so that readers and
//   writers of the real bytes are not kept out (a Windows lock is mandatory).
// - Windows has no owner to keep apart from the security that ReplaceFileW keeps, no SIGXFSZ and
//   no /proc: the POSIX form's care for those has nothing to do here.
// - Handles are opened with every sharing mode, so that a reader elsewhere (an editor, a
//   spreadsheet that has a results file open for reading) does not make a save fail; a program
//   that holds a file open without sharing makes it fail with EACCES, whose message says so.
// Every handle is a Win32 handle written with WriteFile: there is no C runtime text mode on the
// way, so CR LF is written as it is and never doubled.

#include "files/FileSystem.h"
#include "files/platform/FaultInjection.h"
#include "files/platform/FilePrimitives.h"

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
#include <cwchar>
#include <vector>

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

// Whether a test build's fault injection makes the call `name` fail now: the error of the
// injected errno's meaning is then set as Win32 sets its own (see the calls in `win` below).
namespace win {
#ifdef SEQUORA_FAULT_INJECTION
bool Injected(const char* name) {
    if (!faults::Inject(name)) return false;
    ::SetLastError(errno == ENOSPC   ? ERROR_DISK_FULL
                   : errno == EACCES ? ERROR_ACCESS_DENIED
                                     : ERROR_GEN_FAILURE);
    return true;
}
#else
constexpr bool Injected(const char*) { return false; }
#endif
}  // namespace win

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
    // Gives the handle up to the caller, who closes it.
    HANDLE release() {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    // Closes now; returns the errno of a failed close, 0 on success.
    int close() {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        // A failed close has still released the handle.
        const bool closed = ::CloseHandle(handle);
        if (win::Injected("close")) return LastErrno();
        return closed ? 0 : LastErrno();
    }

private:
    HANDLE m_handle;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The Win32 calls of a save that change a file, each through the fault injection of a test
// build (files/platform/FaultInjection.h), where an injected failure reads as Win32 reports one:
// FALSE, with the error of the injected errno's meaning. Windows interrupts no call: EINTR is
// not injected here.
namespace win {
BOOL Delete(const std::wstring& path) { return !Injected("unlink") && ::DeleteFileW(path.c_str()); }
BOOL Replace(const std::wstring& target, const std::wstring& replacement) {
    return !Injected("rename") && ::ReplaceFileW(target.c_str(), replacement.c_str(), nullptr,
                                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
}
BOOL Move(const std::wstring& from, const std::wstring& to) {
    return !Injected("rename") && ::MoveFileExW(from.c_str(), to.c_str(),
                                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}
}  // namespace win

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

// Open for a save, through the fault injection of a test build.
Handle OpenForChange(const std::wstring& path, DWORD access, DWORD disposition, int& error) {
    if (win::Injected("open")) {
        error = LastErrno();
        return Handle();
    }
    return Open(path, access, disposition, error);
}

bool IsDiskFile(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

std::int64_t SizeOf(HANDLE handle) {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(handle, &size) ? size.QuadPart : -1;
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

// The name for the class above where Handle means the primitives' own.
using OwnedHandle = Handle;

}  // namespace

// The primitives of FilePrimitives.h on Win32 handles.
namespace primitive {

namespace {

HANDLE Win(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// The byte that every append of this program locks (see ByteLock).
OVERLAPPED LockByte() {
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    return at;
}

// The file's number on its volume (FileInternalInformation), without the volume's serial
// number, which costs a look at the volume on every call (half a millisecond under wine, for
// every block of an append): the appends compare the file a name has now with the one they
// hold, in the same folder, where the number alone tells them apart.
bool FileNumber(HANDLE handle, std::uint64_t& number) {
    struct IoStatus {
        void* status;
        ULONG_PTR information;
    };
    using Query = LONG(NTAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
    static const Query query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    constexpr int kFileInternalInformation = 6;
    LARGE_INTEGER index{};
    IoStatus io{};
    if (query && query(handle, &io, &index, sizeof index, kFileInternalInformation) >= 0) {
        number = static_cast<std::uint64_t>(index.QuadPart);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    number = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

int StatusFromHandle(HANDLE handle, Status& status) {
    status = Status{};
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        status.kind = Kind::Other;
        return 0;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size) || !FileNumber(handle, status.number)) return LastErrno();
    status.kind = Kind::Regular;
    status.size = size.QuadPart;
    return 0;
}

}  // namespace

int OpenForAppend(const std::string& path, Creation creation, bool, Handle& handle) {
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) return EILSEQ;
    const DWORD disposition = creation == Creation::New      ? CREATE_NEW
                              : creation == Creation::Either ? OPEN_ALWAYS
                                                             : OPEN_EXISTING;
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file, as
    // O_APPEND does. Read access too, where the file allows it, for the lock (LockFileEx needs
    // read or write access).
    constexpr DWORD kAppend = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    int error = 0;
    OwnedHandle file = Open(*wide, kAppend | FILE_READ_DATA, disposition, error);
    if (!file.valid() && error == EACCES) file = Open(*wide, kAppend, disposition, error);
    if (!file.valid()) return error;
    // A read-only file is write-protected for appends too. Windows refuses the open itself; an
    // emulation running as root (wine) may not, so the attribute is looked at here as well.
    FILE_BASIC_INFO basic{};
    if (IsDiskFile(file.get()) &&
        ::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY))
        return EACCES;
    handle = reinterpret_cast<Handle>(file.release());
    return 0;
}

int StatusOf(Handle handle, Status& status) { return StatusFromHandle(Win(handle), status); }

int SizeOf(Handle handle, std::int64_t& size) {
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(Win(handle), &length)) return LastErrno();
    size = length.QuadPart;
    return 0;
}

int StatusOfPath(const std::string& path, Status& status) {
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) return EILSEQ;
    const HANDLE file = ::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastErrno();
    const int error = StatusFromHandle(file, status);
    ::CloseHandle(file);
    return error;
}

int TryLock(Handle handle) {
    OVERLAPPED at = LockByte();
    if (::LockFileEx(Win(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &at))
        return 0;
    const DWORD failure = ::GetLastError();
    if (failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING) return EWOULDBLOCK;
    // A handle without read access cannot lock: as where the file system has no locks.
    if (failure == ERROR_ACCESS_DENIED || failure == ERROR_INVALID_FUNCTION ||
        failure == ERROR_NOT_SUPPORTED)
        return ENOLCK;
    return ErrnoOf(failure);
}

int Unlock(Handle handle) {
    OVERLAPPED at = LockByte();
    return ::UnlockFileEx(Win(handle), 0, 1, 0, &at) ? 0 : LastErrno();
}

bool LocksUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

int Write(Handle handle, const char* data, std::size_t count, std::size_t& written) {
    DWORD n = 0;
    written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!::WriteFile(Win(handle), data, piece, &n, nullptr)) return LastErrno();
    written = n;
    return 0;
}

int LastByte(const std::string& path, Handle handle, const Status& status, char& last) {
    if (status.size <= 0) return ENOENT;
    // Through the append handle, which has read access where the file allows it.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(status.size - 1) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(status.size - 1) >> 32);
    DWORD n = 0;
    if (::ReadFile(Win(handle), &last, 1, &n, &at) && n == 1) return 0;
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) return ENOENT;
    int error = 0;
    OwnedHandle reader = Open(*wide, GENERIC_READ, OPEN_EXISTING, error);
    std::uint64_t number = 0;
    if (!reader.valid() || !FileNumber(reader.get(), number) || number != status.number)
        return ENOENT;
    if (!::ReadFile(reader.get(), &last, 1, &n, &at) || n != 1) return ENOENT;
    return 0;
}

int CutTo(const std::string& path, Handle handle, std::int64_t length) {
    // The append handle may not change the length: a handle of its own, by name, checked to be
    // the same file.
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) return EILSEQ;
    int error = 0;
    OwnedHandle file = Open(*wide, GENERIC_WRITE, OPEN_EXISTING, error);
    if (!file.valid()) return error;
    std::uint64_t named = 0, appended = 0;
    if (!FileNumber(file.get(), named) || !FileNumber(Win(handle), appended) || named != appended)
        return ENOENT;
    LARGE_INTEGER at{};
    at.QuadPart = length;
    if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.get()))
        return LastErrno();
    return 0;
}

int Remove(const std::string& path) {
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) return EILSEQ;
    return ::DeleteFileW(wide->c_str()) ? 0 : LastErrno();
}

int Close(Handle handle) { return ::CloseHandle(Win(handle)) ? 0 : LastErrno(); }

void Pause(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

int OpenForOverwrite(const std::string& path, bool create, Handle& handle, bool& readable) {
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) return EILSEQ;
    const DWORD disposition = create ? OPEN_ALWAYS : OPEN_EXISTING;
    int error = 0;
    OwnedHandle file = Open(*wide, GENERIC_READ | GENERIC_WRITE, disposition, error);
    readable = file.valid();
    if (!file.valid() && error == EACCES)
        file = Open(*wide, GENERIC_WRITE, disposition, error);  // writable only
    if (!file.valid()) return error;
    handle = reinterpret_cast<Handle>(file.release());
    return 0;
}

int OpenForStream(const std::string& path, Handle& handle) {
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) return EILSEQ;
    int error = 0;
    OwnedHandle file = Open(*wide, GENERIC_WRITE, OPEN_EXISTING, error);
    if (!file.valid()) return error;
    handle = reinterpret_cast<Handle>(file.release());
    return 0;
}

namespace {
OVERLAPPED At(std::int64_t at) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(at) & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
    return position;
}
}  // namespace

int ReadAt(Handle handle, char* data, std::size_t count, std::int64_t at, std::size_t& done) {
    OVERLAPPED position = At(at);
    DWORD n = 0;
    done = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!::ReadFile(Win(handle), data, piece, &n, &position)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        return LastErrno();
    }
    done = n;
    return 0;
}

int WriteAt(Handle handle, const char* data, std::size_t count, std::int64_t at,
            std::size_t& done) {
    OVERLAPPED position = At(at);
    DWORD n = 0;
    done = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!::WriteFile(Win(handle), data, piece, &n, &position)) return LastErrno();
    done = n;
    return 0;
}

// Windows reserves no space without changing the length that a failure could leave: the
// caller writes the bytes beyond the old end first.
int Reserve(Handle, std::int64_t, std::int64_t) { return EOPNOTSUPP; }

int Truncate(Handle handle, std::int64_t length) {
    LARGE_INTEGER at{};
    at.QuadPart = length;
    if (!::SetFilePointerEx(Win(handle), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(Win(handle)))
        return LastErrno();
    return 0;
}

int Flush(Handle handle) {
    // Only a disk file has buffers to flush (the NUL device, a console refuse).
    if (::GetFileType(Win(handle)) != FILE_TYPE_DISK) return 0;
    return ::FlushFileBuffers(Win(handle)) ? 0 : LastErrno();
}

int ListNames(const std::string& folder, const std::string& prefix,
              std::vector<std::string>& names) {
    const bool separated =
        folder.empty() || folder.back() == '/' || folder.back() == '\\' || folder.back() == ':';
    const std::optional<std::wstring> pattern =
        Wide((separated ? folder : folder + "/") + prefix + "*");
    if (!pattern) return EILSEQ;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern->c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        return failure == ERROR_FILE_NOT_FOUND ? 0 : ErrnoOf(failure);
    }
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::size_t length = std::wcslen(found.cFileName);
        const int size = ::WideCharToMultiByte(
            CP_UTF8, 0, found.cFileName, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        std::string name(static_cast<std::size_t>(std::max(size, 0)), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, found.cFileName, static_cast<int>(length), name.data(),
                              size, nullptr, nullptr);
        // FindFirstFileW matches without regard to case, and short names too: the prefix exactly.
        if (name.rfind(prefix, 0) == 0) names.push_back(std::move(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return 0;
}

bool ProcessEnded(long pid) {
    if (pid <= 0 || static_cast<DWORD>(pid) == ::GetCurrentProcessId()) return false;
    if (const HANDLE process =
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid))) {
        DWORD code = 0;
        const bool alive = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
        ::CloseHandle(process);
        return !alive;
    }
    // No such process; one that is there but not ours to look at lives.
    return ::GetLastError() == ERROR_INVALID_PARAMETER;
}

void RemoveUnused(const std::string& path) {
    if (const std::optional<std::wstring> wide = Wide(path)) ::DeleteFileW(wide->c_str());
}

namespace {
std::string Utf8Of(const wchar_t* wide, std::size_t length) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr,
                          nullptr);
    return text;
}
}  // namespace

int InspectForSave(const std::string& path, SaveTarget& target) {
    target = SaveTarget{};
    target.path = path;
    const std::optional<std::wstring> wide = Wide(path);
    if (!wide) return EILSEQ;
    // Refuse what a plain open for writing would refuse (a read-only file, a file another
    // program holds without sharing, a folder: EISDIR), and look at what the name is.
    int error = 0;
    OwnedHandle probe = OpenForChange(*wide, GENERIC_WRITE, OPEN_EXISTING, error);
    if (!probe.valid()) {
        if (error != ENOENT) return error;
        // A symbolic link to a file that is not there (yet): an overwrite creates that file
        // through the link, where a move would replace the link itself.
        target.found = ::GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES
                           ? SaveTarget::Found::LinkToMissing
                           : SaveTarget::Found::Missing;
        return 0;
    }
    if (!IsDiskFile(probe.get())) {
        target.found = SaveTarget::Found::Other;
        return 0;
    }
    // Every name of a file with several hard links must see the new bytes.
    const std::optional<FileIdentity> identity = IdentityOf(probe.get());
    target.inPlace = identity && identity->links > 1;
    // A symbolic link is followed: the file it points at is replaced, the link stays.
    const DWORD attributes = ::GetFileAttributesW(wide->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        std::wstring resolved(32768, L'\0');
        const DWORD length =
            ::GetFinalPathNameByHandleW(probe.get(), resolved.data(),
                                        static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
        if (length > 0 && length < resolved.size()) target.path = Utf8Of(resolved.data(), length);
    }
    target.found = SaveTarget::Found::Regular;
    target.probe = reinterpret_cast<Handle>(probe.release());
    return 0;
}

void TemporaryPlace(const std::string& target, std::string& folder, std::string& stem) {
    const std::size_t nameStart = NameStart(target);
    folder = target.substr(0, nameStart);
    stem = "." + target.substr(nameStart) + ".sequora-";
}

int CreateTemporary(const std::string& target, Temporary& temporary) {
    static std::atomic<unsigned> counter{0};
    std::string folder, stem;
    TemporaryPlace(target, folder, stem);
    const std::string start = folder + stem + std::to_string(::GetCurrentProcessId()) + "-";
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = start + std::to_string(counter++);
        const std::optional<std::wstring> wide = Wide(name);
        if (!wide) return EILSEQ;
        OwnedHandle file = OpenForChange(*wide, GENERIC_WRITE, CREATE_NEW, error);
        if (file.valid()) {
            temporary.name = name;
            temporary.handle = reinterpret_cast<Handle>(file.release());
            return 0;
        }
        if (error != EEXIST) break;
    }
    return error;
}

// The new file gets the old one's attributes, as the POSIX form gives it the old mode;
// ReplaceFileW does so too, not every file system's form of it. Its security and creation time
// come with ReplaceFileW.
int CopyMetadata(Handle from, Temporary& temporary) {
    const std::optional<FileIdentity> identity = IdentityOf(Win(from));
    const DWORD old = identity ? identity->attributes : 0;
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = (old & kKept) ? (old & kKept) : FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(Win(temporary.handle), FileBasicInfo, &basic, sizeof basic);
    return 0;
}

int Publish(Temporary& temporary, const std::string& target, bool replacing) {
    // ReplaceFileW and MoveFileExW take a closed replacement.
    OwnedHandle file(Win(temporary.handle));
    temporary.handle = kNoHandle;
    if (const int error = file.close()) return error;
    const std::optional<std::wstring> wideTarget = Wide(target);
    const std::optional<std::wstring> wideTemporary = Wide(temporary.name);
    if (!wideTarget || !wideTemporary) return EILSEQ;
    if (replacing) {
        // ReplaceFileW gives the new file the old one's attributes, security and creation time.
        if (win::Replace(*wideTarget, *wideTemporary)) {
            temporary.name.clear();
            return 0;
        }
        const DWORD failure = ::GetLastError();
        // The target is untouched after these; on a file system without ReplaceFileW's support
        // (some network shares) the move below still replaces it.
        if (failure != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            failure != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && failure != ERROR_INVALID_FUNCTION &&
            failure != ERROR_NOT_SUPPORTED && failure != ERROR_UNABLE_TO_REMOVE_REPLACED)
            return ErrnoOf(failure);
    }
    if (!win::Move(*wideTemporary, *wideTarget)) return LastErrno();
    temporary.name.clear();
    return 0;
}

void Discard(Temporary& temporary) {
    if (temporary.handle != kNoHandle) OwnedHandle(Win(temporary.handle)).close();
    temporary.handle = kNoHandle;
    if (!temporary.name.empty())
        if (const std::optional<std::wstring> wide = Wide(temporary.name)) win::Delete(*wide);
    temporary.name.clear();
}

// Windows makes a move durable with MOVEFILE_WRITE_THROUGH, and ReplaceFileW on its own.
void SyncFolder(const std::string&) {}

}  // namespace primitive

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
    // Polled, so that a stop request (Ctrl+C) ends the wait.
    for (int pause = 1;; pause = std::min(pause * 2, 20)) {
        const int error = primitive::TryLock(reinterpret_cast<primitive::Handle>(handle));
        if (error == 0) break;
        if (error != EWOULDBLOCK || StopRequested()) {
            m_stopped = error == EWOULDBLOCK;
            return;
        }
        primitive::Pause(pause);
    }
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
