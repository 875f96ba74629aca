#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace qlm {

// Nesting deeper than this is refused before a tree is built: copying, printing and destroying a tree
// recurse once per level, and text from a page or a socket may nest as deep as it likes.
constexpr std::size_t kMaxJsonDepth = 256;

// True when no array or object in `text` nests deeper than `maxDepth` levels. Brackets inside strings do
// not count. Says nothing about whether the text is valid JSON.
bool jsonDepthWithin(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// Parses untrusted text: nothing on invalid JSON or on nesting past `maxDepth`. Never throws.
std::optional<Json> parseUntrustedJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

}  // namespace qlm
