/*
 * Keeps commands by name and runs them for the bridge, either at once on the calling thread or
 * through the spawner given at construction. Both ways use the same wrapper, which turns a result
 * or an exception into one outcome handed to the answer callback. The argument helpers throw
 * errors that this wrapper catches, so a command body can read its arguments without handling
 * failures itself.
 */
#include "command_table.h"

#include "log_level_state.h"

namespace qlm {

std::string logLevelName(std::uint8_t index) {
    static const char* const names[] = {"off", "error", "warn", "info", "debug", "trace"};
    // The index is unsigned, so one upper bound is enough; 2 gives "warn" and 6 or more falls back
    // to "info".
    return index <= 5 ? names[index] : "info";
}

CommandTable::CommandTable(TaskSpawner spawner) : spawner_(std::move(spawner)) {}

// Adding a name a second time replaces the earlier entry.
void CommandTable::add(const std::string& name, RunsOn runs, CommandFn fn) {
    entries_[name] = Entry{runs, std::move(fn)};
}

bool CommandTable::has(const std::string& name) const {
    return entries_.count(name) != 0;
}

std::string CommandTable::notFoundText(const std::string& name) {
    return "Command " + name + " not found";
}

static CommandOutcome runBody(const CommandFn& fn, const Json& args, CommandContext& ctx) {
    try {
        return CommandOutcome::success(fn(args, ctx));
    } catch (const ArgumentError& e) {
        return CommandOutcome::failure(e.what());
    } catch (const CommandError& e) {
        return CommandOutcome::failure(e.what());
    } catch (const std::exception& e) {
        // No command may throw across the bridge; an unexpected failure still answers the caller.
        return CommandOutcome::failure(e.what());
    }
}

// False means the name is unknown and `answer` was not called, so the caller has to reply itself.
bool CommandTable::invoke(const std::string& name, const Json& args, CommandContext ctx, Answer answer) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    const Entry& entry = it->second;
    // Static, so the reference below stays valid; command bodies are thus always handed an object
    // and can look up keys directly.
    static const Json emptyArgs = Json::object();
    const Json& safeArgs = args.is_object() ? args : emptyArgs;
    if (entry.runs == RunsOn::MainThread) {
        // Here the answer is given before invoke returns, so the callback must cope with running
        // inside the call.
        answer(runBody(entry.fn, safeArgs, ctx));
        return true;
    }
    // The task may outlive this call, so it holds its own copies of the function, arguments and
    // context instead of references.
    spawner_([fn = entry.fn, argsCopy = Json(safeArgs), ctx, answer = std::move(answer)]() mutable {
        answer(runBody(fn, argsCopy, ctx));
    });
    return true;
}

static std::string typeName(const Json& v) {
    return v.type_name();
}

// The returned reference points into `args` and lives no longer than it. A null value counts as
// present.
const Json& requireValue(const Json& args, const std::string& key, const std::string& command) {
    auto it = args.find(key);
    if (it == args.end())
        throw ArgumentError("invalid args `" + key + "` for command `" + command + "`: command " + command +
                            " missing required key " + key);
    return *it;
}

std::string requireString(const Json& args, const std::string& key, const std::string& command) {
    const Json& v = requireValue(args, key, command);
    if (!v.is_string())
        throw ArgumentError("invalid args `" + key + "` for command `" + command + "`: invalid type: " + typeName(v) +
                            ", expected a string");
    return v.get<std::string>();
}

// Absent and null both mean no value, but another type is still an error: 5 throws and does not
// become "5".
std::optional<std::string> optionalString(const Json& args, const std::string& key, const std::string& command) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw ArgumentError("invalid args `" + key + "` for command `" + command + "`: invalid type: " + typeName(*it) +
                            ", expected a string or null");
    return it->get<std::string>();
}

}  // namespace qlm
