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

// Bytes travel in the envelope as {"$bytes": "<Base64>"} at any depth of `args`: far shorter than a list of
// numbers, and decoded once, here, into a binary value. An answer's binary values go back in the same form.
inline constexpr const char* kBridgeBytesKey = "$bytes";

BridgeParse parseBridgeRequest(std::string_view text);

// Replaces every binary value in `value` by its {"$bytes": "<Base64>"} form (an answer on its way out).
void encodeBridgeBytes(Json& value);

}  // namespace qlm
