#pragma once
// Helpers shared by the engine's tests: a temporary folder, whole-file bytes, a display that
// records what the engine shows, and running a piece of code in a child process with fewer
// privileges or a file size limit.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Display.h"

namespace sequora::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Names in the folder, sorted (to see that no temporary file was left behind).
    std::vector<std::string> names() const;

private:
    std::string m_path;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// The bytes of a POSIX ACL (the value of the extended attribute system.posix_acl_access or
// system.posix_acl_default) giving user 65534 read access: version 2, then the entries sorted by
// tag: owner rw, user 65534 r, group r, mask r, other none.
std::string AclGivingNobodyRead();

// Waits until the file at `path` holds at least `bytes` bytes, or `seconds` have passed.
void WaitForFileSize(const std::string& path, std::uintmax_t bytes, int seconds);

// The number of lines of `text` when every one is a whole results line of 40 + 3k fields ended by
// CR LF; -1 when any is not.
int WholeResultsLines(const std::string& text, int k);

// A display that records what the engine shows. `events` holds the calls that change what a
// user sees apart from the percentage, in order, one line each: "status:<caption>",
// "visible:<0|1>", "busy:<0|1>", "message:<title>|<text>". Every percentage set is in
// `progressValues` and reads back through progress(); the other fields keep the last state
// and the number of yields.
class RecordingDisplay : public Display {
public:
    void setStatus(std::string_view caption) override;
    void setProgressVisible(bool visible) override;
    void setProgress(float percent) override;
    float progress() const override { return m_progress; }
    void setBusy(bool on) override;
    void yield() override { ++yields; }
    void showMessage(const Message& message) override;

    std::vector<std::string> events;
    std::vector<std::string> statuses;
    std::vector<float> progressValues;
    std::vector<Message> messages;
    bool progressVisible = false;
    bool busy = false;
    int yields = 0;

private:
    float m_progress = 0;
};

struct ChildLimits {
    bool dropPrivileges = false;  // run as uid/gid 65534 (needs root; otherwise already not root)
    long fileSizeLimit = -1;      // RLIMIT_FSIZE in bytes, -1 for none
};

// Runs `work` in a forked child with the given limits and returns the text it produced, or
// nullopt when the limits cannot be applied (the caller skips). A child that dies returns
// "<child ended by signal N>", which no test expects. The child must not use gtest.
std::optional<std::string> RunInChild(const ChildLimits& limits,
                                      const std::function<std::string()>& work);

// True when permission tests mean anything: root ignores write protection, so they need a
// child that drops privileges; an ordinary user is refused anyway.
bool CanTestPermissions();

}  // namespace sequora::test
