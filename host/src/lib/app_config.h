#pragma once
#include <string>
#include <vector>

namespace qlm {

// The application's fixed identity and main window, decided when the program is built.
struct AppIdentity {
    static constexpr const char* identifier = "com.quilmo.desktop";
    static constexpr const char* productName = "Quilmo Desktop";
    static constexpr const char* version = "3.43.2";
    static constexpr const char* description = "Quilmo Desktop - Unified Communications";
    static constexpr const char* packageName = "quilmo-desktop";
};

struct WindowConfig {
    std::string label;
    std::string page;
    std::string title;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    bool centered = true;
    bool decorations = false;
    bool resizable = true;
    bool visible = true;
    bool focus = true;
    bool alwaysOnTop = false;
    bool skipTaskbar = false;
    // A window whose page has not finished loading this long after its creation is destroyed (0: never).
    int loadTimeoutMs = 0;
};

WindowConfig mainWindowConfig();

// The policy line without the per-page script hashes (they are appended to script-src when served).
struct ContentSecurityPolicy {
    // Builds the one-line policy with these hashes ("'sha256-...'") added to script-src.
    static std::string render(const std::vector<std::string>& scriptHashes);
};

// Plug-in configuration handed to the framework.
struct PluginConfig {
    static constexpr const char* deepLinkScheme = "quilmo";
    static constexpr const char* updaterEndpoint =
        "https://updates.quilmo.example/updates/v1/desktop/{{target}}/{{arch}}/{{current_version}}";
    static constexpr const char* updaterInstallMode = "passive";
    // The updater's verification key is a build setting (QLM_UPDATER_PUBKEY), never a literal here.
    static std::string updaterPubkey();
};

}  // namespace qlm
