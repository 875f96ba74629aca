// On Linux an update is the application's own archive, swapped into the folder of the running copy.
#include "update_archive.h"
#include "update_install.h"

namespace qlm::update {

const char* updateTarget() {
    return "linux";
}

const char* updateArch() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#else
    return "unknown";
#endif
}

AfterApply applyUpdate(const std::filesystem::path& file, const std::filesystem::path& runningExe) {
    installArchive(file, runningExe.parent_path(), runningExe.filename().string());
    return AfterApply::Relaunch;
}

}  // namespace qlm::update
