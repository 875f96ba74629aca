/*
 * Turns bytes into Base64 text and back. Both directions gather a group of four symbols or three
 * bytes in one 24-bit number and cut it up again by shifts. The output is sized up front and
 * filled by index, so the size formulas and the padding branches must agree. The decode table is
 * derived from the encoder's alphabet when the program is compiled, which keeps the two in step.
 */
#include "base64.h"

#include <array>
#include <cstdint>

namespace qlm {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> decodeTable() {
    std::array<std::int8_t, 256> t{};
    // -1 marks a byte outside the alphabet. `=` gets it too, so padding passes only where the
    // decoder makes an exception for it.
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}

constexpr auto kDecode = decodeTable();

}  // namespace

std::string encodeBase64(std::string_view bytes) {
    std::string out;
    out.resize((bytes.size() + 2) / 3 * 4);
    std::size_t o = 0;
    std::size_t i = 0;
    // The step through unsigned char matters: a byte such as 0xff in a signed char would widen to
    // all ones and spoil its neighbours in the group.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        // The absent bytes count as zero: the single byte "M" (0x4d) gives the indices 19 and 16,
        // so "TQ==".
        const std::uint32_t v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    // Each padding sign stands for one byte less: "TQ==" has size 4 and pad 2, so 4 / 4 * 3 - 2 =
    // 1 byte.
    out.resize(text.size() / 4 * 3 - pad);
    std::size_t o = 0;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            std::int8_t d = kDecode[c];
            // Only the counted signs at the very end pass as zero bits. "====" still fails, as its
            // first two signs lie before position 4 - 2.
            if (c == '=' && last && k >= 4 - pad) d = 0;
            if (d < 0) return std::nullopt;
            v = v << 6 | static_cast<std::uint32_t>(d);
        }
        out[o++] = static_cast<char>(v >> 16);
        if (!last || pad < 2) out[o++] = static_cast<char>((v >> 8) & 0xff);
        if (!last || pad < 1) out[o++] = static_cast<char>(v & 0xff);
    }
    return out;
}

}  // namespace qlm
