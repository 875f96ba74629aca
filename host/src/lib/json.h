#pragma once
#include <nlohmann/json.hpp>

namespace qlm {
// Keys keep their insertion order: several answers and texts are specified member by member.
using Json = nlohmann::ordered_json;
}  // namespace qlm
