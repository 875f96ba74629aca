#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "app_handle.h"
#include "command_error.h"
#include "json.h"

namespace qlm {

struct LogLevelState;
struct PendingDeepLinks;

// The states a command may be handed besides its JSON arguments; the caller never names them.
struct ManagedStates {
    LogLevelState* logLevel = nullptr;
    PendingDeepLinks* deepLinks = nullptr;
};

struct CommandContext {
    AppHandle* app = nullptr;
    ManagedStates states;
    // Label of the calling window.
    std::string window;
};

// The outcome of one command: its JSON value, or its error text.
struct CommandOutcome {
    bool ok = true;
    Json value;
    std::string error;
    static CommandOutcome success(Json v) { return {true, std::move(v), {}}; }
    static CommandOutcome failure(std::string e) { return {false, nullptr, std::move(e)}; }
};

enum class RunsOn { MainThread, Task };

// Runs a task off the main thread; the Qt layer uses a thread pool, tests run it inline.
using TaskSpawner = std::function<void(std::function<void()>)>;
using Answer = std::function<void(CommandOutcome)>;

// A command body: throws ArgumentError for bad input (before any work) or CommandError for a failure.
using CommandFn = std::function<Json(const Json& args, CommandContext& ctx)>;

class CommandTable {
public:
    explicit CommandTable(TaskSpawner spawner);

    void add(const std::string& name, RunsOn runs, CommandFn fn);
    bool has(const std::string& name) const;

    // Dispatches one invocation by exact name. Returns false (and answers nothing) for a name outside
    // the table; the bridge then rejects with notFoundText(name). Task commands answer from the task's
    // thread; the bridge marshals answers back to its own thread.
    bool invoke(const std::string& name, const Json& args, CommandContext ctx, Answer answer) const;

    static std::string notFoundText(const std::string& name);

private:
    struct Entry {
        RunsOn runs;
        CommandFn fn;
    };
    TaskSpawner spawner_;
    std::map<std::string, Entry> entries_;
};

// Bad or missing arguments: rejected before the command's body runs.
class ArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Argument extraction with rejections that name the key and the command.
std::string requireString(const Json& args, const std::string& key, const std::string& command);
std::optional<std::string> optionalString(const Json& args, const std::string& key, const std::string& command);
const Json& requireValue(const Json& args, const std::string& key, const std::string& command);

}  // namespace qlm
