/*
 * Checks the desktop updater piece by piece: the signature over a download, the release manifest,
 * the archive install, and the Linux autostart entry. The first group of helpers makes signing
 * keys, signs files in temporary folders and turns exceptions into text; the second builds zip
 * files and records what a folder holds. Signatures are made here with libsodium and handed to
 * verifyFile in the Base64 form it reads. The install tests lay out an old copy, run
 * installArchive over it and compare the folder before and after. Each test that touches the disk
 * has its own temporary folder, so none depends on another's files.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "autostart.h"
#include "update_archive.h"
#include "update_manifest.h"
#include "update_signature.h"

using namespace qlm;
using namespace qlm::update;
namespace fs = std::filesystem;

namespace {

// Holds both halves of a signing key, so a test can sign with the secret and hand out just the
// public part as configuration.
struct KeyPair {
    PublicKey pub;
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
};

// Makes a new random key pair whose identifier is one byte repeated. 0x22 shows up in messages as
// 2222222222222222, which lets a test name the expected key. Two calls with the same byte give
// different keys under one identifier.
KeyPair makeKey(std::uint8_t idByte) {
    // sodium_init returns 0 the first time, 1 when the library is already set up and -1 on
    // failure, so repeated calls from several tests pass this check.
    EXPECT_GE(sodium_init(), 0);
    KeyPair k;
    crypto_sign_keypair(k.pub.key.data(), k.secret.data());
    k.pub.id.fill(idByte);
    return k;
}

std::string configOf(const PublicKey& key) {
    return toBase64(formatPublicKeyFile(key));
}

// Signs the digest of the file, not its bytes, so fileDigest here must be the same digest
// verifyFile computes. The key's identifier goes in beside the signature, and the whole text is
// wrapped in Base64 as a manifest would carry it.
std::string signFile(const fs::path& file, const KeyPair& k) {
    const auto digest = fileDigest(file);
    Signature s;
    s.id = k.pub.id;
    crypto_sign_detached(s.sig.data(), nullptr, digest.data(), digest.size(), k.secret.data());
    return toBase64(formatSignatureFile(s));
}

// Owns a fresh folder for one test and removes it with its contents at the end of the scope, also
// when an ASSERT returns early.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // string and not a literal.
        std::string tmpl = (fs::temp_directory_path() / "qlm-upd-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// Creates missing parent folders and overwrites an existing file. The stream is a temporary that
// closes at the end of its statement, so the content is on file before the caller reads or signs
// it.
void writeFile(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns the message of what fn throws, or a fixed text when it throws nothing. That text matches
// none of the expected messages, so a missing error fails the comparison instead of passing
// unseen.
std::string messageOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(UpdateSignature, AcceptsOnlyTheSignedBytesUnderTheConfiguredKey) {
    TempDir dir;
    const fs::path file = dir.path / "quilmo-desktop-3.44.0.zip";
    writeFile(file, std::string(200000, 'q') + "release");
    // The file is signed while it holds 200007 bytes. The signature stays the same below while the
    // file is rewritten under it, so the one changed byte sits near the end of a long input.
    const KeyPair key = makeKey(0x11);
    const std::string sig = signFile(file, key);

    EXPECT_NO_THROW(verifyFile(file, sig, configOf(key.pub)));

    // One byte changed after signing.
    writeFile(file, std::string(200000, 'q') + "relEase");
    EXPECT_THROW(verifyFile(file, sig, configOf(key.pub)), SignatureError);

    // Signed by another key: with its own identifier, and posing under the configured key's identifier.
    writeFile(file, std::string(200000, 'q') + "release");
    // The identifier differs here, so the message can name the foreign key.
    const KeyPair other = makeKey(0x22);
    EXPECT_NE(messageOf([&] {
                  verifyFile(file, signFile(file, other), configOf(key.pub));
              }).find("made with key 2222222222222222"),
              std::string::npos);
    // With 0x11 again the identifier matches the configured key, so the refusal has to come from
    // the cryptographic check itself. The exact message shows which of the two checks spoke.
    KeyPair impostor = makeKey(0x11);
    EXPECT_EQ(messageOf([&] { verifyFile(file, signFile(file, impostor), configOf(key.pub)); }),
              "update signature does not match the downloaded file");
}

TEST(UpdateSignature, BrokenKeysAndSignaturesAreRefusedAsSignatureFailures) {
    TempDir dir;
    const fs::path file = dir.path / "update.zip";
    writeFile(file, "payload");
    const KeyPair key = makeKey(0x33);
    const std::string goodSig = signFile(file, key);
    const std::string keyFile = formatPublicKeyFile(key.pub);
    // Drops the comment line and keeps the key line, from which the cases below build key files
    // that are wrong in one respect.
    const std::string keyLine = keyFile.substr(keyFile.find('\n') + 1);

    // Maps a case name to the configured key text and the part of the message it must produce. The
    // key line of twenty x characters is valid Base64, so it passes decoding and fails on its
    // length: "holds 20 bytes".
    const std::map<std::string, std::pair<std::string, std::string>> cases = {
        {"no key configured", {"", "no update signature key is configured"}},
        {"key not Base64", {"%%%not-base64%%%", "update signature key is not valid Base64"}},
        {"key file without comment", {toBase64(keyLine), "must have a comment line and a key line"}},
        {"comment line not a comment", {toBase64("quilmo key\n" + keyLine), "has no comment line"}},
        {"key line too short", {toBase64("# k\n" + toBase64(std::string(20, 'x')) + "\n"), "holds 20 bytes"}},
        {"key line not Base64", {toBase64("# k\n!!!!\n"), "is not valid Base64"}},
    };
    for (const auto& [name, c] : cases) {
        const std::string msg = messageOf([&] { verifyFile(file, goodSig, c.first); });
        EXPECT_NE(msg.find(c.second), std::string::npos) << name << ": " << msg;
        // Whichever way the key is broken, the message must mention the signature, so the reader
        // can tell this failure from a download or archive problem.
        EXPECT_NE(msg.find("signature"), std::string::npos) << name << ": " << msg;
    }
    // A configured key with Windows line ends and a trailing blank line is still the same key.
    std::string crlf = keyFile;
    // Turns the first line end into a carriage return plus newline; the second pair is appended
    // before encoding.
    crlf.insert(crlf.find('\n'), "\r");
    EXPECT_NO_THROW(verifyFile(file, goodSig, toBase64(crlf + "\r\n")));

    // The three remaining failures are a signature with the right layout but five bytes of
    // content, text that is not Base64, and a file that does not exist. They must arrive as
    // SignatureError too, so a caller can handle them in one place.
    EXPECT_THROW(verifyFile(file, toBase64("# s\n" + toBase64("short") + "\n"), configOf(key.pub)), SignatureError);
    EXPECT_THROW(verifyFile(file, "not a signature", configOf(key.pub)), SignatureError);
    EXPECT_THROW(verifyFile(dir.path / "missing.zip", goodSig, configOf(key.pub)), SignatureError);
}

TEST(UpdateManifest, ReadsTheReleaseForThisPlatform) {
    const std::string body = R"({
        "version": "v3.44.0",
        "notes": "Correções de áudio\nNovo painel",
        "pub_date": "2026-03-05T12:00:00Z",
        "mandatory": true,
        "platforms": {
            "windows-x86_64": {"url": "https://u.example/q.msi", "signature": "c2ln"},
            "linux-x86_64": {"url": "https://u.example/q.zip", "signature": "c2ln"}
        }
    })";
    // The leading v of the version is dropped, the url comes from the linux-x86_64 entry although
    // a Windows one stands before it, and a field the parser has no member for stays reachable
    // through raw.
    const Release r = parseManifest(body, "linux-x86_64");
    EXPECT_EQ(r.version, "3.44.0");
    EXPECT_EQ(r.notes, "Correções de áudio\nNovo painel");
    EXPECT_EQ(r.date, "2026-03-05T12:00:00Z");
    EXPECT_EQ(r.url, "https://u.example/q.zip");
    EXPECT_EQ(r.raw["mandatory"], true);

    // Notes and date are optional and come back empty. The plain http address passes because its
    // host is the loopback address.
    const Release minimal = parseManifest(
        R"({"version":"3.44.1","platforms":{"linux-x86_64":{"url":"http://127.0.0.1:8080/a.zip","signature":"x"}}})",
        "linux-x86_64");
    EXPECT_EQ(minimal.notes, "");
    EXPECT_EQ(minimal.date, "");

    // Maps a manifest text to the part of the message it must cause. Where two things are wrong,
    // the expected text fixes the order of the checks: with "soon" or numeric notes the platforms
    // are empty as well, yet the version or the notes must be reported first.
    const std::map<std::string, std::string> broken = {
        {"{", "not valid JSON"},
        {"[]", "not a JSON object"},
        {R"({"platforms":{}})", "has no version"},
        {R"({"version":"soon","platforms":{}})", "not a version"},
        {R"({"version":"3.44.0"})", "has no platforms"},
        {R"({"version":"3.44.0","platforms":{"windows-x86_64":{}}})", "nothing for the platform linux-x86_64"},
        {R"({"version":"3.44.0","platforms":{"linux-x86_64":{"url":"https://a/b"}}})", "has no signature"},
        {R"({"version":"3.44.0","notes":5,"platforms":{}})", "notes is not a text"},
        // A tree that deep would be copied and destroyed by recursion.
        {R"({"version":"3.44.0","notes":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "nested too deeply"},
        {R"({"version":"3.44.0","platforms":{"linux-x86_64":{"url":"http://updates.example/a.zip","signature":"x"}}})",
         "not allowed"},
    };
    for (const auto& [text, expected] : broken) {
        const std::string msg = messageOf([&] { parseManifest(text, "linux-x86_64"); });
        EXPECT_NE(msg.find(expected), std::string::npos) << text << " -> " << msg;
    }
}

TEST(UpdateManifest, VersionsOrderNumericallyWithPreReleasesFirst) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Parts compare as numbers, so 3.43.10 is above 3.43.9; a missing part counts as zero and
    // build data after the plus sign is ignored. Among pre-releases beta.10 is above beta.2, and a
    // purely numeric word such as 1 ranks below beta.
    for (const Case& c : std::initializer_list<Case>{{"3.44.0", "3.43.2", 1},
                                                     {"3.43.10", "3.43.9", 1},
                                                     {"3.43.2", "3.43.2", 0},
                                                     {"3.43.2+build7", "3.43.2", 0},
                                                     {"3.44", "3.44.0", 0},
                                                     {"3.44.0-beta.2", "3.44.0", -1},
                                                     {"3.44.0-beta.10", "3.44.0-beta.2", 1},
                                                     {"3.44.0-beta", "3.44.0-alpha", 1},
                                                     {"3.44.0-1", "3.44.0-beta", -1},
                                                     {"3.42.9", "3.43.2", -1}}) {
        const int got = compareVersions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because just its sign matters: 5 becomes 1 and -3
        // becomes -1.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
    // Refused are empty parts, letters among the numbers, a pre-release without numbers before it
    // or without text after the dash, and five numeric parts.
    for (const char* bad : {"", "3..1", "3.x", "-beta", "3.1-", "1.2.3.4.5", "3.1-beta..1"})
        EXPECT_FALSE(parseVersion(bad).has_value()) << bad;
}

TEST(UpdateManifest, EndpointAndTransport) {
    EXPECT_EQ(expandEndpoint("https://u.example/updates/v1/desktop/{{target}}/{{arch}}/{{current_version}}", "linux",
                             "x86_64", "3.43.2"),
              "https://u.example/updates/v1/desktop/linux/x86_64/3.43.2");
    const std::map<std::string, bool> urls = {
        {"https://updates.quilmo.example/a", true},
        {"HTTPS://U.EXAMPLE/a", true},
        {"http://127.0.0.1:4100/a", true},
        {"http://localhost/a", true},
        {"http://updates.example/a", false},
        {"http://127.0.0.1.evil.example/a", false},
        {"http://127.0.0.1@evil.example/a", false},
        {"file:///tmp/a.zip", false},
        {"https://", false},
        {"ftp://127.0.0.1/a", false},
    };
    for (const auto& [url, allowed] : urls) EXPECT_EQ(transportAllowed(url), allowed) << url;
}

TEST(UpdateManifest, TrustsTheKeysTheEnginesFlagsName) {
    using Keys = std::vector<std::string>;
    // The flag's value is split at commas and empty items are dropped, so K1,,K2 gives two keys; a
    // repeated flag adds to the list, in order. The broad flag without a list names no key and
    // yields an empty result.
    const std::vector<std::pair<std::string, Keys>> cases = {
        {"", {}},
        {"--process-per-site", {}},
        {"--ignore-certificate-errors", {}},
        {"--ignore-certificate-errors-spki-list=", {}},
        {" --ignore-certificate-errors-spki-list=Abc+/1= --process-per-site", {"Abc+/1="}},
        {"--ignore-certificate-errors-spki-list=K1,,K2 --x --ignore-certificate-errors-spki-list=K3",
         {"K1", "K2", "K3"}},
        // Not the flag, only a word that begins like it.
        {"--ignore-certificate-errors-spki-listing=K1", {}},
    };
    for (const auto& [flags, keys] : cases) EXPECT_EQ(trustedKeyHashes(flags), keys) << flags;
}

namespace {

// Describes one entry for writeZip. A name ending in a slash makes a folder, and its content is
// then ignored.
struct ZipEntry {
    std::string name;
    std::string content;
    mode_t mode;  // with the file type bits; 0 for an entry without Unix attributes
};

// Builds an archive from the entries, including ones a proper release would not hold. It returns
// void because the ASSERT macros leave the function with a bare return.
void writeZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& e : entries) {
        zip_int64_t idx = 0;
        if (!e.name.empty() && e.name.back() == '/') {
            idx = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip takes the buffer over and releases it with free, hence malloc; it reads the
            // data as late as zip_close, so a pointer into a local string would be a risk. The
            // extra byte keeps malloc from being asked for zero bytes when the content is empty.
            char* copy = static_cast<char*>(std::malloc(e.content.size() + 1));
            std::memcpy(copy, e.content.data(), e.content.size());
            zip_source_t* src = zip_source_buffer(z, copy, e.content.size(), 1);
            idx = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        ASSERT_GE(idx, 0) << e.name;
        // Unix attributes live in the upper 16 bits. S_IFREG | 0755 is 0x81ED, stored as
        // 0x81ED0000. With mode 0 the call is skipped.
        if (e.mode)
            zip_file_set_external_attributes(z, idx, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(e.mode) << 16);
    }
    // The archive is written to disk here, so errors in the sources can surface this late.
    ASSERT_EQ(zip_close(z), 0);
}

// The running copy's folder: its program, its icons and a file of the user's that no update names.
void layOutInstalledCopy(const fs::path& app) {
    writeFile(app / "quilmo-desktop", "old program");
    fs::permissions(app / "quilmo-desktop", fs::perms::owner_all);
    writeFile(app / "icons" / "32x32.png", "old icon");
    writeFile(app / "icons" / "legacy.png", "old only");
    writeFile(app / "notes.txt", "kept");
}

// Maps each relative path below dir to its content, or to a marker for what is not a regular file.
// Comparing two snapshots finds added, missing and changed files, but not changed permissions.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? readFile(e.path()) : "<dir>";
    return out;
}

// Differs from the installed copy in ways the tests rely on: LICENSE is new, icons lacks
// legacy.png, and notes.txt is not mentioned.
const std::vector<ZipEntry> kRelease = {
    {"quilmo-desktop", "new program", S_IFREG | 0755},
    {"icons/", "", S_IFDIR | 0755},
    {"icons/32x32.png", "new icon", S_IFREG | 0644},
    {"LICENSE", "license", 0},
};

}  // namespace

TEST(UpdateArchive, SwapsTheReleaseIntoTheRunningCopysFolder) {
    TempDir dir;
    const fs::path app = dir.path / "app";
    layOutInstalledCopy(app);
    writeZip(dir.path / "release.zip", kRelease);

    installArchive(dir.path / "release.zip", app, "quilmo-desktop");

    EXPECT_EQ(readFile(app / "quilmo-desktop"), "new program");
    // The mode stored in the archive has to reach the file, or the new program could not be
    // started.
    EXPECT_NE(fs::status(app / "quilmo-desktop").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(readFile(app / "icons" / "32x32.png"), "new icon");
    // A folder the release brings replaces the old one whole; names it does not bring stay.
    EXPECT_FALSE(fs::exists(app / "icons" / "legacy.png"));
    EXPECT_EQ(readFile(app / "notes.txt"), "kept");
    // Five names remain in the folder: LICENSE, icons, icons/32x32.png, notes.txt and
    // quilmo-desktop. A sixth would be a leftover, and the message prints the last one in name
    // order.
    EXPECT_EQ(readFile(app / "LICENSE"), "license");
    // Nothing of the staging is left behind.
    EXPECT_EQ(snapshot(app).size(), 5u) << "left: " << snapshot(app).rbegin()->first;
}

TEST(UpdateArchive, RefusedArchivesLeaveTheInstalledCopyAsItWas) {
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        const char* expected;
    };
    // Where the fault is an extra entry, a valid program comes with it, so the refusal cannot be
    // blamed on a missing program. For the link, the content /etc is its target.
    const std::vector<Case> cases = {
        {"climbs out", {{"quilmo-desktop", "x", S_IFREG | 0755}, {"../evil", "x", S_IFREG | 0644}}, "not allowed"},
        {"absolute", {{"quilmo-desktop", "x", S_IFREG | 0755}, {"/tmp/evil", "x", S_IFREG | 0644}}, "not allowed"},
        {"link", {{"quilmo-desktop", "x", S_IFREG | 0755}, {"lib", "/etc", S_IFLNK | 0777}}, "not a plain file"},
        {"no program", {{"icons/32x32.png", "x", S_IFREG | 0644}}, "does not hold the program quilmo-desktop"},
        {"program is a folder", {{"quilmo-desktop/", "", S_IFDIR | 0755}}, "does not hold the program"},
        {"staging name",
         {{"quilmo-desktop", "x", S_IFREG | 0755}, {".quilmo-update-staging/x", "x", 0}},
         "not allowed"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path app = dir.path / "app";
        layOutInstalledCopy(app);
        // Taken before the archive is built; the install must leave exactly this state, with no
        // staging folder added.
        const auto before = snapshot(app);
        writeZip(dir.path / "bad.zip", c.entries);
        const std::string msg = messageOf([&] { installArchive(dir.path / "bad.zip", app, "quilmo-desktop"); });
        EXPECT_NE(msg.find(c.expected), std::string::npos) << c.name << ": " << msg;
        EXPECT_EQ(snapshot(app), before) << c.name;
        // From the app folder, ../evil would land here, outside what the snapshot covers.
        EXPECT_FALSE(fs::exists(dir.path / "evil")) << c.name;
    }
    TempDir dir;
    const fs::path app = dir.path / "app";
    layOutInstalledCopy(app);
    writeFile(dir.path / "garbage.zip", "this is no archive");
    EXPECT_THROW(installArchive(dir.path / "garbage.zip", app, "quilmo-desktop"), ArchiveError);
    EXPECT_EQ(readFile(app / "quilmo-desktop"), "old program");
}

TEST(UpdateArchive, AFailureHalfWayThroughTheSwapPutsEverythingBack) {
    TempDir dir;
    const fs::path app = dir.path / "app";
    layOutInstalledCopy(app);
    const auto before = snapshot(app);
    writeZip(dir.path / "release.zip", kRelease);
    int swapped = 0;
    // Entries go in name order: LICENSE, icons, quilmo-desktop. Break before the program.
    const std::string msg = messageOf([&] {
        // The callback gets top-level names, so icons counts once with its files. Capitals sort
        // before small letters, which puts LICENSE first; the throw on the third name leaves the
        // count at two. Undoing must then remove the new LICENSE and bring back the old icons
        // folder with legacy.png.
        installArchive(dir.path / "release.zip", app, "quilmo-desktop", [&](const std::string& entry) {
            if (entry == "quilmo-desktop") throw std::runtime_error("disk full");
            ++swapped;
        });
    });
    EXPECT_EQ(swapped, 2);
    EXPECT_NE(msg.find("disk full"), std::string::npos) << msg;
    EXPECT_EQ(snapshot(app), before);
}

TEST(Autostart, DesktopEntryRunsTheProgramWithoutArguments) {
    const std::string entry = autostartDesktopEntry("/opt/Quilmo Desktop/quilmo-desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    // The newline straight after the closing quote shows that no argument follows the path, and
    // the quotes keep the space in the folder name from splitting it.
    EXPECT_NE(entry.find("\nExec=\"/opt/Quilmo Desktop/quilmo-desktop\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nName=Quilmo Desktop\n"), std::string::npos);

    // The Exec value is unescaped twice, first as a desktop entry string and then as a quoted
    // argument. A dollar sign or quote therefore gets two backslashes in the file, and one
    // backslash becomes four. A percent sign is doubled because a single one starts a field code.
    const std::map<std::string, std::string> quoting = {
        {"/opt/q/quilmo-desktop", "\"/opt/q/quilmo-desktop\""},
        {"/opt/100%/q", "\"/opt/100%%/q\""},
        {"/opt/$HOME/q", "\"/opt/\\\\$HOME/q\""},
        {"/opt/a\"b/q", "\"/opt/a\\\\\"b/q\""},
        {"/opt/a\\b/q", "\"/opt/a\\\\\\\\b/q\""},
    };
    for (const auto& [path, quoted] : quoting) EXPECT_EQ(desktopExecQuote(path), quoted) << path;
    // A newline cannot be quoted away here: it would end the Exec line and start another key, so
    // the path is refused.
    EXPECT_THROW(desktopExecQuote("/opt/a\nExec=evil"), std::invalid_argument);
}

TEST(Autostart, XdgEntryIsWrittenReadAndRemoved) {
    TempDir dir;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned. After that, saved
    // serves just to tell whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    // Sends the autostart folder into the temporary one, so the test leaves the real session's
    // entries alone.
    setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
    const fs::path entry = dir.path / "autostart" / "quilmo-desktop.desktop";

    EXPECT_FALSE(autostartEnabled());
    enableAutostart("/opt/quilmo/quilmo-desktop");
    EXPECT_TRUE(autostartEnabled());
    EXPECT_EQ(readFile(entry), autostartDesktopEntry("/opt/quilmo/quilmo-desktop"));
    // The user switched it off in the session's settings.
    writeFile(entry, readFile(entry) + "Hidden=true\n");
    EXPECT_FALSE(autostartEnabled());
    // Enabling again has to undo the Hidden line, not merely notice that the file exists.
    enableAutostart("/opt/quilmo/quilmo-desktop");
    EXPECT_TRUE(autostartEnabled());
    disableAutostart();
    EXPECT_FALSE(fs::exists(entry));
    // Removing an entry that is already gone is no error.
    EXPECT_NO_THROW(disableAutostart());

    // An unset variable and an empty one are different states, so the variable is removed again if
    // it was not there before.
    if (saved)
        setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
