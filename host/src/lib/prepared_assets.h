#pragma once
#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "asset_table.h"

namespace qlm {

// The answers every page start asks for (the document, the script and the style sheet), made once: decoded,
// and the document given its policy, on a thread of their own as soon as this exists, so that a request,
// which the engine hands over on its main thread, neither decodes nor copies them. The main thread also
// forwards the engine's loading messages, and a script's completion waits there while it is busy. The rest
// of the table is decoded when it is asked for.
class PreparedAssets {
public:
    explicit PreparedAssets(const AssetTable& table);
    ~PreparedAssets();
    PreparedAssets(const PreparedAssets&) = delete;
    PreparedAssets& operator=(const PreparedAssets&) = delete;

    // What AssetTable::serve answers for `path`, shared; null where it answers nothing. A prepared answer that
    // is not ready yet is waited for.
    std::shared_ptr<const ServedAsset> serve(std::string_view path) const;

    // Whether `asset` is made ahead: the kinds a page's start loads.
    static bool preparedAhead(const EmbeddedAsset& asset);

private:
    struct Entry {
        const EmbeddedAsset* asset;
        std::promise<std::shared_ptr<const ServedAsset>> made;
        std::shared_future<std::shared_ptr<const ServedAsset>> ready;
    };
    const AssetTable& table_;
    std::vector<std::unique_ptr<Entry>> ahead_;
    std::thread worker_;
};

}  // namespace qlm
