#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qlm {

// Standard Base64 (RFC 4648 alphabet, with padding), as the page's bridge carries bytes. Not libsodium's codec,
// which the updater uses for its short keys: its constant-time loops, made for secrets, decode a 6 MB export about
// three times slower (about 110 ms against 35 ms here), on the thread that reads the bridge.
std::string encodeBase64(std::string_view bytes);
// Nothing for any character outside the alphabet, misplaced padding or a length that is not a multiple of 4.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace qlm
