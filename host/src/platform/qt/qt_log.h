#pragma once
#include "log_commands.h"

namespace qlm {

class QtApp;

// Attaches the host's log: the file in the log directory and the copy of every accepted line to every web
// view as "log://log", with the level at info; adds the log plug-in's "log" operation for the pages' lines.
// When the log cannot be attached the host does not start (exit code 101).
void attachLogPlugin(QtApp& app);

// End-to-end runs only: a command that raises a Qt warning, to follow it into the log.
void addLogEndToEndHooks(QtApp& app);

// What the log commands use of the running host.
LogCommandEnv logCommandEnv();

}  // namespace qlm
