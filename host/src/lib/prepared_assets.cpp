/*
 * Decodes the assets a page start needs on one worker thread and hands out shared pointers to the
 * results. The constructor completes and sorts the list before the worker starts, and nothing
 * changes the list afterwards, so both sides read it without a lock. Promises and futures carry
 * the results across; an asset outside the list is decoded on the calling thread at each request.
 */
#include "prepared_assets.h"

#include <algorithm>
#include <new>

namespace qlm {

namespace {
bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::shared_ptr<const ServedAsset> make(const AssetTable& table, const EmbeddedAsset& asset) {
    try {
        auto served = table.serve(asset);
        return served ? std::make_shared<const ServedAsset>(std::move(*served)) : nullptr;
    } catch (const std::bad_alloc&) {
        // Answered as not found, as a corrupt stream is, and never left for a request to wait on.
        return nullptr;
    }
}

// The document comes first, then the script (its tag comes before the style sheet's), then the rest.
int order(const EmbeddedAsset& asset) {
    const std::string_view mime = asset.mime;
    return startsWith(mime, "text/html") ? 0 : startsWith(mime, "text/javascript") ? 1 : 2;
}
}  // namespace

bool PreparedAssets::preparedAhead(const EmbeddedAsset& asset) {
    const std::string_view mime = asset.mime;
    return startsWith(mime, "text/html") || startsWith(mime, "text/javascript") || startsWith(mime, "text/css");
}

PreparedAssets::PreparedAssets(const AssetTable& table) : table_(table) {
    for (const EmbeddedAsset* asset : table.all()) {
        if (!preparedAhead(*asset)) continue;
        auto entry = std::make_unique<Entry>();
        entry->asset = asset;
        // Sharing the future lets several requests wait on one entry and get the same pointer
        // again and again.
        entry->ready = entry->made.get_future().share();
        ahead_.push_back(std::move(entry));
    }
    std::stable_sort(ahead_.begin(), ahead_.end(),
                     [](const auto& a, const auto& b) { return order(*a->asset) < order(*b->asset); });
    worker_ = std::thread([this] {
        for (auto& entry : ahead_) entry->made.set_value(make(table_, *entry->asset));
    });
}

PreparedAssets::~PreparedAssets() {
    // The worker uses the table and the entries, so it must finish before the members go;
    // destroying a joinable thread would end the process.
    worker_.join();
}

std::shared_ptr<const ServedAsset> PreparedAssets::serve(std::string_view path) const {
    const EmbeddedAsset* asset = table_.resolve(path);
    if (!asset) return nullptr;
    // Entries are matched by the asset's address, not by path.
    for (const auto& entry : ahead_)
        if (entry->asset == asset) return entry->ready.get();
    return make(table_, *asset);
}

}  // namespace qlm
