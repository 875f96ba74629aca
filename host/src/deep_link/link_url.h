#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qlm {

// A link as the page receives it: the URL written out the way browsers serialise it.
struct LinkUrl {
    std::string scheme;  // lower case, without the colon
    std::string href;    // always ASCII: everything outside it is percent-encoded
};

// Parses an absolute URL of a scheme other than the web's special ones (http, https, ws, wss, ftp, file)
// with the standard URL parsing rules, and serialises it. nullopt when the text is no such URL.
std::optional<LinkUrl> parseLinkUrl(std::string_view input);

}  // namespace qlm
