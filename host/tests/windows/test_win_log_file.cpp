// The log file stays out of everybody's way: read, renamed and replaced while the host holds it open.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "append_file.h"
#include "win_support.h"

using namespace qlmwin;

namespace {
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(WinLogFile, OthersReadAndRenameItWhileOpenAndTheNextOpenStartsANewFile) {
    const std::filesystem::path dir = std::filesystem::path(tempDir()) / L"qlm-log-share";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto log = dir / L"quilmo.log";
    const auto rotated = dir / L"quilmo.1.log";

    qlm::AppendFile file;
    std::uint64_t size = 99;
    std::string cause;
    ASSERT_TRUE(file.open(log, size, cause)) << cause;
    EXPECT_EQ(size, 0u);
    std::size_t written = 0;
    ASSERT_TRUE(file.write("first\n", 6, written, cause)) << cause;

    // Another handle reads it while the host holds it.
    HANDLE reader = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << GetLastError();
    char buf[16] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(reader, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "first\n");
    CloseHandle(reader);

    // Renamed away while open, as the rotation does; the open handle goes on writing to the renamed file.
    ASSERT_TRUE(MoveFileExW(log.c_str(), rotated.c_str(), MOVEFILE_REPLACE_EXISTING)) << GetLastError();
    ASSERT_TRUE(file.write("second\n", 7, written, cause)) << cause;
    file.close();
    EXPECT_EQ(readAll(rotated), "first\nsecond\n");

    // The next open finds no file at the old name and starts a new one there.
    ASSERT_TRUE(file.open(log, size, cause)) << cause;
    EXPECT_EQ(size, 0u);
    ASSERT_TRUE(file.write("third\n", 6, written, cause)) << cause;
    file.close();
    EXPECT_EQ(readAll(log), "third\n");
    EXPECT_EQ(readAll(rotated), "first\nsecond\n");

    // Deleting it while open works too (the log clearing may remove old files).
    ASSERT_TRUE(file.open(log, size, cause)) << cause;
    EXPECT_EQ(size, 6u);
    EXPECT_TRUE(DeleteFileW(rotated.c_str()));
    EXPECT_TRUE(DeleteFileW(log.c_str())) << GetLastError();
    file.close();
    std::filesystem::remove_all(dir);
}
