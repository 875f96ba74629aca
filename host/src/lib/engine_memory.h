#pragma once
#include <string>
#include <string_view>

namespace qlm {

// The allocator settings the web engine's processes start with, as the value of GLIBC_TUNABLES:
// `inherited` (the variable's value, empty when unset) with the engine's arena limit and large-block
// threshold added, each unless `inherited` already names it.
std::string engineMallocTunables(std::string_view inherited);

}  // namespace qlm
