#pragma once
// The scorer's one seam to the operating system as a process: its standard streams, the signals
// or console events that stop it, and the writes to its standard output. Each system has its own
// implementation beside this header, and CMake builds the one of the target system:
// ProcessPosix.cpp (signals, isatty, write) and ProcessWindows.cpp (a console control handler,
// GetConsoleMode, WriteFile on the stream's handle in binary mode).
//
// Descriptors are the C runtime's numbers on every system (0, 1, 2 are the standard streams);
// failures are errno numbers, a Windows error given the errno of the same meaning.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sequora::cli::platform {

// The signal numbers whose 128 + N the scorer exits with: an interrupt (Ctrl+C), a request to
// terminate (SIGTERM; on Windows a closed console, a log-off or a shutdown) and a pipe closed by
// its reader. The same numbers on every system, so that the exit statuses are the same.
inline constexpr int kInterrupt = 2;
inline constexpr int kTerminate = 15;
inline constexpr int kClosedPipe = 13;

// Opens a stand-in on a closed standard stream (0, 1, 2), so that a file the scorer opens never
// takes its number: a write to a closed standard output then fails with EBADF, as it would have
// without the stand-in. On Windows the standard streams are also put into binary mode, so that
// no CR LF is ever doubled.
void PrepareStandardStreams();

// Makes a closed pipe and a file size limit fail the write (EPIPE, EFBIG) instead of ending the
// process, and makes the first interrupt or terminate request (on POSIX systems also a hang-up
// or a quit request) only raise the flag read by InterruptSignal, unless the scorer is waiting
// for input (SetWaitingForInput); a second such request ends the process at once. On Windows Ctrl+C
// and Ctrl+Break count as kInterrupt and a closed console window, a log-off and a shutdown as
// kTerminate; for those the system ends the process a few seconds after the request, so the
// scorer has that long to finish the set it is writing.
void InstallInterruptHandling();

// 0 until an interrupt or terminate request arrives, then its signal number: kInterrupt or
// kTerminate; on POSIX systems also SIGHUP and SIGQUIT, which are handled as SIGTERM is (the line
// in hand is finished, then the scorer ends with 128 + their number).
int InterruptSignal();

// Says whether the scorer is only waiting for input, with everything it has done written out:
// opening or reading a file that may be a FIFO nobody writes to, or an input that never ends.
// While it is, the first interrupt or terminate request ends the process at once, with
// "sequora-score: interrupted after N sets" (N = `setsDone`; "1 set") on standard error and the
// status 128 + its signal number, since no line is being written; a request that came just
// before does the same at this call. Otherwise a request only raises the flag above.
void SetWaitingForInput(bool waiting, int setsDone = 0);

// With `hold`, keeps the interrupt and terminate requests (and on POSIX systems the hang-up
// and quit requests) off the calling thread, and off every thread it starts meanwhile, which
// starts with its mask; without, gives the calling thread its mask of before back. For the
// threads that only score: the system then hands the requests to the thread that writes, which
// finishes the line in hand or, while it only waits, ends the process with nothing half
// written. Nothing on Windows, where the console control handler runs on a thread of its own.
void HoldInterruptsOnThisThread(bool hold);

// For tests: forget an interrupt.
void ClearInterrupt();

// The program's arguments after its name, in UTF-8: on POSIX systems argv as it is; on Windows
// the command line as the system keeps it, in UTF-16 (GetCommandLineW), split by the C runtime's
// rules (CommandLineToArgvW), so that names in any script arrive whole, whatever the ANSI code
// page (argv would have them in it, with "?" for what it lacks).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The names that a file argument stands for. On Windows, where neither cmd.exe nor PowerShell
// expands wildcards, a `*` or `?` in the argument's last part matches the files (not folders) of
// its folder, as Windows matches names (without regard to case); they are given sorted by name
// without regard to case, with the folder part as it was typed; nullopt when none matches. On
// POSIX systems the shell has expanded them already: the argument itself.
std::optional<std::vector<std::string>> ExpandFileArgument(const std::string& argument);

// True when `fd` is a terminal (on Windows: a console).
bool IsTerminal(int fd);

// Where a write to `fd` lands: for a regular file, its length and the position of the next
// write (its end when the file is open for appending); -1 for both otherwise.
struct WritePosition {
    std::int64_t length = -1;
    std::int64_t position = -1;
};
WritePosition PositionOfNextWrite(int fd);

// Writes every byte to `fd`, carrying on after interrupted calls; 0 or the errno of the failure
// (EPIPE for a pipe closed by its reader). A write that makes no progress counts as EIO.
// `written`, when given, gets the number of bytes that reached the file.
int WriteAll(int fd, const char* data, std::size_t count, std::size_t* written = nullptr);

// Cuts the regular file open on `fd` back to `length` and puts the position there; false when
// that fails.
bool CutBack(int fd, std::int64_t length);

}  // namespace sequora::cli::platform
