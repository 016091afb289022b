// A run's texts appended in blocks (AppendingFile), on every system: whole texts in blocks, the
// header once, the name looked at again before each block, and a wait for another writer's lock
// that goes on until the lock is free or a stop is requested.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "files/FileSystem.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

const std::string kHeader = "a,b\r\n";
const std::string kText = "1,2\r\n";  // 5 bytes

TEST(AppendingFile, WritesBlocksOfWholeTextsAndTheHeaderOnce) {
    TempFolder folder;
    const std::string path = folder.file("study.csv");
    AppendingFile file(path, kHeader, 12);
    EXPECT_EQ(file.add(kText), std::nullopt);
    EXPECT_EQ(file.add(kText), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(path)) << "10 bytes wait for the block of 12";
    EXPECT_EQ(file.add(kText), std::nullopt);
    EXPECT_EQ(ReadBytes(path), kHeader + kText + kText + kText);
    EXPECT_EQ(file.written(), 3);
    EXPECT_EQ(file.add(kText), std::nullopt);
    EXPECT_EQ(file.finish(), std::nullopt);
    EXPECT_EQ(ReadBytes(path), kHeader + kText + kText + kText + kText);
    EXPECT_EQ(file.written(), 4);

    // A later run onto a file whose last line was torn: the line is ended, no header.
    WriteBytes(path, kHeader + "1,");
    AppendingFile again(path, kHeader);
    again.add(kText);
    EXPECT_EQ(again.finish(), std::nullopt);
    EXPECT_EQ(ReadBytes(path), kHeader + "1,\r\n" + kText);
}

TEST(AppendingFile, EachBlockGoesToWhatTheNameIsNow) {
    TempFolder folder;
    const std::string path = folder.file("study.csv");
    AppendingFile file(path, kHeader, 1);
    ASSERT_EQ(file.add(kText), std::nullopt);
    // A save replaces the file (a new file renamed over the name): the next block goes there.
    WriteBytes(folder.file("new.csv"), kHeader + "9,9\r\n");
    std::filesystem::rename(folder.file("new.csv"), path);
    ASSERT_EQ(file.add(kText), std::nullopt);
    EXPECT_EQ(ReadBytes(path), kHeader + "9,9\r\n" + kText);
    // The file removed: made again, with its header.
    std::filesystem::remove(path);
    ASSERT_EQ(file.add(kText), std::nullopt);
    EXPECT_EQ(file.finish(), std::nullopt);
    EXPECT_EQ(ReadBytes(path), kHeader + kText);
    EXPECT_EQ(file.written(), 3);
}

// The lock of every append of this program, held by another writer.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
#ifdef _WIN32
        const std::wstring wide =
            std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
        m_handle = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        OVERLAPPED at = Byte();
        m_held = ::LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
#else
        m_fd = ::open(path.c_str(), O_RDONLY);
        m_held = ::flock(m_fd, LOCK_EX) == 0;
#endif
    }
    ~LockHolder() { release(); }
    bool held() const { return m_held; }
    void release() {
#ifdef _WIN32
        if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
#else
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
#endif
    }

private:
#ifdef _WIN32
    static OVERLAPPED Byte() {
        OVERLAPPED at{};
        at.Offset = 0xFFFFFFFEu;
        at.OffsetHigh = 0x7FFFFFFFu;
        return at;
    }
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#else
    int m_fd = -1;
#endif
    bool m_held = false;
};

std::atomic<bool> g_stop{false};

struct LockWait {
    const char* name;
    bool stop;  // a stop is requested while it waits, else the lock is given up
};

class LockedByAnotherWriter : public ::testing::TestWithParam<LockWait> {
protected:
    void SetUp() override {
        g_stop = false;
        SetStopRequestCheck([] { return g_stop.load(); });
    }
    void TearDown() override { SetStopRequestCheck(nullptr); }
};

TEST_P(LockedByAnotherWriter, WaitsUntilTheLockIsFreeOrAStopIsRequested) {
    const bool stop = GetParam().stop;
    TempFolder folder;
    const std::string path = folder.file("results.txt");
    WriteBytes(path, kText);
    LockHolder holder(path);
    ASSERT_TRUE(holder.held());
    const auto start = std::chrono::steady_clock::now();
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (stop)
            g_stop = true;
        else
            holder.release();
    });
    AppendingFile file(path);
    file.add(kText);
    const std::optional<FileError> appended = file.finish();
    const std::optional<FileError> whole = AppendWhole(path, kText);
    other.join();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(150)) << "it waited for the lock";
    EXPECT_LT(waited, std::chrono::seconds(5));
    if (stop) {
        ASSERT_TRUE(appended && whole);
        EXPECT_EQ(appended->number, EINTR);
        EXPECT_EQ(whole->number, EINTR);
        EXPECT_EQ(file.written(), 0);
        EXPECT_EQ(ReadBytes(path), kText) << "nothing written";
    } else {
        EXPECT_EQ(appended, std::nullopt);
        EXPECT_EQ(whole, std::nullopt);
        EXPECT_EQ(ReadBytes(path), kText + kText + kText);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LockedByAnotherWriter,
                         ::testing::Values(LockWait{"LockGivenUp", false},
                                           LockWait{"StopRequested", true}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A FIFO without a reader: the open waits for one, and a stop request ends the wait.
TEST(AppendingFile, FifoWithoutAReaderIsWaitedForUntilAStop) {
    TempFolder folder;
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    g_stop = false;
    SetStopRequestCheck([] { return g_stop.load(); });
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        g_stop = true;
    });
    AppendingFile file(fifo);
    const std::optional<FileError> opened = file.openIfFifo();
    stopper.join();
    SetStopRequestCheck(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->number, EINTR);
}
#endif

}  // namespace
}  // namespace sequora
