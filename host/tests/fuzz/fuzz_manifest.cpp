// The update server's answer.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        (void)qlm::update::parseManifest(body, "linux-x86_64");
    } catch (const std::runtime_error&) {
        // A refused manifest is an answer.
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
