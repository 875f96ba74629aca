#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qlm {

// The environment the host was started with, kept before the host sets anything in its own environment
// for its web engine (allocator limits, drawing backend, engine flags). What the engine needs is for the
// engine alone: a browser a link opens, the file manager, the sound settings or a relaunched host get
// this one instead.
//
// `keepStartEnvironment` takes the process's environment block ("NAME=value" entries, ending in null)
// once, at the very start, leaving out the variables named in `hostOnly` (hand-overs meant for this
// process only); `startEnvironment` answers what it kept (empty before then).
void keepStartEnvironment(const char* const* envp, const std::vector<std::string_view>& hostOnly = {});
const std::vector<std::string>& startEnvironment();

}  // namespace qlm
