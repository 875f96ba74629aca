#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm {

// One file of the built web UI, stored as a brotli stream inside the executable.
struct EmbeddedAsset {
    const char* path;
    const char* mime;
    const unsigned char* data;
    std::size_t storedSize;
    std::size_t rawSize;
    // SHA-256 hashes ("'sha256-...'") of the inline scripts of an HTML asset; null-terminated list.
    const char* const* scriptHashes;
};

struct ServedAsset {
    std::string mime;
    std::string body;
};

class AssetTable {
public:
    AssetTable(const EmbeddedAsset* assets, std::size_t count, const char* frameworkScriptHash);

    // The compiled-in table of this build.
    static const AssetTable& embedded();

    const EmbeddedAsset* find(std::string_view path) const;
    std::vector<const EmbeddedAsset*> all() const;

    // Resolves a request path: a key of the table; a page route (a path whose last segment has no
    // extension, such as "/" or "/toast") is the document "/index.html"; anything else is not found.
    const EmbeddedAsset* resolve(std::string_view path) const;

    // Decompressed body and content type; HTML gets the content-security policy with its script hashes.
    std::optional<ServedAsset> serve(std::string_view path) const;
    std::optional<ServedAsset> serve(const EmbeddedAsset& asset) const;

    std::string policyFor(const EmbeddedAsset& asset) const;

    static std::optional<std::string> decompress(const EmbeddedAsset& asset);

private:
    const EmbeddedAsset* assets_;
    std::size_t count_;
    const char* frameworkScriptHash_;
};

// Puts the policy into the document as its first head element (Qt 6.4's scheme jobs cannot set headers).
std::string injectPolicyMeta(const std::string& html, const std::string& policy);

}  // namespace qlm
