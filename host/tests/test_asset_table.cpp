/*
 * Checks how AssetTable answers paths: exact keys, page routes that get the HTML page, the policy
 * placed in that page's head, and refusal of data that does not decompress. Each test builds its
 * own Fixture, whose asset entries point into the fixture's own buffers.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "app_config.h"
#include "asset_table.h"

using namespace qlm;

namespace {
std::vector<unsigned char> pack(const std::string& raw) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
    // Passed as the buffer's capacity and overwritten with the compressed length, to which the
    // vector is then cut.
    size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                      reinterpret_cast<const uint8_t*>(raw.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// Members initialise in declaration order, so the texts must precede their packed forms, and those
// the entries and the table. A copied fixture would still point into the original's buffers.
struct Fixture {
    std::string html = "<!doctype html><html><head><title>x</title></head><body></body></html>";
    std::string js = "console.log(1)";
    std::vector<unsigned char> htmlPacked = pack(html), jsPacked = pack(js);
    // A null pointer ends each hash list; the script's list holds nothing else.
    const char* hashes[2] = {"'sha256-abc='", nullptr};
    const char* none[1] = {nullptr};
    EmbeddedAsset assets[2] = {
        {"/index.html", "text/html; charset=utf-8", htmlPacked.data(), htmlPacked.size(), html.size(), hashes},
        {"/assets/index-1.js", "text/javascript; charset=utf-8", jsPacked.data(), jsPacked.size(), js.size(), none},
    };
    AssetTable table{assets, 2, "'sha256-frame='"};
};
}  // namespace

TEST(AssetTable, ServesKeysAndPageRoutesOnly) {
    Fixture f;
    auto js = f.table.serve("/assets/index-1.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->body, f.js);
    EXPECT_EQ(js->mime, "text/javascript; charset=utf-8");
    for (const char* route : {"/", "/toast", "/login"}) {
        auto page = f.table.serve(route);
        ASSERT_TRUE(page) << route;
        EXPECT_EQ(page->mime, "text/html; charset=utf-8");
    }
    // These must not fall back to the page: a missing file, an extensionless path under /assets/,
    // and a key without its leading slash.
    for (const char* missing : {"/assets/nope.js", "/assets/page", "/favicon.ico", "/sounds/x.mp3", "index.html"})
        EXPECT_FALSE(f.table.serve(missing)) << missing;
}

TEST(AssetTable, HtmlCarriesThePolicyWithItsScriptHashes) {
    Fixture f;
    auto page = f.table.serve("/index.html");
    ASSERT_TRUE(page);
    const std::string policy = ContentSecurityPolicy::render({"'sha256-abc='", "'sha256-frame='"});
    // Equal positions mean the policy directly follows the opening head tag. A policy in a meta
    // element does not govern content before it.
    EXPECT_EQ(page->body.find("<head><meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">"),
              page->body.find("<head>"));
    EXPECT_NE(policy.find("script-src 'self' 'sha256-abc=' 'sha256-frame='; style-src"), std::string::npos);
    // Searching backwards from position 0 can only match there, which makes this a prefix test.
    EXPECT_EQ(policy.rfind("default-src 'self'; connect-src 'self' https: wss: ws:; script-src", 0), 0u);
    EXPECT_NE(policy.find("; media-src 'self' blob:; img-src 'self' data: blob:"), std::string::npos);
    // Styles and fonts come from the application itself: nothing at start leaves the machine.
    EXPECT_NE(policy.find("; style-src 'self' 'unsafe-inline'; font-src 'self'; "), std::string::npos);
}

TEST(AssetTable, CorruptStreamIsNotServed) {
    Fixture f;
    // The asset entry points at these bytes, so they are damaged in place; resizing the vector
    // could leave that pointer dangling.
    f.jsPacked[0] ^= 0xff;
    f.jsPacked[1] ^= 0xff;
    EXPECT_FALSE(f.table.serve("/assets/index-1.js"));
}
