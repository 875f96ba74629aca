/*
 * Checks a downloaded file against the configured key, and converts keys and signatures to and
 * from their two-line text form. Input is unwrapped from the outside in: outer Base64, then the
 * comment and Base64 lines, then fixed-size bytes cut into an identifier and a key or signature.
 * verifyFile compares the identifiers before it hashes the file and runs the Ed25519 check over
 * the digest. Malformed input surfaces as SignatureError, while fileDigest reports an unreadable
 * file as a plain runtime_error that verifyFile converts.
 */
#include "update_signature.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace qlm::update {

namespace {

// sodium_init returns 1 when the library is already running, so only a negative result is a
// failure and repeated calls do no harm.
void ensureSodium() {
    if (sodium_init() < 0) throw SignatureError("signature check unavailable: the crypto library did not start");
}

std::vector<std::uint8_t> fromBase64(const std::string& text, const char* what) {
    // Four characters decode to three bytes; the extra 3 covers the division's rounding down. For
    // 8 characters this reserves 9 bytes and 6 are used.
    std::vector<std::uint8_t> out(text.size() * 3 / 4 + 3);
    std::size_t n = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first foreign character and still reports
    // success, so the comparison with the text's end is what rejects trailing garbage. Blanks and
    // line breaks are skipped.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &n, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        throw SignatureError(std::string(what) + " is not valid Base64");
    out.resize(n);
    return out;
}

// The comment line and the Base64 line of a key or signature file, trailing blank lines tolerated.
std::vector<std::uint8_t> payloadOf(const std::string& text, std::size_t expected, const char* what) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= admits one more pass when the text ends in a newline, which yields an empty last line
    // that is trimmed below. Empty text likewise ends with no lines and is refused.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = nl + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.size() != 2) throw SignatureError(std::string(what) + " must have a comment line and a key line");
    if (lines[0].empty() || lines[0][0] != '#') throw SignatureError(std::string(what) + " has no comment line");
    std::vector<std::uint8_t> bytes = fromBase64(lines[1], what);
    // The parsers copy from fixed offsets without checking again, so this exact length (40 bytes
    // for a key, 72 for a signature) keeps those copies in bounds.
    if (bytes.size() != expected)
        throw SignatureError(std::string(what) + " holds " + std::to_string(bytes.size()) + " bytes instead of " +
                             std::to_string(expected));
    return bytes;
}

std::string lineOf(const std::uint8_t* data, std::size_t n) {
    return toBase64(std::string(reinterpret_cast<const char*>(data), n));
}

}  // namespace

std::string keyIdHex(const KeyId& id) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : id) {
        out += digits[b >> 4];
        out += digits[b & 0xf];
    }
    return out;
}

std::string toBase64(const std::string& bytes) {
    // The encoded length includes a terminating NUL: 3 bytes need 5 characters here, and the
    // resize below leaves 4.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

PublicKey parsePublicKeyFile(const std::string& text) {
    const auto bytes = payloadOf(text, 8 + 32, "update signature key");
    PublicKey k;
    std::memcpy(k.id.data(), bytes.data(), 8);
    std::memcpy(k.key.data(), bytes.data() + 8, 32);
    return k;
}

PublicKey parsePublicKeyConfig(const std::string& base64) {
    // Blank text would decode to zero bytes and then fail with a message about missing lines;
    // testing it first names the real cause.
    if (base64.find_first_not_of(" \t\r\n") == std::string::npos)
        throw SignatureError("no update signature key is configured");
    const auto file = fromBase64(base64, "update signature key");
    return parsePublicKeyFile(std::string(file.begin(), file.end()));
}

Signature parseSignatureFile(const std::string& text) {
    const auto bytes = payloadOf(text, 8 + 64, "update signature");
    Signature s;
    std::memcpy(s.id.data(), bytes.data(), 8);
    std::memcpy(s.sig.data(), bytes.data() + 8, 64);
    return s;
}

Signature parseSignatureWrapped(const std::string& base64) {
    const auto file = fromBase64(base64, "update signature");
    return parseSignatureFile(std::string(file.begin(), file.end()));
}

// Writes what parsePublicKeyFile reads back. The identifier in the comment line is for people;
// parsing takes it from the encoded bytes.
std::string formatPublicKeyFile(const PublicKey& key) {
    std::uint8_t bytes[40];
    std::memcpy(bytes, key.id.data(), 8);
    std::memcpy(bytes + 8, key.key.data(), 32);
    return "# quilmo update key " + keyIdHex(key.id) + "\n" + lineOf(bytes, sizeof bytes) + "\n";
}

std::string formatSignatureFile(const Signature& sig) {
    std::uint8_t bytes[72];
    std::memcpy(bytes, sig.id.data(), 8);
    std::memcpy(bytes + 8, sig.sig.data(), 64);
    return "# signed with quilmo update key " + keyIdHex(sig.id) + "\n" + lineOf(bytes, sizeof bytes) + "\n";
}

std::array<std::uint8_t, 64> fileDigest(const std::filesystem::path& file) {
    ensureSodium();
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    std::vector<char> buffer(1 << 16);
    // The last read usually comes up short and sets the stream's fail state, yet gcount still
    // holds its bytes, so they are hashed before the loop ends. A file of 70000 bytes arrives as
    // 65536 and then 4464.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0)
            crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                      static_cast<unsigned long long>(got));
    }
    // Reaching the end sets the eof and fail bits as well, so only bad() tells a real read error
    // from a normal finish.
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    std::array<std::uint8_t, 64> digest{};
    crypto_hash_sha512_final(&state, digest.data());
    return digest;
}

void verifyFile(const std::filesystem::path& file, const std::string& wrappedSignature,
                const std::string& configuredKey) {
    ensureSodium();
    const PublicKey key = parsePublicKeyConfig(configuredKey);
    const Signature sig = parseSignatureWrapped(wrappedSignature);
    // Comparing identifiers first gives a precise message for a wrong key and spares hashing the
    // file. A match proves nothing by itself; the Ed25519 check below decides.
    if (sig.id != key.id)
        throw SignatureError("update signature was made with key " + keyIdHex(sig.id) +
                             ", not with the configured key " + keyIdHex(key.id));
    std::array<std::uint8_t, 64> digest{};
    // Callers are to see one exception type, so a read failure is rethrown as SignatureError with
    // its cause kept in the text.
    try {
        digest = fileDigest(file);
    } catch (const std::runtime_error& e) {
        throw SignatureError(std::string("update signature not checked: ") + e.what());
    }
    if (crypto_sign_verify_detached(sig.sig.data(), digest.data(), digest.size(), key.key.data()) != 0)
        throw SignatureError("update signature does not match the downloaded file");
}

}  // namespace qlm::update
