#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qlm {

// Standard Base64 (RFC 4648 alphabet, with padding), as the page's bridge carries bytes.
std::string encodeBase64(std::string_view bytes);
// Nothing for any character outside the alphabet, misplaced padding or a length that is not a multiple of 4.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace qlm
