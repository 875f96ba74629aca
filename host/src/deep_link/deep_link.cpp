/*
 * Turns links on the program's command line into "deep-link" events for the page. The first
 * start's link is kept by the plugin and queued by the setup, while a later start's link reaches
 * the same queue-or-emit step through the registered handler, once the main window has been shown.
 * Batches wait in the shared PendingDeepLinks state until the page's first take and are emitted
 * directly from then on.
 */
#include "deep_link.h"

#include <exception>

#include "command_table.h"
#include "link_url.h"
#include "log.h"
#include "window_ops.h"

namespace qlm {

namespace {
const char* const kTarget = "quilmo_desktop_lib::deep_link";

// Only the number of links is logged: a link may carry a sign-in code.
void logCount(const char* what, size_t count) {
    if (log::enabled(log::Level::Info)) log::info(kTarget, std::string(what) + std::to_string(count));
}
}  // namespace

DeepLinkPlugin::DeepLinkPlugin(std::string scheme, const std::vector<std::string>& startArgs)
    : scheme_(std::move(scheme)) {
    // No handler can be set yet, so the start link is only stored; setupDeepLinks picks it up
    // through currentLinks.
    if (auto link = linkIn(startArgs, scheme_)) current_ = std::vector<std::string>{*link};
}

void DeepLinkPlugin::onOpenUrl(OpenUrlHandler handler) {
    handler_ = std::move(handler);
}

std::optional<std::vector<std::string>> DeepLinkPlugin::currentLinks() const {
    return current_;
}

void DeepLinkPlugin::handleArgs(const std::vector<std::string>& argv) {
    auto link = linkIn(argv, scheme_);
    if (!link) return;
    current_ = std::vector<std::string>{*link};
    // With no handler set, the link is merely remembered in current_, so setupDeepLinks has to run
    // before later starts are handled.
    if (handler_) handler_(*current_);
}

std::optional<std::string> DeepLinkPlugin::linkIn(const std::vector<std::string>& argv, const std::string& scheme) {
    // Exactly two entries qualify: {program, link} is examined, while {program} or {program, link,
    // extra} yields nothing.
    if (argv.size() != 2) return std::nullopt;
    auto url = parseLinkUrl(argv[1]);
    if (!url || url->scheme != scheme) return std::nullopt;
    return url->href;
}

void queueOrEmitDeepLinks(AppHandle& app, PendingDeepLinks& state, const std::vector<std::string>& links) {
    std::lock_guard ready(state.readyLock);
    if (state.ready) {
        // The emit stays under the flag's lock: a take cannot slip in between test and emit.
        try {
            app.emitAll("deep-link", Json(links));
        } catch (const std::exception&) {
            // Nobody could be told; the batch is gone, as it would be with no page listening.
        }
        return;
    }
    // `readyLock` is still held here, which keeps the lock order and stops a take from setting the
    // flag before this batch is queued.
    std::lock_guard pending(state.pendingLock);
    state.pending.insert(state.pending.end(), links.begin(), links.end());
}

std::vector<std::string> takePendingDeepLinks(PendingDeepLinks& state) {
    std::unique_lock ready(state.readyLock);
    // Set even when nothing is queued. Later batches bypass the queue, so the caller must deliver
    // what this call returns; a further take finds the queue empty.
    state.ready = true;
    std::unique_lock pending(state.pendingLock);
    std::vector<std::string> taken;
    taken.swap(state.pending);
    ready.unlock();
    pending.unlock();
    return taken;
}

void handleOpenUrl(AppHandle& app, PendingDeepLinks& state, const std::vector<std::string>& links) {
    logCount("deep_link_received count=", links.size());
    showMainWindow(app);
    queueOrEmitDeepLinks(app, state, links);
}

void setupDeepLinks(AppHandle& app, PendingDeepLinks& state, DeepLinkPlugin& plugin) {
    // The handler keeps references, so `app` and `state` must outlive every call the plugin makes
    // to it.
    plugin.onOpenUrl([&app, &state](const std::vector<std::string>& links) { handleOpenUrl(app, state, links); });
    if (auto links = plugin.currentLinks()) {
        logCount("deep_link_at_start count=", links->size());
        queueOrEmitDeepLinks(app, state, *links);
    }
}

void handleSecondInstance(AppHandle& app, DeepLinkPlugin* plugin, const std::vector<std::string>& argv,
                          const std::string&) {
    if (plugin) plugin->handleArgs(argv);
    showMainWindow(app);
}

void registerDeepLinkCommands(CommandTable& table, std::function<bool()> schemeRegistered) {
    table.add("take_pending_deep_links", RunsOn::MainThread,
              [](const Json&, CommandContext& ctx) { return Json(takePendingDeepLinks(*ctx.states.deepLinks)); });
    table.add("deep_link_registered", RunsOn::MainThread,
              [registered = std::move(schemeRegistered)](const Json&, CommandContext&) {
                  try {
                      // An empty function answers false without being called.
                      return Json(registered && registered());
                  } catch (const std::exception&) {
                      return Json(false);
                  }
              });
}

}  // namespace qlm
