#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "capability.h"

using namespace qlm;

TEST(Capability, WindowsAndOperations) {
    struct Case {
        std::string label;
        bool ownOrigin;
        std::string plugin, op;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"main", true, "clipboard", "write_text", true},
        {"toast-call", true, "clipboard", "write_text", true},
        {"toast-17", true, "event", "emit", true},
        {"main", true, "clipboard", "read_text", false},  // reading the clipboard is never allowed
        {"settings", true, "event", "emit", false},       // a label outside "main" / "toast-*"
        {"toast-", true, "event", "emit", false},
        {"main", false, "event", "emit", false},  // a remote page in an application window
        {"main", true, "fs", "write_file", true},
        {"main", true, "fs", "remove", false},
        {"main", true, "process", "exit", true},
        {"main", true, "nope", "exit", false},
        {"main", true, "credentials", "get", true},
        {"toast-call", true, "credentials", "get", false},  // the remembered password stays in the main window
    };
    for (const auto& c : cases)
        EXPECT_EQ(Capability::allows(c.label, c.ownOrigin, c.plugin, c.op), c.allowed)
            << c.label << " " << c.plugin << "." << c.op;
}

TEST(Capability, WindowOperationsOnOtherWindows) {
    struct Case {
        std::string caller, target, op;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"main", "toast-call", "destroy", true},  // the toast service closes its toasts
        {"main", "toast-3", "show", true},
        {"main", "main", "hide", true},
        {"toast-call", "toast-call", "destroy", true},  // a toast closes itself
        {"toast-call", "toast-call", "set_always_on_top", true},
        // A toast's answer brings the main window forward...
        {"toast-call", "main", "show", true},
        {"toast-call", "main", "unminimize", true},
        {"toast-call", "main", "set_focus", true},
        // ...and can do nothing else to it, the label freed by a destroy among it.
        {"toast-call", "main", "destroy", false},
        {"toast-call", "main", "close", false},
        {"toast-call", "main", "hide", false},
        {"toast-call", "main", "minimize", false},
        {"toast-call", "main", "set_always_on_top", false},
        {"toast-1", "toast-2", "destroy", false},  // nor to another toast
        {"toast-1", "toast-2", "show", false},
        {"toast-1", "MAIN", "show", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Capability::windowOpAllowed(c.caller, c.target, c.op), c.allowed)
            << c.caller << " -> " << c.target << " " << c.op;
}

TEST(Capability, NewWindowsAreToastsOnly) {
    for (const std::string label : {"toast-call", "toast-1", "toast-e2e"})
        EXPECT_TRUE(Capability::creatableWindowLabel(label)) << label;
    for (const std::string label : {"main", "", "toast-", "Main", "settings", "main-toast-1"})
        EXPECT_FALSE(Capability::creatableWindowLabel(label)) << label;
}

TEST(Capability, FileSystemScope) {
    const ScopeDirs dirs{"/home/ana/Downloads", "/home/ana/Desktop", "/home/ana"};
    const std::vector<std::string> granted = {"/mnt/share/relatorio.csv"};
    struct Case {
        std::string op, path;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"write_file", "/home/ana/Downloads/a.pdf", true},
        {"write_file", "/home/ana/notes/a.txt", true},
        {"write", "/home/ana/x/../y.txt", true},
        {"write_file", "/home/ana/../bob/a.txt", false},  // climbs out of the home folder
        {"write_file", "/home/ana", false},               // the folder itself is not below it
        {"write_file", "/home/anabel/a.txt", false},      // a sibling that shares the prefix
        {"write_file", "/etc/passwd", false},
        {"write_file", "relative/a.txt", false},
        {"read_file", "/home/ana/a.txt", false},  // reads find no allowed path
        {"exists", "/home/ana/a.txt", false},
        {"write_file", "/mnt/share/relatorio.csv", true},  // a path the save dialog returned
        {"write_file", "/mnt/share/other.csv", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Capability::fsPathAllowed(c.op, c.path, dirs, granted), c.allowed) << c.op << " " << c.path;
}

TEST(Capability, OpenerScope) {
    for (const char* ok : {"https://quilmo.com", "http://a.b/c", "mailto:a@b.c", "tel:+5511999999999"})
        EXPECT_TRUE(Capability::openerUrlAllowed(ok)) << ok;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "app://localhost/", "ftp://x", ""})
        EXPECT_FALSE(Capability::openerUrlAllowed(bad)) << bad;
}

TEST(Capability, NewWindowsOnlyForWebAddresses) {
    for (const char* ok : {"https://quilmo.com/prazos?x=1", "http://a.b/c"})
        EXPECT_TRUE(Capability::newWindowUrlAllowed(ok)) << ok;
    for (const char* bad : {"mailto:a@b.c", "tel:+5511999999999", "about:blank", "app://localhost/toast",
                            "javascript:alert(1)", "file:///etc/passwd", "data:text/html,x", ""})
        EXPECT_FALSE(Capability::newWindowUrlAllowed(bad)) << bad;
}

namespace {
// A home folder with the links a hostile page would want: one to a system folder, one to a file outside.
struct LinkedHome {
    std::filesystem::path root;
    ScopeDirs dirs;
    LinkedHome() {
        root = std::filesystem::temp_directory_path() /
               ("qlm-scope-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "home/Downloads");
        std::filesystem::create_directories(root / "outside");
        std::ofstream(root / "outside/secret.txt") << "x";
        std::filesystem::create_directory_symlink(root / "outside", root / "home/Downloads/escape");
        std::filesystem::create_symlink(root / "outside/secret.txt", root / "home/notes.txt");
        std::ofstream(root / "home/Downloads/run.sh") << "#!/bin/sh\n";
        std::ofstream(root / "home/Downloads/tool") << "binary";
        std::filesystem::permissions(root / "home/Downloads/tool", std::filesystem::perms::owner_all);
        std::ofstream(root / "home/Downloads/report.pdf") << "%PDF";
        std::ofstream(root / "home/Downloads/x.desktop") << "[Desktop Entry]\n";
        dirs = {(root / "home/Downloads").string(), (root / "home/Desktop").string(), (root / "home").string()};
    }
    ~LinkedHome() { std::filesystem::remove_all(root); }
    std::string at(const std::string& rel) const { return (root / rel).string(); }
};
}  // namespace

TEST(Capability, FileSystemScopeChecksThePathTheSystemOpens) {
    LinkedHome h;
    struct Case {
        std::string path;
        std::optional<std::string> opened;
    };
    const std::vector<Case> cases = {
        {h.at("home/Downloads/a.pdf"), h.at("home/Downloads/a.pdf")},
        {h.at("home/Downloads/new/dir/a.pdf"), h.at("home/Downloads/new/dir/a.pdf")},  // not there yet
        {h.at("home/Downloads/escape/x.txt"), std::nullopt},  // through a link to a folder outside
        {h.at("home/notes.txt"), std::nullopt},               // a link to a file outside
        {h.at("home/Downloads/escape/../ok.txt"), std::nullopt},
        // The system call would stop at the NUL byte and write outside every scope folder.
        {h.at("outside/x.txt") + std::string("\0/", 2) + h.at("home/Downloads/a.pdf"), std::nullopt},
        {h.at("home/Downloads/a.pdf") + std::string("\0", 1), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Capability::fsWritePath("write_file", c.path, h.dirs, {}), c.opened) << c.path;
    // A scope folder reached through a link still matches what lies below it.
    std::filesystem::create_directory_symlink(h.root / "home", h.root / "home-link");
    const ScopeDirs linked{"", "", h.at("home-link")};
    EXPECT_EQ(Capability::fsWritePath("write_file", h.at("home/Downloads/a.pdf"), linked, {}),
              h.at("home/Downloads/a.pdf"));
}

TEST(Capability, OpenerPathScope) {
    LinkedHome h;
    const std::string logDir = h.at("outside");
    struct Case {
        std::string path;
        bool opening;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {h.at("home/Downloads/report.pdf"), true, true},
        {h.at("home/Downloads"), true, true},  // a folder opens in the file manager
        {"/etc/passwd", true, false},
        {"/etc/passwd", false, false},
        {h.at("home/Downloads/run.sh"), true, false},     // a script
        {h.at("home/Downloads/tool"), true, false},       // an executable file
        {h.at("home/Downloads/x.desktop"), true, false},  // a desktop entry runs its own command
        {h.at("home/Downloads/X.DESKTOP"), true, false},
        {h.at("home/Downloads/run.sh"), false, true},  // showing its folder runs nothing
        {h.at("outside/secret.txt"), true, true},      // the log folder
        {logDir, true, true},
        {h.at("outside-other/a.txt"), true, false},
        {h.at("home/Downloads/report.pdf") + std::string("\0", 1), true, false},
        {"relative.pdf", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Capability::openerPathAllowed(c.path, h.dirs, logDir, c.opening), c.allowed)
            << c.path << " opening=" << c.opening;
    // Without a log folder, the same file outside the scope is refused.
    EXPECT_FALSE(Capability::openerPathAllowed(h.at("outside/secret.txt"), h.dirs, "", true));
}
