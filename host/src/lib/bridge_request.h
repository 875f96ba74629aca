#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace qlm {

// One call from a page: {"id": integer, "name": text, "args": object (null or absent for none)}.
struct BridgeRequest {
    int id = 0;
    std::string name;
    Json args = Json::object();
};

// What became of one envelope. A page script may send anything, so every member is checked before use.
struct BridgeParse {
    std::optional<BridgeRequest> request;
    // Set when the envelope was refused but its id could be read: the caller is answered with `error`.
    // Without an id nobody can be answered and the envelope is dropped.
    std::optional<int> id;
    std::string error;
};

BridgeParse parseBridgeRequest(std::string_view text);

}  // namespace qlm
