// Process.h on Windows: a console control handler in place of SIGINT and SIGTERM, the console
// in place of a terminal, and WriteFile on the standard streams' handles in binary mode.

#include "cli/platform/Process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose declarations it uses.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace sequora::cli::platform {

namespace {

std::atomic<int> g_interrupt{0};
std::atomic<bool> g_waiting{false};
std::atomic<int> g_setsDone{0};
bool g_installed = false;  // the handler is in place (not so for a scorer run inside a test)

// Reports the interrupted run and ends the process, from the console handler's thread or from
// SetWaitingForInput.
[[noreturn]] void EndInterrupted(int signal) {
    const int sets = g_setsDone.load();
    const std::string text = "sequora-score: interrupted after " + std::to_string(sets) +
                             (sets == 1 ? " set\n" : " sets\n");
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
    ::ExitProcess(static_cast<UINT>(128 + signal));
}

// Runs on a thread of its own that the system starts for each event. The first Ctrl+C or
// Ctrl+Break only raises the flag; a second is left to the default handler, which ends the
// process at once, as the second signal does on POSIX systems. For a closed console, a log-off
// or a shutdown the system ends the process as soon as the handler returns (or after about five
// seconds): the handler waits, so that the scorer finishes the set it is writing and ends the
// process itself, with its own status, when main returns.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: {
            int none = 0;
            if (!g_interrupt.compare_exchange_strong(none, kInterrupt)) return FALSE;
            if (g_waiting) EndInterrupted(kInterrupt);
            return TRUE;
        }
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            int none = 0;
            g_interrupt.compare_exchange_strong(none, kTerminate);
            if (g_waiting) EndInterrupted(kTerminate);
            ::Sleep(4500);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

void PrepareStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (HandleOf(fd) == INVALID_HANDLE_VALUE) {
            // Read-only on purpose: a write to the stand-in of a closed output fails with EBADF.
            const int standIn = ::_open("NUL", _O_RDONLY | _O_BINARY);
            if (standIn >= 0 && standIn != fd) {
                ::_dup2(standIn, fd);
                ::_close(standIn);
            }
        }
        // The C runtime would turn every LF written through a text-mode stream into CR LF:
        // results lines already end with CR LF, and every output must be the same bytes as on
        // other systems.
        ::_setmode(fd, _O_BINARY);
    }
}

void InstallInterruptHandling() {
    // A closed pipe fails WriteFile with ERROR_NO_DATA and a full disk with ERROR_DISK_FULL:
    // neither ends the process, so there is nothing to ignore.
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    g_installed = true;
}

void HoldInterruptsOnThisThread(bool) {}

int InterruptSignal() { return g_interrupt.load(); }

void SetWaitingForInput(bool waiting, int setsDone) {
    if (!g_installed) return;
    g_setsDone = setsDone;
    g_waiting = waiting;
    if (waiting && g_interrupt.load() != 0) EndInterrupted(g_interrupt.load());
}

void ClearInterrupt() { g_interrupt.store(0); }

namespace {

std::string Utf8(const wchar_t* wide, std::size_t length) {
    if (length == 0) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr,
                          nullptr);
    return text;
}

std::wstring WideOf(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return wide;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
    return arguments;
}

std::optional<std::vector<std::string>> ExpandFileArgument(const std::string& argument) {
    const std::size_t nameStart = argument.find_last_of("/\\:") + 1;  // npos + 1 is 0
    if (argument.find_first_of("*?", nameStart) == std::string::npos)
        return std::vector<std::string>{argument};
    const std::string folder = argument.substr(0, nameStart);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(WideOf(argument).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::wstring> names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    if (names.empty()) return std::nullopt;
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        const int order = ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                 static_cast<int>(b.size()), TRUE);
        return order == CSTR_EQUAL ? a < b : order == CSTR_LESS_THAN;
    });
    std::vector<std::string> files;
    for (const std::wstring& name : names) files.push_back(folder + Utf8(name.data(), name.size()));
    return files;
}

bool IsTerminal(int fd) {
    // _isatty is also true for the NUL device; only a console has a console mode.
    DWORD mode = 0;
    const HANDLE handle = HandleOf(fd);
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

WritePosition PositionOfNextWrite(int fd) {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) return {};
    LARGE_INTEGER size{}, position{}, zero{};
    if (!::GetFileSizeEx(handle, &size)) return {};
    // A handle opened for appending only writes at the end whatever its pointer says; a shell's
    // `>>` also moves the pointer there.
    if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) position = size;
    return WritePosition{size.QuadPart, position.QuadPart};
}

int WriteAll(int fd, const char* data, std::size_t count, std::size_t* written) {
    if (written) *written = 0;
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return EBADF;
    std::size_t left = count;
    auto fail = [&](int error) {
        if (written) *written = count - left;
        return error;
    };
    while (left > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD done = 0;
        if (!::WriteFile(handle, data, piece, &done, nullptr)) {
            switch (::GetLastError()) {
                case ERROR_BROKEN_PIPE:
                case ERROR_NO_DATA:
                    return fail(EPIPE);
                case ERROR_DISK_FULL:
                case ERROR_HANDLE_DISK_FULL:
                    return fail(ENOSPC);
                case ERROR_ACCESS_DENIED:
                case ERROR_INVALID_HANDLE:
                    return fail(EBADF);  // the read-only stand-in of a closed stream
                case ERROR_FILE_TOO_LARGE:
                    return fail(EFBIG);
                default:
                    return fail(EIO);
            }
        }
        if (done == 0) return fail(EIO);
        data += done;
        left -= done;
    }
    return fail(0);
}

bool CutBack(int fd, std::int64_t length) {
    const HANDLE handle = HandleOf(fd);
    LARGE_INTEGER at{};
    at.QuadPart = length;
    return handle != INVALID_HANDLE_VALUE && ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) &&
           ::SetEndOfFile(handle);
}

}  // namespace sequora::cli::platform
