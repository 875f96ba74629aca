/*
 * Turns the text of a page's call into a checked request, and binary values of an answer into text
 * form. The nesting depth is measured before a tree is built; too deep a text is only streamed
 * through a SAX handler to find the id for the refusal. Otherwise the tree is parsed, its members
 * are checked in turn, and the arguments are walked to turn Base64 forms into binary values.
 */
#include "bridge_request.h"

#include <limits>

#include "base64.h"
#include "json_guard.h"

namespace qlm {

namespace {
// Accepts only whole numbers that fit an int, so 2147483648, 1.5 and "1" all give nothing.
std::optional<int> idOf(const Json& req) {
    auto it = req.find("id");
    if (it == req.end()) return std::nullopt;
    // Unsigned comes first because is_number_integer() is also true for unsigned values, and a
    // huge one read as int64 could turn negative and seem to fit.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(v);
    }
    if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    return std::nullopt;
}

// Reads the top-level "id" of an envelope too deep to be built into a tree. The SAX parser keeps its own
// stack of states instead of recursing, so any depth is walked safely.
class TopLevelId : public nlohmann::json_sax<Json> {
public:
    std::optional<int> id;

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool v) override { return scalar(Json(v)); }
    bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return scalar(Json(v)); }
    bool string(string_t& v) override { return scalar(Json(v)); }
    bool binary(binary_t&) override { return scalar(Json(nullptr)); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        // Depth 1 is the inside of the outermost object: in {"args":{"id":7},"id":3} the 7 is
        // passed over and 3 is taken.
        idNext_ = depth_ == 1 && k == "id";
        return true;
    }
    // Stops the walk without throwing; an id met before the broken place is kept.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    std::size_t depth_ = 0;
    bool idNext_ = false;

    bool scalar(const Json& v) {
        // Wrapping the value lets idOf apply the same range rules as for a parsed tree. A repeated
        // "id" overwrites the earlier one, even with nothing if it is not a fitting integer.
        if (idNext_ && depth_ == 1) id = idOf(Json{{"id", v}});
        idNext_ = false;
        return true;
    }
    bool open() {
        idNext_ = false;
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }
};

std::optional<int> idOfDeep(std::string_view text) {
    TopLevelId sax;
    Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, false);
    return sax.id;
}

// The key must be the only one; an object with "$bytes" and further keys stays an ordinary object.
bool isBytesForm(const Json& v) {
    return v.is_object() && v.size() == 1 && v.contains(kBridgeBytesKey);
}

// False when a bytes form holds anything but Base64 text.
bool decodeBytes(Json& v) {
    // Recurses once per nesting level, so it relies on the depth check made before parsing.
    if (isBytesForm(v)) {
        const Json& text = v[kBridgeBytesKey];
        if (!text.is_string()) return false;
        std::optional<std::string> bytes = decodeBase64(text.get_ref<const std::string&>());
        if (!bytes) return false;
        // `text` refers into `v`, so it must not be used after this assignment.
        v = Json::binary(Json::binary_t::container_type(bytes->begin(), bytes->end()));
        return true;
    }
    if (v.is_structured())
        for (auto& item : v)
            if (!decodeBytes(item)) return false;
    return true;
}

BridgeParse refused(std::optional<int> id, std::string error) {
    BridgeParse out;
    out.id = id;
    out.error = std::move(error);
    return out;
}
}  // namespace

BridgeParse parseBridgeRequest(std::string_view text) {
    // Must come before the parse: the tree and the recursive walk over it are only for texts
    // within the limit.
    if (!jsonDepthWithin(text))
        return refused(idOfDeep(text),
                       "invalid request: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    std::optional<Json> parsed = parseUntrustedJson(text);
    if (!parsed) return refused(std::nullopt, "invalid request: not JSON");
    Json& req = *parsed;
    if (!req.is_object()) return refused(std::nullopt, "invalid request: not an object");
    const std::optional<int> id = idOf(req);
    // From here on a refusal carries the id, so the caller can be answered; the earlier ones after
    // parsing cannot.
    if (!id) return refused(std::nullopt, "invalid request: `id` is not an integer");
    auto name = req.find("name");
    if (name == req.end() || !name->is_string()) return refused(id, "invalid request: `name` must be a string");
    BridgeRequest out;
    out.id = *id;
    out.name = name->get<std::string>();
    // Absent or null arguments leave the default empty object in place.
    if (auto args = req.find("args"); args != req.end() && !args->is_null()) {
        if (!args->is_object()) return refused(id, "invalid request: `args` must be an object");
        out.args = std::move(*args);
        if (!decodeBytes(out.args)) return refused(id, "invalid request: `$bytes` must hold Base64 text");
    }
    BridgeParse result;
    result.request = std::move(out);
    return result;
}

void encodeBridgeBytes(Json& value) {
    if (value.is_binary()) {
        const auto& b = value.get_binary();
        // The new object is complete before it replaces `value`, which matters because `b` refers
        // to the bytes inside `value`.
        value =
            Json{{kBridgeBytesKey, encodeBase64(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()))}};
        return;
    }
    if (value.is_structured())
        for (auto& item : value) encodeBridgeBytes(item);
}

}  // namespace qlm
