#pragma once

namespace qlm {

class QtApp;

// The "credentials" plug-in's operations over the operating system's protected credential store.
void registerCredentialPlugin(QtApp& app);

}  // namespace qlm
