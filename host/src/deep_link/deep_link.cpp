#include "deep_link.h"

#include "command_table.h"
#include "window_ops.h"

namespace qlm {

namespace {
std::vector<std::string> linksIn(const std::vector<std::string>& argv) {
    std::vector<std::string> out;
    if (argv.size() >= 2 && argv[1].rfind("quilmo:", 0) == 0) out.push_back(argv[1]);
    return out;
}

void deliver(AppHandle& app, PendingDeepLinks& pending, const std::vector<std::string>& links) {
    for (const auto& link : links) {
        std::unique_lock lock(pending.mutex);
        if (!pending.ready) {
            pending.links.push_back(link);
            continue;
        }
        lock.unlock();
        app.emitAll("deep-link", link);
    }
}
}  // namespace

void handleSecondInstance(AppHandle& app, PendingDeepLinks& pending, const std::vector<std::string>& argv,
                          const std::string&) {
    showMainWindow(app);
    deliver(app, pending, linksIn(argv));
}

void setupDeepLinks(AppHandle& app, PendingDeepLinks& pending, const std::vector<std::string>& argv) {
    deliver(app, pending, linksIn(argv));
}

void registerDeepLinkCommands(CommandTable& table) {
    table.add("take_pending_deep_links", RunsOn::MainThread, [](const Json&, CommandContext& ctx) {
        PendingDeepLinks& p = *ctx.states.deepLinks;
        std::lock_guard lock(p.mutex);
        p.ready = true;
        Json out = Json::array();
        for (auto& l : p.links) out.push_back(l);
        p.links.clear();
        return out;
    });
    table.add("deep_link_registered", RunsOn::MainThread, [](const Json&, CommandContext&) { return Json(false); });
}

}  // namespace qlm
