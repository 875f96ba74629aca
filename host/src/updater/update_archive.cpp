/*
 * Replaces the top-level entries of a program folder with those of a ZIP archive and rolls back
 * when a step fails. unpack checks the entry names, writes the files into the staging folder and
 * collects the top-level names; installArchive then walks that set, moving each live entry aside
 * and the staged one in. Both helper folders lie inside the program folder, so the swap can work
 * by renaming instead of copying. Entries of the folder that the archive does not name are not
 * touched.
 */
#include "update_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

namespace qlm::update {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStaging = ".quilmo-update-staging";
constexpr const char* kPrevious = ".quilmo-update-previous";

// The archive is only read, so it is discarded rather than closed with a write-back.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A relative path of plain components only.
bool safeEntryName(const std::string& name) {
    // Backslash and colon are refused too, because Windows reads them as a separator and a drive
    // mark.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos || name.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(start, slash - start);
        // "a//b" gives an empty part at its second slash and is refused, while "bin/" passes
        // because the loop ends right after its slash.
        if (part.empty() && slash != name.size()) return false;
        if (part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

// Uses the error-code form, so a failed cleanup does not replace the error being reported. A path
// that does not exist is fine.
void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// On an exception the files written so far stay in `into`; the caller removes them.
void unpack(const fs::path& archive, const fs::path& into, std::set<std::string>& topLevel) {
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(archive.c_str(), ZIP_RDONLY, &err));
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        // The text is copied before zip_error_fini releases what it points to.
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw ArchiveError("update archive cannot be opened: " + why);
    }
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    if (n <= 0) throw ArchiveError("update archive is empty");
    std::vector<char> buffer(1 << 16);
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(n); ++i) {
        const char* raw = zip_get_name(za.get(), i, 0);
        if (!raw) throw ArchiveError("update archive entry has no name");
        const std::string name = raw;
        if (!safeEntryName(name)) throw ArchiveError("update archive entry is not allowed: " + name);
        // "bin/app" adds "bin"; a name without a slash is added whole.
        topLevel.insert(name.substr(0, name.find('/')));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Stays 0 for entries not marked as made on Unix; then only a trailing slash tells a
        // folder. Otherwise the mode is the upper half of the attributes: 0x81ED0000 gives octal
        // 100755, a regular file with permissions 755.
        mode_t mode = 0;
        if (zip_file_get_external_attributes(za.get(), i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX)
            mode = static_cast<mode_t>(attributes >> 16);
        const bool isDir = name.back() == '/' || S_ISDIR(mode);
        // A symbolic link fails this test, so no later entry can be written through an unpacked
        // link. A mode without file type bits is refused as well.
        if (mode != 0 && !isDir && !S_ISREG(mode))
            throw ArchiveError("update archive entry is not a plain file: " + name);
        const fs::path target = into / name;
        std::error_code ec;
        if (isDir) {
            fs::create_directories(target, ec);
            if (ec) throw ArchiveError("update cannot be unpacked: " + ec.message());
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw ArchiveError("update cannot be unpacked: " + ec.message());
        std::unique_ptr<zip_file_t, EntryCloser> in(zip_fopen_index(za.get(), i, 0));
        if (!in) throw ArchiveError("update archive entry cannot be read: " + name);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) throw ArchiveError("update cannot be unpacked: cannot write " + target.string());
        for (;;) {
            const zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
            if (got < 0) throw ArchiveError("update archive entry is damaged: " + name);
            if (got == 0) break;
            out.write(buffer.data(), static_cast<std::streamsize>(got));
        }
        // Closing flushes the buffered rest, so the check must come after it to notice a full
        // disk.
        out.close();
        if (!out) throw ArchiveError("update cannot be unpacked: cannot write " + target.string());
        // The mask drops the set-user, set-group and sticky bits.
        if (mode != 0) fs::permissions(target, static_cast<fs::perms>(mode & 0777), ec);
    }
}

}  // namespace

void installArchive(const fs::path& archive, const fs::path& appDir, const std::string& exeName,
                    const SwapHook& beforeSwap) {
    const fs::path staging = appDir / kStaging;
    const fs::path previous = appDir / kPrevious;
    // Clears what an earlier run may have left, which would otherwise mix with the new files.
    removeQuietly(staging);
    removeQuietly(previous);
    std::error_code ec;
    fs::create_directory(staging, ec);
    if (!ec) fs::create_directory(previous, ec);
    if (ec) {
        removeQuietly(staging);
        throw ArchiveError("update cannot be unpacked beside the running copy: " + ec.message());
    }

    std::set<std::string> entries;
    try {
        unpack(archive, staging, entries);
        // Such an entry would make the swap move a helper folder itself.
        if (entries.count(kStaging) || entries.count(kPrevious))
            throw ArchiveError("update archive entry is not allowed: " + std::string(kStaging));
        const fs::path exe = staging / exeName;
        if (!fs::is_regular_file(exe)) throw ArchiveError("update archive does not hold the program " + exeName);
        // An archive written without Unix modes still yields a runnable program.
        if ((fs::status(exe).permissions() & fs::perms::owner_exec) == fs::perms::none)
            fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    } catch (...) {
        // No live entry has been moved yet, so removing the helper folders is all the undo needed.
        removeQuietly(staging);
        removeQuietly(previous);
        throw;
    }

    // Swap: each entry's current copy goes aside, the new one takes its place. Undone in reverse on failure.
    struct Done {
        std::string name;
        // Tells the undo whether there is an old copy to put back.
        bool hadOld;
    };
    std::vector<Done> done;
    try {
        for (const auto& name : entries) {
            if (beforeSwap) beforeSwap(name);
            const fs::path live = appDir / name;
            // symlink_status does not follow links, so a dangling link also counts as present and
            // is moved aside.
            const bool hadOld = fs::symlink_status(live).type() != fs::file_type::not_found;
            if (hadOld) fs::rename(live, previous / name);
            // Recorded between the two renames: if the second one fails, the undo still knows that
            // the old copy must return.
            done.push_back({name, hadOld});
            fs::rename(staging / name, live);
        }
    } catch (const std::exception& e) {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const fs::path live = appDir / it->name;
            std::error_code undo;
            // An entry no longer in staging was swapped in, so it goes back first to free the live
            // name. If its rename had failed it is still in staging, and only the old copy has to
            // move.
            if (fs::symlink_status(staging / it->name).type() == fs::file_type::not_found)
                fs::rename(live, staging / it->name, undo);
            if (it->hadOld) fs::rename(previous / it->name, live, undo);
        }
        removeQuietly(staging);
        removeQuietly(previous);
        throw ArchiveError(std::string("update could not be swapped in: ") + e.what());
    }
    // The old copies are given up only here, after the last rename.
    removeQuietly(staging);
    removeQuietly(previous);
}

}  // namespace qlm::update
