#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_handle.h"

namespace qlm {

class CommandTable;

// Links that arrived before the page asked for them. Lock order: `readyLock` before `pendingLock`;
// `pending` is never touched without holding `readyLock`, so a take cannot fall between the test of
// the flag and the queueing or emitting of a batch.
struct PendingDeepLinks {
    std::mutex readyLock;
    bool ready = false;  // set by the page's first take, never cleared
    std::mutex pendingLock;
    std::vector<std::string> pending;
};

// Recognises the scheme's links on command lines: a link is the one argument after the program path,
// when it parses as a URL of the scheme. Keeps the link of the first start and hands later ones to
// the open-url handler.
class DeepLinkPlugin {
public:
    using OpenUrlHandler = std::function<void(const std::vector<std::string>& links)>;

    DeepLinkPlugin(std::string scheme, const std::vector<std::string>& startArgs);

    void onOpenUrl(OpenUrlHandler handler);
    // The links of the first start; nullopt when it carried none.
    std::optional<std::vector<std::string>> currentLinks() const;
    // A later start's argument list: its link, if any, goes to the open-url handler at once.
    void handleArgs(const std::vector<std::string>& argv);

    // The link of an argument list (program path first), written out in its serialised form.
    static std::optional<std::string> linkIn(const std::vector<std::string>& argv, const std::string& scheme);

private:
    std::string scheme_;
    std::optional<std::vector<std::string>> current_;
    OpenUrlHandler handler_;
};

// Queues the batch until the page has taken the pending links, then passes batches on as "deep-link".
void queueOrEmitDeepLinks(AppHandle& app, PendingDeepLinks& state, const std::vector<std::string>& links);
// Marks the page as listening and hands it everything queued so far.
std::vector<std::string> takePendingDeepLinks(PendingDeepLinks& state);
// A delivery while the program runs: brings the main window forward, then queues or emits.
void handleOpenUrl(AppHandle& app, PendingDeepLinks& state, const std::vector<std::string>& links);
// Registers the open-url handler and queues the links the program was started with.
void setupDeepLinks(AppHandle& app, PendingDeepLinks& state, DeepLinkPlugin& plugin);
// A later start handed over its argument list (program path first) and working directory.
void handleSecondInstance(AppHandle& app, DeepLinkPlugin* plugin, const std::vector<std::string>& argv,
                          const std::string& cwd);

// Whether the scheme opens this very executable; each platform defines it once and never writes the
// registration. Any failure answers false.
bool deepLinkSchemeRegistered(const std::string& scheme);

void registerDeepLinkCommands(CommandTable& table, std::function<bool()> schemeRegistered);

}  // namespace qlm
