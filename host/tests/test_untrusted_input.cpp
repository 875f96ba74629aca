// Envelopes from a page and lines from the single-instance socket: anyone may write them, so every shape
// must come back as a request or as a refusal, never as a crash.
#include <gtest/gtest.h>

#include <string>

#include "base64.h"
#include "bridge_request.h"
#include "hand_over.h"
#include "json_guard.h"

using namespace qlm;

namespace {
// Wraps inner in depth pairs of brackets: nested(3) is "[[[1]]]".
std::string nested(std::size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}
}  // namespace

TEST(JsonGuard, DepthIsCountedOutsideStringsOnly) {
    // Without a second argument the limit is 256, and a depth equal to the limit still passes.
    EXPECT_TRUE(jsonDepthWithin(nested(256)));
    EXPECT_FALSE(jsonDepthWithin(nested(257)));
    // The ten thousand brackets are string content and count for nothing; the object itself is one
    // level, within the limit of 2.
    EXPECT_TRUE(jsonDepthWithin("{\"a\":\"" + std::string(10000, '[') + "\"}", 2));
    EXPECT_TRUE(jsonDepthWithin(R"({"a":"\"[[[[["})", 1));  // an escaped quote does not end the string
    // Must come back as an empty result; building or walking such a tree by recursion could
    // exhaust the stack.
    EXPECT_FALSE(parseUntrustedJson(nested(100000)).has_value());
    EXPECT_FALSE(parseUntrustedJson("{").has_value());
    EXPECT_EQ(parseUntrustedJson(nested(3))->dump(), "[[[1]]]");
}

// Bytes cross the bridge as {"$bytes": Base64} at any depth, decoded once on the way in and encoded again
// on the way out; every length's padding round-trips.
TEST(BridgeRequest, BytesAreDecodedOnceAndEncodedBackTheSameWay) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Covers each kind of Base64 ending: lengths 1, 4 and 256 leave one byte over and take two
    // padding signs, 2 leaves two and takes one, and 0, 3 and 255 take none.
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
        const std::string bytes = all.substr(0, n);
        // The extra braces make "more" an array holding one such object, so bytes are looked for
        // inside arrays as well as directly under a member.
        const Json envelope = {{"id", 1},
                               {"name", "plugin:fs|write_file"},
                               {"args",
                                {{"path", "/x"},
                                 {"data", {{"$bytes", encodeBase64(bytes)}}},
                                 {"more", {{{"$bytes", encodeBase64(bytes)}}}}}}};
        const BridgeParse parsed = parseBridgeRequest(envelope.dump());
        ASSERT_TRUE(parsed.request) << n << ": " << parsed.error;
        // A copy, because encodeBridgeBytes changes its argument in place.
        Json args = parsed.request->args;
        ASSERT_TRUE(args["data"].is_binary()) << n;
        EXPECT_EQ(std::string(args["data"].get_binary().begin(), args["data"].get_binary().end()), bytes) << n;
        ASSERT_TRUE(args["more"][0].is_binary()) << n;
        encodeBridgeBytes(args);
        // Compared with the envelope as first written, so both places must be encoded again and
        // "path" must be untouched.
        EXPECT_EQ(args, envelope["args"]) << n;
    }
    // Another member beside "$bytes" makes it an ordinary object.
    const BridgeParse plain = parseBridgeRequest(R"({"id":1,"name":"x","args":{"o":{"$bytes":"AA==","b":1}}})");
    ASSERT_TRUE(plain.request);
    EXPECT_TRUE(plain.request->args["o"].is_object());
}

TEST(BridgeRequest, EveryMemberIsCheckedBeforeUse) {
    // For a refusal, error need only appear somewhere in the message, and answeredId is empty when
    // no usable id was found. Accepted rows are compared with the fixed id 7 and name below, not
    // with these fields.
    struct Case {
        std::string text;
        bool accepted;
        std::optional<int> answeredId;  // for a refusal: the id the error goes back to
        std::string error;
    };
    // Missing or null args are accepted and become an empty-handed object, while an array or a
    // string is refused. An id must be an integer that fits the range, so 99999999999 is refused.
    // In the deep rows the id is found before or after args, but an "id" inside args does not
    // count. The bad Base64 texts have a wrong length, padding in the middle, a space, or a number
    // in place of text.
    const std::vector<Case> cases = {
        {R"({"id":7,"name":"get_log_level","args":{}})", true, 7, ""},
        {R"({"id":7,"name":"get_log_level"})", true, 7, ""},
        {R"({"id":7,"name":"get_log_level","args":null})", true, 7, ""},
        {R"({"id":7,"name":123,"args":{}})", false, 7, "`name` must be a string"},
        {R"({"id":7,"name":null})", false, 7, "`name` must be a string"},
        {R"({"id":7})", false, 7, "`name` must be a string"},
        {R"({"id":7,"name":"x","args":[1]})", false, 7, "`args` must be an object"},
        {R"({"id":7,"name":"x","args":"a"})", false, 7, "`args` must be an object"},
        {R"({"id":"7","name":"x"})", false, std::nullopt, "`id` is not an integer"},
        {R"({"id":1.5,"name":"x"})", false, std::nullopt, "`id` is not an integer"},
        {R"({"id":1e300,"name":"x"})", false, std::nullopt, "`id` is not an integer"},
        {R"({"id":99999999999,"name":"x"})", false, std::nullopt, "`id` is not an integer"},
        {R"({"name":"x"})", false, std::nullopt, "`id` is not an integer"},
        {R"([1,2])", false, std::nullopt, "not an object"},
        {"not json", false, std::nullopt, "not JSON"},
        {"", false, std::nullopt, "not JSON"},
        // Too deep to build: still answered, since the id can be read without the tree.
        {R"({"id":9,"name":"x","args":{"a":)" + nested(100000) + "}}", false, 9, "nested deeper than 256"},
        {R"({"name":"x","args":{"a":)" + nested(100000) + R"(},"id":11})", false, 11, "nested deeper than 256"},
        {R"({"args":{"id":5,"a":)" + nested(1000) + "}}", false, std::nullopt, "nested deeper than 256"},
        {nested(1000000), false, std::nullopt, "nested deeper than 256"},
        // Bytes travel as Base64; anything else in that form is refused before a plug-in sees it.
        {R"({"id":3,"name":"x","args":{"data":{"$bytes":"AAH"}}})", false, 3, "`$bytes` must hold Base64 text"},
        {R"({"id":3,"name":"x","args":{"data":{"$bytes":"AA=H"}}})", false, 3, "`$bytes` must hold Base64 text"},
        {R"({"id":3,"name":"x","args":{"data":{"$bytes":"AA H"}}})", false, 3, "`$bytes` must hold Base64 text"},
        {R"({"id":3,"name":"x","args":{"a":[{"$bytes":5}]}})", false, 3, "`$bytes` must hold Base64 text"},
    };
    for (const auto& c : cases) {
        const BridgeParse p = parseBridgeRequest(c.text);
        // Some inputs run to two million characters, so failure messages show only the first 60.
        const std::string shown = c.text.substr(0, 60);
        EXPECT_EQ(p.request.has_value(), c.accepted) << shown;
        if (c.accepted) {
            // A new accepted row must use this id and name, or these checks have to change with
            // it.
            EXPECT_EQ(p.request->id, 7) << shown;
            EXPECT_EQ(p.request->name, "get_log_level") << shown;
            EXPECT_TRUE(p.request->args.is_object()) << shown;
        } else {
            EXPECT_EQ(p.id, c.answeredId) << shown;
            EXPECT_NE(p.error.find(c.error), std::string::npos) << shown << " gave " << p.error;
        }
    }
}

TEST(HandOver, OnlyWellTypedLinesAreHandedOn) {
    const auto ok = parseHandOverLine(R"({"argv":["/usr/bin/quilmo","quilmo://open/chat"],"cwd":"/home/ana"})");
    // Fatal, because ok is dereferenced below.
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->argv, (std::vector<std::string>{"/usr/bin/quilmo", "quilmo://open/chat"}));
    EXPECT_EQ(ok->cwd, "/home/ana");
    // cwd may be left out, yet a cwd that is present must be a string: null and 5 are both refused
    // below.
    EXPECT_TRUE(parseHandOverLine(R"({"argv":[]})"));
    // The last entry has an argument as long as the whole limit, so the JSON around it takes the
    // line over. The one before it nests a million levels deep and must be refused without
    // exhausting the stack.
    for (const std::string& bad : std::vector<std::string>{
             R"({"argv":[],"cwd":5})",
             R"({"argv":"quilmo://x","cwd":"/"})",
             R"({"argv":[1,2],"cwd":"/"})",
             R"({"argv":[["nested"]],"cwd":"/"})",
             R"({"argv":[],"cwd":null})",
             R"([])",
             R"("text")",
             "{",
             R"({"argv":)" + nested(1000000, "\"x\"") + "}",
             R"({"argv":[")" + std::string(kMaxHandOverLine, 'a') + R"("]})",
         })
        EXPECT_FALSE(parseHandOverLine(bad)) << bad.substr(0, 60);
}

TEST(HandOver, BufferHoldsOneLineAndNoMoreThanTheLimit) {
    HandOverBuffer two;
    EXPECT_EQ(two.feed(R"({"argv":)"), HandOverBuffer::State::Waiting);
    // The line is joined from both feeds and ends at the first newline. What follows, even a
    // complete second line, is dropped, and line() leaves the newline out.
    EXPECT_EQ(two.feed("[]}\n{\"argv\":[\"late\"]}\n"), HandOverBuffer::State::Line);
    EXPECT_EQ(two.line(), R"({"argv":[]})");

    HandOverBuffer flood;
    const std::string chunk(16 * 1024, 'a');
    HandOverBuffer::State state = HandOverBuffer::State::Waiting;
    std::size_t fed = 0;
    // The second condition ends the loop if the buffer never refuses, so the test fails instead of
    // running forever.
    while (state == HandOverBuffer::State::Waiting && fed < 10 * kMaxHandOverLine) {
        state = flood.feed(chunk);
        fed += chunk.size();
    }
    EXPECT_EQ(state, HandOverBuffer::State::Overflow);
    // Refusal must come no later than the chunk that crosses the limit, which bounds how much one
    // connection can make the buffer hold.
    EXPECT_LE(fed, kMaxHandOverLine + chunk.size());
    EXPECT_EQ(flood.feed("\n"), HandOverBuffer::State::Overflow);  // a refused connection stays refused

    HandOverBuffer exact;
    // The newline is not counted: a line of exactly the limit is still accepted.
    EXPECT_EQ(exact.feed(std::string(kMaxHandOverLine, 'b') + "\n"), HandOverBuffer::State::Line);
}
