// A command-line argument that may be a link.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "link_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto link = qlm::parseLinkUrl(std::string_view(reinterpret_cast<const char*>(data), size));
    // What the host hands on is parsed again by the page.
    if (link) (void)qlm::parseLinkUrl(link->href);
    return 0;
}
