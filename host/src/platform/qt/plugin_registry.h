#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "json.h"

namespace qlm {

class QtWindow;

struct PluginCall {
    QtWindow* caller = nullptr;
    std::string op;
    Json args;
};

// An operation answers with JSON or throws CommandError. Asynchronous work answers through `done`.
using PluginOp = std::function<void(PluginCall& call, std::function<void(bool ok, Json value)> done)>;

struct Plugin {
    std::string name;
    std::map<std::string, PluginOp> ops;
};

// The framework plug-ins, kept in registration order (the order is part of start-up).
class PluginRegistry {
public:
    void add(Plugin plugin);
    Plugin* find(const std::string& name);
    std::vector<std::string> order() const;
    // Adds one operation to an already registered plug-in (modules fill theirs in).
    void addOp(const std::string& plugin, const std::string& op, PluginOp fn);

private:
    std::vector<Plugin> plugins_;
};

// Wraps a synchronous body as a plug-in operation.
PluginOp syncOp(std::function<Json(PluginCall&)> body);

}  // namespace qlm
