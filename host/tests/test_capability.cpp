#include <gtest/gtest.h>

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
