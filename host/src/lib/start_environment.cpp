/*
 * Keeps one process-wide copy of the environment block, leaving out variables whose exact name is
 * listed. The entries are copied as strings, so later changes to the environment do not reach
 * them; a repeated call replaces the copy.
 */
#include "start_environment.h"

#include <algorithm>

namespace qlm {

namespace {
std::vector<std::string>& kept() {
    static std::vector<std::string> entries;
    return entries;
}
}  // namespace

void keepStartEnvironment(const char* const* envp, const std::vector<std::string_view>& hostOnly) {
    std::vector<std::string>& out = kept();
    out.clear();
    for (const char* const* e = envp; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        if (std::find(hostOnly.begin(), hostOnly.end(), name) == hostOnly.end()) out.emplace_back(entry);
    }
}

const std::vector<std::string>& startEnvironment() {
    return kept();
}

}  // namespace qlm
