// The Windows forms of the file layer's rules that have no POSIX twin in the shared tests: the
// read-only attribute and a file held open without sharing in place of modes and users, hard
// links made with CreateHardLinkW, the file's identity in place of its inode, UTF-8 names, the
// NUL device, and bytes written as they are (no text mode).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/FileSystem.h"
#include "files/ItemFile.h"
#include "files/ResultsFile.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

std::wstring Wide(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// The volume and number of the file now at `path` (0 when there is none).
unsigned long long FileNumber(const std::string& path) {
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    return known ? (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow
                 : 0;
}

void MakeReadOnly(const std::string& path) {
    ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
}

TEST(WindowsFiles, ReadOnlyFileIsRefusedAndLeftAsItWas) {
    TempFolder folder;
    const std::string set = folder.file("set.txt");
    const std::string results = folder.file("results.txt");
    WriteBytes(set, "old\t\r\n");
    WriteBytes(results, "earlier line\r\n");
    MakeReadOnly(set);
    MakeReadOnly(results);

    const std::optional<FileError> saved = WriteFileAtomically(set, "new\t\r\n");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->description, "Permission denied");
    const std::optional<Message> appended = AppendToResultsFile(results, "line\r\n");
    ASSERT_TRUE(appended.has_value());
    EXPECT_EQ(appended->text, "File is open in another application or is write-protected.");

    EXPECT_EQ(ReadBytes(set), "old\t\r\n");
    EXPECT_EQ(ReadBytes(results), "earlier line\r\n");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"results.txt", "set.txt"}))
        << "no temporary file left behind";
    ::SetFileAttributesW(Wide(set).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesW(Wide(results).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, FileHeldWithoutSharingIsReportedAsOpenElsewhere) {
    TempFolder folder;
    const std::string results = folder.file("results.txt");
    WriteBytes(results, "earlier line\r\n");
    const HANDLE held = ::CreateFileW(Wide(results).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::optional<Message> appended = AppendToResultsFile(results, "line\r\n");
    const std::optional<FileError> saved = WriteFileAtomically(results, "new\r\n");
    ::CloseHandle(held);
    ASSERT_TRUE(appended.has_value());
    EXPECT_EQ(appended->text, "File is open in another application or is write-protected.");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->number, EACCES);
    EXPECT_EQ(ReadBytes(results), "earlier line\r\n");
}

TEST(WindowsFiles, OwnFileIsReplacedByANewFileAndKeepsItsAttributes) {
    TempFolder folder;
    const std::string path = folder.file("set.txt");
    WriteBytes(path, "old\t\r\n");
    ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    const unsigned long long before = FileNumber(path);
    EXPECT_EQ(WriteFileAtomically(path, "new\t\r\n"), std::nullopt);
    EXPECT_NE(FileNumber(path), before) << "a new file moved over the old one";
    EXPECT_EQ(ReadBytes(path), "new\t\r\n");
    EXPECT_TRUE(::GetFileAttributesW(Wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN)
        << "the replaced file's attributes stay";
    EXPECT_EQ(folder.names(), std::vector<std::string>{"set.txt"});
}

TEST(WindowsFiles, SecondHardLinkIsOverwrittenInPlace) {
    TempFolder folder;
    const std::string a = folder.file("a.txt");
    const std::string b = folder.file("b.txt");
    WriteBytes(a, "old\t\r\n");
    ASSERT_TRUE(::CreateHardLinkW(Wide(b).c_str(), Wide(a).c_str(), nullptr));
    const unsigned long long before = FileNumber(a);
    EXPECT_EQ(WriteFileAtomically(a, "new\t\r\n"), std::nullopt);
    EXPECT_EQ(FileNumber(a), before) << "the same file, not a new one";
    EXPECT_EQ(ReadBytes(b), "new\t\r\n") << "every name sees the new bytes";
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(WindowsFiles, Utf8NamesAreWidePathsAndBytesStayAsWritten) {
    TempFolder folder;
    // "Übung-日本-ß.txt" in UTF-8: a name no single Windows code page holds.
    const std::string name =
        "\xC3\x9C"
        "bung-\xE6\x97\xA5\xE6\x9C\xAC-\xC3\x9F.txt";
    const std::string path = folder.file(name);
    const std::string bytes = "a\tb\t\r\nc\n\r\x1A\xFF\r\n";
    EXPECT_EQ(WriteFileAtomically(path, bytes), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Wide(path))));
    const FileBytes read = ReadWholeFile(path, 1024);
    EXPECT_EQ(read.error, std::nullopt);
    EXPECT_EQ(read.bytes, bytes) << "no line end converted, no ^Z taken as the end";

    EXPECT_EQ(AppendWhole(path, "x\r\n"), std::nullopt);
    EXPECT_EQ(ReadWholeFile(path, 1024).bytes, bytes + "x\r\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{name});

    const std::optional<FileError> bad = WriteFileAtomically(folder.file("\xFF.txt"), "x");
    ASSERT_TRUE(bad.has_value()) << "bytes that are no UTF-8 name no file";
    EXPECT_EQ(bad->number, EILSEQ);
}

// Appenders side by side (each with its own handles, as separate processes have) each get the
// file's end whole: no line is glued onto another or torn.
TEST(WindowsFiles, AppendersSideBySideWriteWholeLines) {
    TempFolder folder;
    const std::string path = folder.file("results.txt");
    constexpr int kWriters = 4, kLines = 150;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            const std::string line = std::string(200, static_cast<char>('a' + w)) + "\r\n";
            for (int i = 0; i < kLines; ++i) EXPECT_EQ(AppendWhole(path, line), std::nullopt);
        });
    }
    for (std::thread& writer : writers) writer.join();
    const std::string text = ReadBytes(path);
    ASSERT_EQ(text.size(), static_cast<std::size_t>(kWriters * kLines * 202));
    for (std::size_t at = 0; at < text.size(); at += 202) {
        EXPECT_EQ(text.substr(at, 202), std::string(200, text[at]) + "\r\n") << "line at " << at;
    }
}

TEST(WindowsFiles, NulDeviceIsWrittenInPlace) {
    EXPECT_EQ(WriteFileAtomically("NUL", "new\t\r\n"), std::nullopt);
    EXPECT_EQ(AppendWhole("NUL", "line\r\n"), std::nullopt);
    const FileBytes read = ReadWholeFile("NUL", 1024);
    EXPECT_EQ(read.error, std::nullopt);
    EXPECT_EQ(read.bytes, "");
}

}  // namespace
}  // namespace sequora
