#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qlm::update {

// Every failure of the key, of the signature or of the check itself. Its text always says "signature", so
// the page classes it as a refused download rather than as an installer failure.
class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using KeyId = std::array<std::uint8_t, 8>;

// An update key file is two lines of text: a comment line ("#" and free text, by convention the key's
// identifier in hexadecimal) and the Base64 of the 8-byte key identifier followed by the 32-byte Ed25519
// public key. The application is configured with the Base64 of that whole file.
struct PublicKey {
    KeyId id{};
    std::array<std::uint8_t, 32> key{};
};

// A signature file has the same shape: a comment line and the Base64 of the signing key's 8-byte identifier
// followed by the 64-byte Ed25519 signature of the SHA-512 digest of the signed file. The update manifest
// carries it wrapped in Base64 as well.
struct Signature {
    KeyId id{};
    std::array<std::uint8_t, 64> sig{};
};

std::string keyIdHex(const KeyId& id);

// Throw SignatureError naming what is wrong.
PublicKey parsePublicKeyFile(const std::string& text);
PublicKey parsePublicKeyConfig(const std::string& base64);
Signature parseSignatureFile(const std::string& text);
Signature parseSignatureWrapped(const std::string& base64);

std::string formatPublicKeyFile(const PublicKey& key);
std::string formatSignatureFile(const Signature& sig);
std::string toBase64(const std::string& bytes);

// SHA-512 of a file's bytes, read in pieces; throws std::runtime_error when it cannot be read.
std::array<std::uint8_t, 64> fileDigest(const std::filesystem::path& file);

// Checks `file` against the Base64-wrapped signature with the configured key (Base64-wrapped key file).
// Returns normally only when the signature was made by that key over exactly these bytes.
void verifyFile(const std::filesystem::path& file, const std::string& wrappedSignature,
                const std::string& configuredKey);

}  // namespace qlm::update
