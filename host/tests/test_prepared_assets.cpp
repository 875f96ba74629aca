/*
 * Checks that PreparedAssets gives the same answers as the AssetTable it wraps, then checks the
 * step-by-step behaviour of StyleSheetHold. The asset tests build a table of Brotli-packed entries
 * in memory and call serve on it directly and through PreparedAssets, comparing bodies, null
 * results and pointer identity. Identity is what tells an answer made once from one made at each
 * request. The hold tests replay short strings of events and record how many style sheets have
 * been answered after each one.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "asset_table.h"
#include "prepared_assets.h"
#include "style_sheet_hold.h"

using namespace qlm;

namespace {
// One-shot compression: size goes in as the room in out and comes back as the bytes written, so
// the vector must be cut to it before anyone reads out.size() as the packed length.
std::vector<unsigned char> pack(const std::string& raw) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
    size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                      reinterpret_cast<const uint8_t*>(raw.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// A document, a script large enough to take the decoder a while, a style sheet and a font.
struct Table {
    // Members are built in the order declared, and the order matters: the texts come first, then
    // their packed forms, then the records that point into those vectors, then the table over the
    // records. A copied Table would hold records that still point into the source's vectors.
    std::string html = "<!doctype html><html><head><title>x</title></head><body></body></html>";
    std::string js = [] {
        std::string s;
        // Stops at the first line that reaches 3,000,000 bytes, so the script is slightly longer
        // than that. For i = 2 the line is "export const v2 = 14;".
        for (int i = 0; s.size() < 3'000'000; ++i)
            s += "export const v" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
        return s;
    }();
    std::string css = "body{margin:0}";
    std::string font = "wOF2 font bytes";
    std::vector<unsigned char> htmlPacked = pack(html), jsPacked = pack(js), cssPacked = pack(css),
                               fontPacked = pack(font);
    // Both lists end with nullptr; the document has one script hash and the other assets have
    // none.
    const char* hashes[2] = {"'sha256-abc='", nullptr};
    const char* none[1] = {nullptr};
    EmbeddedAsset assets[4] = {
        {"/assets/index-1.js", "text/javascript; charset=utf-8", jsPacked.data(), jsPacked.size(), js.size(), none},
        {"/assets/index-1.css", "text/css; charset=utf-8", cssPacked.data(), cssPacked.size(), css.size(), none},
        {"/assets/f.woff2", "font/woff2", fontPacked.data(), fontPacked.size(), font.size(), none},
        {"/index.html", "text/html; charset=utf-8", htmlPacked.data(), htmlPacked.size(), html.size(), hashes},
    };
    AssetTable table{assets, 4, "'sha256-frame='"};
};
}  // namespace

TEST(PreparedAssets, AnswersWhatTheTableAnswersForEveryPath) {
    Table t;
    PreparedAssets prepared(t.table);
    for (const char* path : {"/index.html", "/", "/toast", "/assets/index-1.js", "/assets/index-1.css",
                             "/assets/f.woff2", "/assets/nope.js", "/favicon.ico", "index.html"}) {
        const auto direct = t.table.serve(path);
        const auto shared = prepared.serve(path);
        // Fatal, because the lines below dereference both results.
        ASSERT_EQ(bool(direct), bool(shared)) << path;
        if (!direct) continue;
        EXPECT_EQ(shared->mime, direct->mime) << path;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of script.
        EXPECT_TRUE(shared->body == direct->body) << path;
    }
}

TEST(PreparedAssets, TheStartsAnswersAreMadeOnceAndShared) {
    Table t;
    PreparedAssets prepared(t.table);
    // Every page route is the one document, with its policy, and the same bytes each time.
    EXPECT_EQ(prepared.serve("/").get(), prepared.serve("/toast").get());
    // Both returned pointers live through the comparison, so equal addresses mean one shared
    // object and not memory that was freed and used again.
    EXPECT_EQ(prepared.serve("/assets/index-1.js").get(), prepared.serve("/assets/index-1.js").get());
    EXPECT_NE(prepared.serve("/").get()->body.find("Content-Security-Policy"), std::string::npos);
    // The rest is made at each request, as it always was.
    EXPECT_NE(prepared.serve("/assets/f.woff2").get(), prepared.serve("/assets/f.woff2").get());
    for (const EmbeddedAsset& a : t.assets)
        EXPECT_EQ(PreparedAssets::preparedAhead(a), std::string(a.path) != "/assets/f.woff2") << a.path;
}

TEST(PreparedAssets, RequestsFromManyThreadsAtOnceGetTheWholeScript) {
    Table t;
    PreparedAssets prepared(t.table);
    // Sized before the threads start: each thread writes only its own slot, so the vector needs no
    // lock, and the joins come before any slot is read.
    std::vector<std::shared_ptr<const ServedAsset>> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = prepared.serve("/assets/index-1.js"); });
    for (auto& th : threads) th.join();
    for (const auto& g : got) {
        ASSERT_TRUE(g);
        EXPECT_EQ(g->body.size(), t.js.size());
        EXPECT_EQ(g.get(), got[0].get());
    }
    // One comparison of the bytes is enough, since the loop has checked that all eight pointers
    // are the same object.
    EXPECT_TRUE(got[0]->body == t.js);
}

TEST(PreparedAssets, ACorruptStreamIsNotFoundAndNeverWaitedOnForever) {
    Table t;
    // Flipped in place, so the table's record, which points at this buffer, sees the damage. It
    // must happen before PreparedAssets is given the table.
    t.jsPacked[0] ^= 0xff;
    t.jsPacked[1] ^= 0xff;
    PreparedAssets prepared(t.table);
    EXPECT_FALSE(prepared.serve("/assets/index-1.js"));
    // The damage stays with the one asset: the style sheet has its own stream and is still served.
    EXPECT_TRUE(prepared.serve("/assets/index-1.css"));
}

TEST(StyleSheetHold, AStyleSheetWaitsForTheScriptsBeingDelivered) {
    // Each case: the steps in order ('s' a script starts, 'e' one ends, 'c' a style sheet is asked for,
    // 'r' the limit releases all), and after each step how many style sheets have been answered.
    struct Case {
        const char* name;
        const char* steps;
        std::vector<int> answered;
    };
    // In "sscece" the first end leaves one script running, so both requests wait and the last end
    // answers them together. In "scrce" the release answers the first request but the script still
    // counts as running, so the second waits for its end. In "eec" the two early ends must not
    // push the count below zero.
    const std::vector<Case> cases = {
        {"no script: at once", "c", {1}},
        {"while the script comes in", "sce", {0, 0, 1}},
        {"asked after the script is in", "sec", {0, 0, 1}},
        {"until the last of two scripts", "sscece", {0, 0, 0, 0, 0, 2}},
        {"the limit releases it", "scr", {0, 0, 1}},
        {"a later one waits again", "scrce", {0, 0, 1, 1, 2}},
        {"an extra end changes nothing", "eec", {0, 0, 1}},
    };
    for (const Case& c : cases) {
        StyleSheetHold hold;
        int answered = 0;
        std::vector<int> seen;
        for (const char* p = c.steps; *p; ++p) {
            switch (*p) {
                case 's':
                    hold.scriptStarted();
                    break;
                case 'e':
                    hold.scriptEnded();
                    break;
                case 'c':
                    // The callback may run inside this call or later, from scriptEnded or
                    // releaseAll.
                    hold.styleSheet([&] { ++answered; });
                    break;
                case 'r':
                    hold.releaseAll();
                    break;
            }
            // Recorded after every step, so a case fixes when an answer comes and not just how
            // many there are.
            seen.push_back(answered);
        }
        EXPECT_EQ(seen, c.answered) << c.name;
    }
}
