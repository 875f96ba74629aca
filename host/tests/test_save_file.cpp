/*
 * Checks that saving a file or a log archive either succeeds whole or reports a cause and leaves
 * nothing behind, and that overlong names are cut to fit. Failures are real ones: a tiny tmpfs
 * that fills up, a read-only mount, a locked folder and a missing folder. After each failure the
 * tests list the directory to find leftovers. The mounts sit inside a TempDir and are declared
 * after it, so they are unmounted before the directory goes away.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "command_error.h"
#include "file_name_fit.h"
#include "log_commands.h"
#include "logs_test_support.h"
#include "save_file.h"

using namespace qlm;
using namespace qlm::testing;
namespace fs = std::filesystem;

namespace {

// A tmpfs of 64 KiB of its own (the test runs as root), mounted read-write or read-only.
class SmallFs {
public:
    // Does not throw when the mount fails; it keeps the system's reason, so a test can ask
    // mounted() and skip itself where mounting is not allowed.
    explicit SmallFs(const fs::path& at, bool readOnly = false) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=64k,mode=0777") == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallFs() {
        // MNT_DETACH takes the mount out of the tree at once even if something still has a file
        // open in it.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
};

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to compare with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

// Folds the result and the cause into one string, so that one comparison checks both.
std::string write(const fs::path& target, const std::string& bytes) {
    std::string cause;
    return SaveFile::writeWhole(target, bytes.data(), bytes.size(), cause) ? "ok" : cause;
}

}  // namespace

TEST(SaveFile, WritesWholeAndReplacesAnOlderFileKeepingItsPermissions) {
    TempDir dir;
    const fs::path target = dir / "relatorio.pdf";
    writeFile(target, "older");
    // Mode 0640, set by hand so that the check below can tell kept permissions from newly chosen
    // ones.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string bytes(3 << 20, '\0');
    // The pattern runs through all 256 byte values, zero included, so a write that stopped at a
    // null byte would show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    EXPECT_EQ(write(target, bytes), "ok");
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A single name also shows that no temporary file stays beside the target.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"relatorio.pdf"});
}

// Each failure is an error with the system's cause; nothing half-written is left, and a file that was at
// the path before keeps what it held.
TEST(SaveFile, EveryFailureIsReportedAndLeavesNoPartialFile) {
    TempDir dir;
    SmallFs full(dir / "full");
    SmallFs readOnly(dir / "ro", true);
    if (!full.mounted() || !readOnly.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << full.why();
    // Written after the mount, so it lies on the small file system and not in the folder hidden
    // beneath it.
    writeFile(dir / "full/older.csv", "older");

    struct Case {
        const char* what;
        fs::path target;
        std::size_t size;
        const char* cause;
    };
    // 250 for the letters, 2 each for ç and ã, 1 for o and 4 for ".csv".
    const std::string longName = std::string(250, 'a') + "ção.csv";  // 259 bytes in UTF-8
    // The first case writes 256 KiB, four times what the mount holds, over a file that already
    // exists; the others cannot create their target at all.
    const Case cases[] = {
        // The causes the page words for the user read the same whatever the system's language.
        {"a disk that fills up", dir / "full/older.csv", 256 << 10, "no space left on the disk"},
        {"a read-only folder", dir / "ro/report.csv", 10, "read-only folder"},
        {"a name over 255 bytes", dir / longName, 10, "File name too long"},
        {"a folder that is gone", dir / "gone/report.csv", 10, "No such file or directory"},
    };
    for (const Case& c : cases) EXPECT_EQ(write(c.target, std::string(c.size, 'x')), c.cause) << c.what;
    // The old content survives a write that ran out of space, so the target may not be truncated
    // before the new bytes are complete.
    EXPECT_EQ(readFile(dir / "full/older.csv"), "older");
    EXPECT_EQ(namesIn(dir / "full"), std::vector<std::string>{"older.csv"});
    EXPECT_TRUE(namesIn(dir / "ro").empty());
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"full", "ro"}));

    // The same name, fitted as the file plug-in and the save dialog fit it, is written.
    const fs::path fitted = fitPathToLimits((dir / longName).string());
    // The limit of 255 less 4 for ".csv" leaves 251 bytes. The 251st would be the first half of ç,
    // so the cut falls back to 250, and 250 + 4 = 254.
    EXPECT_EQ(fitted.filename().string().size(), 254u) << "the cut ends before the two-byte ç";
    EXPECT_EQ(fitted.extension(), ".csv");
    EXPECT_EQ(write(fitted, "whole"), "ok");
    EXPECT_EQ(readFile(fitted), "whole");
}

TEST(SaveFile, AFolderWithoutWritePermissionIsRefused) {
    TempDir dir;
    fs::create_directories(dir / "locked");
    // Mode 0555: the folder can be listed and entered but not written to. Root would pass this
    // check, hence runUnprivileged below.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Opens the parent, so that the unprivileged writer is stopped by the locked folder and not on
    // the way to it.
    fs::permissions(dir.path(), fs::perms::all);
    EXPECT_EQ(runUnprivileged([&] { return write(dir / "locked/report.html", "<p>"); }),
              "no permission to write in this folder");
    EXPECT_TRUE(namesIn(dir / "locked").empty());
}

TEST(ExportLogsZip, AFullDiskIsAnErrorAndLeavesNoArchive) {
    TempDir dir;
    SmallFs full(dir / "full");
    if (!full.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << full.why();
    fs::create_directories(dir / "logs");
    // Random bytes do not compress: the archive outgrows the 64 KiB.
    std::string noise(200 << 10, '\0');
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    writeFile(dir / "logs/quilmo.log", noise);
    const std::string target = (dir / "full/logs.zip").string();
    LogCommandEnv env;
    env.resolveDir = [&] { return dir / "logs"; };
    // Grants exactly the one path, so the export gets past the permission check and fails on the
    // disk instead.
    env.savePathGranted = [&](const std::string& p) { return p == target; };
    std::string error;
    try {
        exportLogsZip(env, target);
    } catch (const CommandError& e) {
        error = e.what();
    }
    // If nothing was thrown, error is still empty and this fails too.
    EXPECT_EQ(error, "Failed to write zip entry: No space left on device");
    EXPECT_TRUE(namesIn(dir / "full").empty());
}

TEST(FileNameFit, CutsTheNameBeforeItsExtensionOnACharacterBoundary) {
    struct Case {
        std::string path;
        NameLimits limits;
        std::string expected;
    };
    const std::string a300(300, 'a');
    std::string yes;  // "ã" is two bytes, one UTF-16 unit; "😀" four bytes, two units
    for (int i = 0; i < 140; ++i) yes += "ã";
    std::string emoji;
    for (int i = 0; i < 140; ++i) emoji += "😀";
    // Room for the name is the limit less the extension. On Linux 255 - 4 = 251 bytes, which holds
    // 125 whole "ã", or 250 bytes. On Windows 259 - 13 - 4 = 242 units hold 121 emoji of two units
    // each, or 484 bytes. An extension too long by itself is cut like a plain name, and a folder
    // that leaves no room returns the path unchanged.
    const Case cases[] = {
        {"/home/ana/" + a300 + ".pdf", kLinuxNameLimits, "/home/ana/" + std::string(251, 'a') + ".pdf"},
        {"/home/ana/curto.pdf", kLinuxNameLimits, "/home/ana/curto.pdf"},
        {"/d/" + yes + ".txt", kLinuxNameLimits, "/d/" + yes.substr(0, 250) + ".txt"},
        {"/d/" + yes + ".txt", kWindowsNameLimits, "/d/" + yes + ".txt"},  // 144 units fit Windows
        {"C:\\Users\\ana\\" + emoji + ".txt", kWindowsNameLimits,
         "C:\\Users\\ana\\" + emoji.substr(0, 4 * 121) + ".txt"},             // 259 - 13 for the folder - 4
        {"/d/" + a300, kLinuxNameLimits, "/d/" + std::string(255, 'a')},      // no extension
        {"/d/a." + a300, kLinuxNameLimits, "/d/a." + std::string(253, 'a')},  // the extension alone is too long
        {"/d/" + std::string(2000, 'f') + "/x.pdf", kWindowsNameLimits,
         "/d/" + std::string(2000, 'f') + "/x.pdf"},  // no room at all
        {a300 + ".csv", kLinuxNameLimits, std::string(251, 'a') + ".csv"},
    };
    for (const Case& c : cases) EXPECT_EQ(fitPathToLimits(c.path, c.limits), c.expected) << c.path;
}
