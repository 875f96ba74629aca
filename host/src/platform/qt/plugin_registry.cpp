/*
 * Keeps plug-ins under unique names in the order they were first registered, and adapts plain
 * functions to the callback form of an operation.
 */
#include "plugin_registry.h"

#include "command_error.h"

namespace qlm {

void PluginRegistry::add(Plugin plugin) {
    // A repeated name merges: the plug-in keeps its place, and operations it already had are
    // replaced by the new ones.
    if (Plugin* existing = find(plugin.name)) {
        for (auto& [k, v] : plugin.ops) existing->ops[k] = v;
        return;
    }
    plugins_.push_back(std::move(plugin));
}

Plugin* PluginRegistry::find(const std::string& name) {
    // The pointer leads into the vector, so adding a new plug-in later can invalidate it.
    for (auto& p : plugins_)
        if (p.name == name) return &p;
    return nullptr;
}

std::vector<std::string> PluginRegistry::order() const {
    std::vector<std::string> out;
    for (const auto& p : plugins_) out.push_back(p.name);
    return out;
}

void PluginRegistry::addOp(const std::string& plugin, const std::string& op, PluginOp fn) {
    if (Plugin* p = find(plugin)) {
        p->ops[op] = std::move(fn);
    } else {
        add(Plugin{plugin, {{op, std::move(fn)}}});
    }
}

PluginOp syncOp(std::function<Json(PluginCall&)> body) {
    return [body = std::move(body)](PluginCall& call, std::function<void(bool, Json)> done) {
        try {
            done(true, body(call));
        } catch (const std::exception& e) {
            // The exception's text becomes the failure answer, so the caller still gets a reply.
            done(false, e.what());
        }
    };
}

}  // namespace qlm
