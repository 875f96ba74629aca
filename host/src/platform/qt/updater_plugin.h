#pragma once

namespace qlm {

class QtApp;

// The updater plug-in's operations (check, download, install, download_and_install).
void registerUpdaterPlugin(QtApp& app);
// The autostart plug-in's operations (enable, disable, is_enabled).
void registerAutostartPlugin(QtApp& app);

}  // namespace qlm
