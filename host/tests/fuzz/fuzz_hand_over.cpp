// Bytes from the single-instance socket, in the chunks a connection may deliver them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hand_over.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)qlm::parseHandOverLine(bytes);
    qlm::HandOverBuffer buffer;
    // The first byte picks the chunk size, so the fuzzer also explores how lines are split.
    const std::size_t step = size ? 1 + data[0] % 64 : 1;
    for (std::size_t at = 0; at < size; at += step)
        if (buffer.feed(bytes.substr(at, step)) == qlm::HandOverBuffer::State::Line) {
            (void)qlm::parseHandOverLine(buffer.line());
            break;
        }
    return 0;
}
