/*
 * Drives files that arrive in pieces through open, append and close, and looks at the real
 * directory after each way a session can end. The target changes only at a close that finds as
 * many bytes as were announced at the open. Other endings must leave no file behind, neither the
 * target nor a temporary one. Each call names the owning window and the session id, and the time
 * is passed in, so idle expiry is tested without waiting.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "captured_log.h"
#include "logs_test_support.h"
#include "write_sessions.h"

using namespace qlm;
using namespace qlm::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A fixed instant is enough, since only the distance to later times such as kStart + 60s counts.
const WriteSessions::Clock::time_point kStart{};

// Sorted because directory iteration has no set order. Hidden files are listed too, so a leftover
// temporary file shows up whatever its name.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string pattern(std::size_t n) {
    std::string bytes(n, '\0');
    // i * 31 alone repeats every 256 bytes; mixing in i >> 9 tells later blocks apart: byte 0 is
    // 0, byte 512 is 1. A misplaced piece therefore changes the content.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 31) ^ (i >> 9));
    return bytes;
}

// Opens a session for `bytes.size()` bytes and appends `pieces` of it; "ok" or the first cause.
std::string sendPieces(WriteSessions& s, const std::string& owner, WriteSessions::Id id, const std::string& bytes,
                       std::size_t piece, std::size_t upTo) {
    // The session must be open already and is not closed here. The last piece is cut to what
    // remains: 300007 bytes in pieces of 100000 go out as three full ones and one of 7. Sending
    // stops at the first refusal.
    std::string cause;
    for (std::size_t at = 0; at < upTo; at += piece)
        if (!s.append(owner, id, bytes.data() + at, std::min(piece, upTo - at), kStart, cause)) return cause;
    return "ok";
}

}  // namespace

TEST(WriteSessions, TheFileAppearsOnlyWhenClosedWithEveryByte) {
    TempDir dir;
    const fs::path target = dir / "relatorio.pdf";
    writeFile(target, "older");
    const std::string bytes = pattern(3 * 100000 + 7);
    WriteSessions s;
    std::string cause;
    const auto id = s.open("main", target, bytes.size(), kStart, cause);
    ASSERT_TRUE(id) << cause;
    EXPECT_EQ(sendPieces(s, "main", *id, bytes, 100000, bytes.size()), "ok");
    // Every byte is there, but until the close the target keeps what it held.
    EXPECT_EQ(readFile(target), "older");
    ASSERT_TRUE(s.close("main", *id, cause)) << cause;
    EXPECT_EQ(readFile(target), bytes);
    // The older file was replaced in place and no temporary file stayed beside it.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"relatorio.pdf"});
    EXPECT_EQ(s.count(), 0u);
    // A closed session takes no more pieces.
    EXPECT_FALSE(s.append("main", *id, "x", 1, kStart, cause));
    EXPECT_FALSE(s.close("main", *id, cause));
}

TEST(WriteSessions, WhatEndsASessionEarlyLeavesNeitherTheFileNorItsTemporaryFile) {
    const std::string bytes = pattern(5000);
    struct Case {
        const char* what;
        std::function<void(WriteSessions&, WriteSessions::Id)> end;
        const char* cause;
    };
    // Each ending meets a session that holds 4000 of its 5000 bytes. A null cause skips the checks
    // on late calls.
    const std::vector<Case> cases = {
        {"closed before the last piece",
         [](WriteSessions& s, WriteSessions::Id id) {
             std::string cause;
             // A close that comes too early is final: it fails and also ends the session, so the
             // sender cannot go on with the missing piece.
             EXPECT_FALSE(s.close("main", id, cause));
             EXPECT_NE(cause.find("voz.ogg: incomplete: 4000 of 5000 bytes"), std::string::npos) << cause;
         },
         nullptr},
        {"more bytes than announced",
         [&](WriteSessions& s, WriteSessions::Id id) {
             std::string cause;
             // 4000 + 1001 is one byte over the announced 5000.
             EXPECT_FALSE(s.append("main", id, bytes.data(), 1001, kStart, cause));
             EXPECT_NE(cause.find("voz.ogg: more bytes than the 5000 announced"), std::string::npos) << cause;
         },
         "no file is being written"},
        {"its window gone", [](WriteSessions& s, WriteSessions::Id) { s.dropOwner("main"); },
         "no file is being written"},
        {"left idle", [](WriteSessions& s, WriteSessions::Id) { s.expireIdle(kStart + 60s, 60s); },
         "no file is being written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path target = dir / "voz.ogg";
        WriteSessions s;
        std::string cause;
        const auto id = s.open("main", target, bytes.size(), kStart, cause);
        ASSERT_TRUE(id) << cause;
        EXPECT_EQ(sendPieces(s, "main", *id, bytes, 1000, 4000), "ok");
        c.end(s, *id);
        EXPECT_EQ(s.count(), 0u);
        EXPECT_TRUE(namesIn(dir.path()).empty());
        if (c.cause) {
            // A piece that comes after the end is refused, and still nothing is written.
            EXPECT_FALSE(s.append("main", *id, bytes.data() + 4000, 1000, kStart, cause));
            EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
            EXPECT_FALSE(s.close("main", *id, cause));
            EXPECT_TRUE(namesIn(dir.path()).empty());
        }
    }
}

TEST(WriteSessions, AFullDiskInTheMiddleIsReportedAndLeavesNoPartialFile) {
    TempDir dir;
    // A separate small filesystem makes the disk run full for real. Mounting needs privileges,
    // hence the skip where it is refused.
    const fs::path small = dir / "cheio";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
        GTEST_SKIP() << "no tmpfs may be mounted here: " << std::strerror(errno);
    const std::string bytes = pattern(256 * 1024);
    WriteSessions s;
    std::string cause;
    const CapturedLog log;
    // The open succeeds although 256 KiB can never fit into 64 KiB: lack of space comes to light
    // only while writing.
    const auto id = s.open("main", small / "relatorio.pdf", bytes.size(), kStart, cause);
    ASSERT_TRUE(id) << cause;
    EXPECT_EQ(sendPieces(s, "main", *id, bytes, 16 * 1024, bytes.size()),
              "failed to write " + (small / "relatorio.pdf").string() + ": no space left on the disk");
    // One line for support: the cause, the folder and the size of the file.
    EXPECT_EQ(log.messages("quilmo_desktop_lib::fs"),
              std::vector<std::string>{"file_write_failed: no space left on the disk (folder " + small.string() +
                                       ", 262144 bytes)"});
    // The failed append ended the session by itself; no close is needed to clean up.
    EXPECT_EQ(s.count(), 0u);
    // Checked while the tmpfs is still mounted; after the unmount the empty directory beneath it
    // would be listed instead.
    EXPECT_TRUE(namesIn(small).empty());
    ::umount2(small.c_str(), MNT_DETACH);
}

TEST(WriteSessions, AnotherWindowCanNeitherWriteToASessionNorEndIt) {
    TempDir dir;
    const std::string bytes = pattern(2000);
    WriteSessions s;
    std::string cause;
    const auto id = s.open("main", dir / "a.pdf", bytes.size(), kStart, cause);
    ASSERT_TRUE(id) << cause;
    EXPECT_FALSE(s.append("toast-1", *id, bytes.data(), 1000, kStart, cause));
    // The wording says only that nothing is written under this id, not that another window owns
    // it.
    EXPECT_EQ(cause, "no file is being written under " + std::to_string(*id));
    EXPECT_FALSE(s.close("toast-1", *id, cause));
    s.dropOwner("toast-1");
    // One second short of the limit, so the session must survive.
    s.expireIdle(kStart + 59s, 60s);
    // The owner's session went on untouched.
    EXPECT_EQ(sendPieces(s, "main", *id, bytes, 1000, bytes.size()), "ok");
    ASSERT_TRUE(s.close("main", *id, cause)) << cause;
    EXPECT_EQ(readFile(dir / "a.pdf"), bytes);
}
