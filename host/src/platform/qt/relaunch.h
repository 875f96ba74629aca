#pragma once
#include <QString>

namespace qlm {

class QtApp;

// Starts a new copy of the program (no arguments) and ends this one with exit code 0. The new copy waits
// for this one to let go of the single-instance lock instead of handing over to it. Throws CommandError
// when the new copy cannot be started; this process then keeps running.
void relaunchProcess(QtApp& app);

// Set in the new copy's environment; names the process it waits for.
inline const char* kRelaunchEnv = "QLM_RELAUNCH_AFTER";

}  // namespace qlm
