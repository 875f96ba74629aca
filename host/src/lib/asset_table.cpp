/*
 * Serves the embedded files of the page. A path is resolved to an entry, its Brotli data is
 * unpacked, and HTML gets a policy tag built from the entry's script hashes and the framework's.
 * The table only points at the asset array and the hash text, so both must outlive it.
 */
#include "asset_table.h"

#include <brotli/decode.h>

#include "app_config.h"

namespace qlm {

AssetTable::AssetTable(const EmbeddedAsset* assets, std::size_t count, const char* frameworkScriptHash)
    : assets_(assets), count_(count), frameworkScriptHash_(frameworkScriptHash) {}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (path == assets_[i].path) return &assets_[i];
    return nullptr;
}

std::vector<const EmbeddedAsset*> AssetTable::all() const {
    std::vector<const EmbeddedAsset*> out;
    for (std::size_t i = 0; i < count_; ++i) out.push_back(&assets_[i]);
    return out;
}

const EmbeddedAsset* AssetTable::resolve(std::string_view path) const {
    // An exact match wins; only then is the path considered as a page route.
    if (const EmbeddedAsset* a = find(path)) return a;
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Routes handled inside the page get index.html: "/chat/42" does, while "/chat/a.png" and
    // "/assets/x" stay unresolved, so a missing file is not answered with HTML.
    const bool pageRoute = !path.empty() && path.front() == '/' && last.find('.') == std::string_view::npos &&
                           path.rfind("/assets/", 0) != 0 && path.rfind("/sounds/", 0) != 0;
    return pageRoute ? find("/index.html") : nullptr;
}

std::optional<std::string> AssetTable::decompress(const EmbeddedAsset& asset) {
    std::string out(asset.rawSize, '\0');
    std::size_t decoded = out.size();
    // The buffer is sized from `rawSize`, which must match exactly: a longer result fails to
    // decode, and a shorter one is caught by the count.
    if (BrotliDecoderDecompress(asset.storedSize, asset.data, &decoded, reinterpret_cast<std::uint8_t*>(out.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded != asset.rawSize)
        return std::nullopt;
    return out;
}

std::string AssetTable::policyFor(const EmbeddedAsset& asset) const {
    std::vector<std::string> hashes;
    // The hash list ends with a null pointer, and the list itself may be null.
    for (const char* const* h = asset.scriptHashes; h && *h; ++h) hashes.emplace_back(*h);
    if (frameworkScriptHash_ && *frameworkScriptHash_) hashes.emplace_back(frameworkScriptHash_);
    return ContentSecurityPolicy::render(hashes);
}

std::optional<ServedAsset> AssetTable::serve(std::string_view path) const {
    const EmbeddedAsset* asset = resolve(path);
    if (!asset) return std::nullopt;
    return serve(*asset);
}

std::optional<ServedAsset> AssetTable::serve(const EmbeddedAsset& asset) const {
    auto body = decompress(asset);
    if (!body) return std::nullopt;
    ServedAsset served{asset.mime, std::move(*body)};
    // Tested as a prefix, so a MIME type with a charset after it also counts as HTML.
    if (served.mime.rfind("text/html", 0) == 0) served.body = injectPolicyMeta(served.body, policyFor(asset));
    return served;
}

std::string injectPolicyMeta(const std::string& html, const std::string& policy) {
    std::string escaped;
    // The policy sits in a double-quoted attribute, which a bare '"' would end early.
    for (char c : policy) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escaped + "\">";
    auto head = html.find("<head>");
    if (head == std::string::npos) return meta + html;
    // Goes straight after the six characters of "<head>", because a policy tag governs only what
    // follows it in the document.
    return html.substr(0, head + 6) + meta + html.substr(head + 6);
}

}  // namespace qlm
