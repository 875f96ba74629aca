#pragma once
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace qlm::update {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Called before each top-level entry is moved into place (tests use it to break the swap half-way).
using SwapHook = std::function<void(const std::string& entry)>;

// Installs the application's own ZIP archive into `appDir`, the folder of the running copy. The archive is
// unpacked into a staging folder inside `appDir` first and must hold the executable `exeName` at its top
// level; only then is each of its top-level entries swapped in by renaming, the replaced ones kept aside
// until every entry is in place. Anything that goes wrong before the last rename leaves `appDir` as it was.
// Entries that would land outside the staging folder, links and devices are refused.
void installArchive(const std::filesystem::path& archive, const std::filesystem::path& appDir,
                    const std::string& exeName, const SwapHook& beforeSwap = {});

}  // namespace qlm::update
