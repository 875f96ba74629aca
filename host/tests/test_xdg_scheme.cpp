/*
 * Decides whether links of a scheme open this very executable, by writing desktop entries and
 * mimeapps.list files into throwaway directories and asking the lookup about them. The lookup
 * first finds the entry that handles the scheme, by default lists in order of precedence and then
 * by associations, and then compares that entry's Exec line with the executable's path. The tests
 * rewrite files between questions, so each answer has to come from the disk as it stands.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "xdg_scheme.h"

using namespace qlm;
namespace fs = std::filesystem;

namespace {
// The blank in the path is deliberate: it makes the quoting in the Exec line matter.
const fs::path kExe = "/opt/Quilmo Desktop/quilmo-desktop";

// A throwaway set of XDG directories: the user's config and data, and one system data directory.
class XdgFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("qlm-xdg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted earlier run may have left under the same name.
        fs::remove_all(root_);
        dirs_.configHome = root_ / "config";
        dirs_.configDirs = {root_ / "etc-xdg"};
        dirs_.dataHome = root_ / "data";
        dirs_.dataDirs = {root_ / "usr-share"};
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Writing the same id again replaces the whole entry. Lines in extra land in the [Desktop
    // Entry] group and bring their own line ends.
    void entry(const fs::path& dir, const std::string& id, const std::string& exec, const std::string& extra = "") {
        write(dir / "applications" / id, "[Desktop Entry]\nType=Application\nName=Quilmo\nExec=" + exec + "\n" + extra);
    }
    // Replaces the whole list, other groups included. Several ids are separated by semicolons, the
    // first being preferred.
    void defaultFor(const fs::path& list, const std::string& ids) {
        write(list, "[Default Applications]\nx-scheme-handler/quilmo=" + ids + "\n");
    }
    bool registered() { return schemeRegisteredFor(dirs_, "quilmo", kExe); }

    fs::path root_;
    XdgDirs dirs_;
};
}  // namespace

TEST_F(XdgFixture, TheUsersDefaultHandlerMustRunThisExecutableWithTheLinkAlone) {
    defaultFor(dirs_.configHome / "mimeapps.list", "quilmo-desktop.desktop;");
    struct Case {
        std::string exec;
        bool registered;
    };
    // The command must split into exactly two arguments: the path, letter for letter, and %u or
    // %U. Without the field code the link would not be handed over, and an unclosed quote makes
    // the line invalid.
    const Case cases[] = {
        {"\"/opt/Quilmo Desktop/quilmo-desktop\" %u", true},
        {"\"/opt/Quilmo Desktop/quilmo-desktop\" %U", true},
        {"\"/opt/Quilmo Desktop/quilmo-desktop\"   %u", true},
        // An escaped blank is still a blank: unquoted, it splits the path.
        {"/opt/Quilmo\\sDesktop/quilmo-desktop %u", false},
        {"\"/opt/Quilmo Desktop/quilmo-desktop\"", false},
        {"\"/opt/Quilmo Desktop/quilmo-desktop\" --minimized %u", false},
        {"\"/opt/quilmo desktop/quilmo-desktop\" %u", false},
        {"/opt/Quilmo Desktop/quilmo-desktop %u", false},
        {"\"/usr/bin/other\" %u", false},
        {"\"/opt/Quilmo Desktop/quilmo-desktop %u", false},
    };
    for (const Case& c : cases) {
        entry(dirs_.dataHome, "quilmo-desktop.desktop", c.exec);
        EXPECT_EQ(registered(), c.registered) << c.exec;
    }
}

TEST_F(XdgFixture, TheFirstInstalledDefaultInPrecedenceOrderDecides) {
    entry(dirs_.dataHome, "quilmo-desktop.desktop", "\"" + kExe.string() + "\" %u");
    entry(dirs_.dataDirs[0], "browser.desktop", "/usr/bin/browser %u");
    // A missing entry is skipped; the user's list wins over the system's.
    defaultFor(dirs_.configHome / "mimeapps.list", "missing.desktop;quilmo-desktop.desktop;");
    defaultFor(dirs_.configDirs[0] / "mimeapps.list", "browser.desktop;");
    EXPECT_EQ(schemeHandlerEntry(dirs_, "quilmo"), dirs_.dataHome / "applications" / "quilmo-desktop.desktop");
    EXPECT_TRUE(registered());

    defaultFor(dirs_.configHome / "mimeapps.list", "browser.desktop;quilmo-desktop.desktop;");
    // The browser is installed and comes first, so it decides; the search does not go on to a
    // later entry that would match.
    EXPECT_FALSE(registered());

    // A desktop-specific list comes before the generic one.
    dirs_.desktops = {"gnome"};
    defaultFor(dirs_.configHome / "gnome-mimeapps.list", "quilmo-desktop.desktop");
    EXPECT_TRUE(registered());
}

TEST_F(XdgFixture, WithoutADefaultAnEntryListingTheTypeCountsUnlessRemovedOrHidden) {
    EXPECT_FALSE(registered());
    const std::string exec = "\"" + kExe.string() + "\" %u";
    entry(dirs_.dataHome, "quilmo-desktop.desktop", exec, "MimeType=text/plain;x-scheme-handler/quilmo;\n");
    EXPECT_TRUE(registered());

    // The entry still lists the type; the removal in the user's list overrides that.
    write(dirs_.configHome / "mimeapps.list",
          "[Removed Associations]\nx-scheme-handler/quilmo=quilmo-desktop.desktop\n");
    EXPECT_FALSE(registered());

    // Without the removal list, the next refusal can come only from Hidden=true.
    fs::remove(dirs_.configHome / "mimeapps.list");
    entry(dirs_.dataHome, "quilmo-desktop.desktop", exec, "MimeType=x-scheme-handler/quilmo;\nHidden=true\n");
    EXPECT_FALSE(registered());

    // An entry named under Added Associations need not list the type itself.
    entry(dirs_.dataHome, "quilmo-desktop.desktop", exec);
    write(dirs_.configHome / "mimeapps.list",
          "[Added Associations]\nx-scheme-handler/quilmo=quilmo-desktop.desktop;\n");
    EXPECT_TRUE(registered());
}
