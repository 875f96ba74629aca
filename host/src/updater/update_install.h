#pragma once
#include <filesystem>
#include <string>

namespace qlm::update {

// The name of this OS and processor in the update endpoint and in the manifest's platform keys.
const char* updateTarget();
const char* updateArch();

// What the host must do once an update was applied.
enum class AfterApply {
    // The new copy is in place; the page relaunches the program when it sees fit.
    Relaunch,
    // An installer took over and must be able to replace the running program: end the process now.
    ExitNow,
};

// Applies a downloaded update whose signature was already checked. `runningExe` is the running program.
// Linux: the file is the application's archive, swapped in beside the running copy. Windows: the file is
// the installer package, started in passive mode (progress shown, nothing asked). Throws std::runtime_error
// with the cause; on Windows a cause from the system ends in "(os error N)".
AfterApply applyUpdate(const std::filesystem::path& file, const std::filesystem::path& runningExe);

}  // namespace qlm::update
