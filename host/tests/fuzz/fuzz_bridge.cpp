// A page's envelope: any text must come back as a request or a refusal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qlm::BridgeParse p = qlm::parseBridgeRequest(std::string_view(reinterpret_cast<const char*>(data), size));
    if (p.request) (void)p.request->args.dump();
    return 0;
}
