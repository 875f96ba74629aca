#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "app_handle.h"

namespace qlm {

class CommandTable;

// Links that arrived before the page was ready to take them.
struct PendingDeepLinks {
    std::mutex mutex;
    bool ready = false;
    std::vector<std::string> links;
};

// A later start handed over its argument list and working directory.
void handleSecondInstance(AppHandle& app, PendingDeepLinks& pending, const std::vector<std::string>& argv,
                          const std::string& cwd);
// Queues the links of this start; the handler for later ones is handleSecondInstance.
void setupDeepLinks(AppHandle& app, PendingDeepLinks& pending, const std::vector<std::string>& argv);
void registerDeepLinkCommands(CommandTable& table);

}  // namespace qlm
