/*
 * Supports tests with real files, a display that logs its calls, and code run under tighter
 * limits. RunInChild forks, applies the limits in the child and carries the work's text back
 * through a pipe. CanTestPermissions probes that path when the tests run as root. Setting up a
 * folder or writing a file throws on failure, while ReadBytes and WaitForFileSize report none, so
 * their callers must check what they got.
 */
#include "tests/support/TestSupport.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sequora::test {

TempFolder::TempFolder() {
#ifdef _WIN32
    // No mkdtemp: a random name, made only when it is new. Forward slashes, as in the paths
    // that the tests build from it.
    std::random_device seed;
    std::mt19937_64 random(seed());
    // create_directory returns false for a folder that already exists, so a taken name leads to
    // another draw, up to 100 in all.
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("sequora-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) m_path = candidate.generic_string();
    }
    if (m_path.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
    // mkdtemp replaces the six X in place, so the pattern must be a writable string; afterwards it
    // holds the name of the folder made.
    std::string pattern = (std::filesystem::temp_directory_path() / "sequora-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    // Reachable by the unprivileged child of RunInChild.
    std::filesystem::permissions(m_path, std::filesystem::perms::all);
#endif
}

TempFolder::~TempFolder() {
    // Errors are collected and dropped because an exception leaving a destructor would end the
    // test program.
    std::error_code ignored;
    // Folders made read-only by a test must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator enters a folder only on the next increment, so opening its permissions here
        // comes in time for the walk to go down into it.
        if (it->is_directory(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::all, ignored);
        }
    }
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        result.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting lets a test compare against a fixed list.
    std::sort(result.begin(), result.end());
    return result;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string AclGivingNobodyRead() {
    // Two 16-bit fields and one 32-bit field fill 8 bytes without padding, so entries can be
    // copied out raw: 4 bytes of version plus 5 * 8 gives 44.
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    const Entry entries[] = {
        {0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
    for (const Entry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
    return bytes;
}

void WaitForFileSize(const std::string& path, std::uintmax_t bytes, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // A file that does not exist yet counts as 0 bytes, so the wait may begin before its writer
    // creates it.
    auto size = [&] {
        std::error_code missing;
        const auto now = std::filesystem::file_size(path, missing);
        return missing ? 0 : now;
    };
    while (size() < bytes && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int WholeResultsLines(const std::string& text, int k) {
    int lines = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) return -1;
        const std::string line = text.substr(start, end - start);
        // Each field ends with a tab, the last one included: k = 10 needs 70 tabs. An empty line
        // fails the count first, so back() is not called on it.
        if (std::count(line.begin(), line.end(), '\t') != 40 + 3 * k || line.back() != '\t')
            return -1;
        ++lines;
        start = end + 2;
    }
    return lines;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void RecordingDisplay::setStatus(std::string_view caption) {
    events.push_back("status:" + std::string(caption));
    statuses.emplace_back(caption);
}

void RecordingDisplay::setProgressVisible(bool visible) {
    progressVisible = visible;
    events.push_back(std::string("visible:") + (visible ? "1" : "0"));
}

void RecordingDisplay::setProgress(float percent) {
    m_progress = percent;
    progressValues.push_back(percent);
}

void RecordingDisplay::setBusy(bool on) {
    busy = on;
    events.push_back(std::string("busy:") + (on ? "1" : "0"));
}

void RecordingDisplay::showMessage(const Message& message) {
    events.push_back("message:" + message.title + "|" + message.text);
    messages.push_back(message);
}

#ifdef _WIN32

// Windows has no fork, no user to drop to and no file size limit: the tests that need them skip,
// and the file layer's own Windows tests check its read-only and sharing refusals instead.
bool CanTestPermissions() { return false; }

std::optional<std::string> RunInChild(const ChildLimits&, const std::function<std::string()>&) {
    return std::nullopt;
}

#else

bool CanTestPermissions() {
    // Root may still be refused the change of user, so a trial child decides; a nullopt result
    // compares unequal to "ok".
    return ::geteuid() != 0 ||
           RunInChild({.dropPrivileges = true}, [] { return std::string("ok"); }) == "ok";
}

std::optional<std::string> RunInChild(const ChildLimits& limits,
                                      const std::function<std::string()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(pipeEnds[0]);
        bool ready = true;
        if (limits.dropPrivileges && ::geteuid() == 0) {
            // The user id goes last: once it is dropped, the process may no longer change its
            // groups.
            ready = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        }
        if (ready && limits.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(limits.fileSizeLimit),
                               static_cast<rlim_t>(limits.fileSizeLimit)};
            ready = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        // The first character tells the outcomes apart: "ok" travels as "+ok", an empty result as
        // "+", and a lone "-" means the limits were not applied.
        const std::string text = ready ? "+" + work() : std::string("-");
        const ssize_t written = ::write(pipeEnds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    // Reading comes before waitpid, since a child with more text than the pipe holds would block
    // while the parent waited for it. The loop ends once no write end is open, hence the close
    // above.
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The signal is checked before the text, so partial output from a killed child is not taken
    // for a result.
    if (text == "-") return std::nullopt;
    if (WIFSIGNALED(status))
        return "<child ended by signal " + std::to_string(WTERMSIG(status)) + ">";
    if (text.empty() || text[0] != '+') return std::string("<child failed>");
    return text.substr(1);
}

#endif

}  // namespace sequora::test
