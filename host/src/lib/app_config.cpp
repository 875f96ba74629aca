/*
 * Supplies the main window's settings, the content security policy line and the updater key chosen
 * at build time.
 */
#include "app_config.h"

#ifndef QLM_UPDATER_PUBKEY
#define QLM_UPDATER_PUBKEY ""
#endif

namespace qlm {

WindowConfig mainWindowConfig() {
    WindowConfig w;
    w.label = "main";
    w.page = "index.html";
    w.title = AppIdentity::productName;
    w.width = 1440;
    w.height = 900;
    w.minWidth = 1024;
    w.minHeight = 680;
    return w;
}

std::string ContentSecurityPolicy::render(const std::vector<std::string>& scriptHashes) {
    std::string scriptSrc = "'self'";
    // Hashes are joined as given, so each must already carry its single quotes; with an empty
    // list, script-src allows 'self' alone.
    for (const auto& h : scriptHashes) scriptSrc += " " + h;
    return "default-src 'self'; connect-src 'self' https: wss: ws:; script-src " + scriptSrc +
           "; style-src 'self' 'unsafe-inline'; font-src 'self'; media-src 'self' blob:; img-src 'self' data: blob:";
}

std::string PluginConfig::updaterPubkey() {
    return QLM_UPDATER_PUBKEY;
}

}  // namespace qlm
