// The update's installer package handed to the Windows Installer. The test command puts a stand-in at the
// installer's place in the test prefix, which writes down the command line it was given.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "update_install.h"
#include "win_support.h"

using namespace qlmwin;

TEST(WinInstaller, ThePackageGoesToTheWindowsInstallerPassiveWithoutRestart) {
    const std::filesystem::path record = std::filesystem::path(tempDir()) / L"msiexec-command-line.txt";
    std::filesystem::remove(record);
    const std::filesystem::path package = std::filesystem::path(tempDir()) / L"Quilmo Desktop 3.44.0.msi";
    std::ofstream(package) << "package";

    EXPECT_EQ(qlm::update::applyUpdate(package, {}), qlm::update::AfterApply::ExitNow);
    std::string line;
    for (int i = 0; i < 100 && line.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(record);
        std::getline(in, line);
    }
    EXPECT_NE(line.find("msiexec.exe"), std::string::npos) << line;
    EXPECT_NE(line.find("/i \"" + package.string() + "\" /passive /norestart"), std::string::npos) << line;

    EXPECT_THROW(qlm::update::applyUpdate(std::filesystem::path(tempDir()) / L"update.exe", {}), std::runtime_error);
}
