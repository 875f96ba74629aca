// The autostart entry and the scheme check against the real registry.
#include <gtest/gtest.h>

#include "autostart.h"
#include "deep_link.h"
#include "win_support.h"

using namespace qlmwin;

namespace {
const std::wstring kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Written through the merged classes view itself: Wine's view does not show the per-user classes
// (HKCU\Software\Classes), which Windows merges in, so the machine-wide place stands for both here.
const std::wstring kCommand = L"quilmo\\shell\\open\\command";
}  // namespace

TEST(WinRegistry, AutostartWritesAndRemovesTheQuotedCommandInTheRunKey) {
    const std::filesystem::path exe = L"C:\\Program Files\\Quilmo Desktop\\quilmo-desktop.exe";
    qlm::disableAutostart();
    EXPECT_FALSE(qlm::autostartEnabled());
    qlm::enableAutostart(exe);
    const auto value = readValue(HKEY_CURRENT_USER, kRun, L"Quilmo Desktop");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value->text, L"\"C:\\Program Files\\Quilmo Desktop\\quilmo-desktop.exe\"");
    EXPECT_TRUE(qlm::autostartEnabled());
    qlm::disableAutostart();
    EXPECT_FALSE(readValue(HKEY_CURRENT_USER, kRun, L"Quilmo Desktop"));
    EXPECT_FALSE(qlm::autostartEnabled());
    EXPECT_NO_THROW(qlm::disableAutostart());  // removing what is not there is no failure
}

TEST(WinRegistry, SchemeIsRegisteredOnlyForThisExecutablesExactCommand) {
    const std::wstring exact = L"\"" + modulePath() + L"\" \"%1\"";
    struct Case {
        const char* what;
        DWORD type;
        std::wstring value;
        bool registered;
    };
    std::wstring otherCase = modulePath();
    for (auto& c : otherCase) c = static_cast<wchar_t>(towupper(c));
    const std::vector<Case> cases = {
        {"the exact command", REG_SZ, exact, true},
        {"an expandable string", REG_EXPAND_SZ, exact, true},  // a string value too
        {"bytes", REG_BINARY, exact, false},
        {"another path", REG_SZ, L"\"C:\\Other\\quilmo-desktop.exe\" \"%1\"", false},
        {"another letter case", REG_SZ, L"\"" + otherCase + L"\" \"%1\"", false},
        {"no quotes", REG_SZ, modulePath() + L" %1", false},
        {"a further argument", REG_SZ, exact + L" --x", false},
    };
    for (const auto& c : cases) {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"quilmo");
        writeValue(HKEY_CLASSES_ROOT, kCommand, nullptr, c.type, c.value);
        EXPECT_EQ(qlm::deepLinkSchemeRegistered("quilmo"), c.registered) << c.what;
    }
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"quilmo");
    EXPECT_FALSE(qlm::deepLinkSchemeRegistered("quilmo")) << "no key";
}
