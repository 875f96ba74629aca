/*
 * Turns an update manifest into a Release for one platform and holds the rules around it: version
 * order, endpoint placeholders, accepted addresses and the key hashes listed in the engine's
 * flags. parseManifest checks the version with parseVersion and the artifact address with
 * transportAllowed, and throws at the first thing that does not fit. compareVersions uses the same
 * parser, so the version in a returned Release is one it can read.
 */
#include "update_manifest.h"

#include <algorithm>
#include <cctype>

#include "json_guard.h"

namespace qlm::update {

namespace {

// An empty text is not a number. The unsigned char parameter matters because isdigit is undefined
// for negative values.
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part.
// parseVersion relies on this to refuse stray dots.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

int comparePre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // A release without a pre-release part is newer than any of its pre-releases.
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    // The first differing identifier decides. For "rc.2" and "rc.10", "rc" is equal and 2 is below
    // 10 as a number, so the result is -1; compared as text the order would be reversed.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const bool an = allDigits(a[i]);
        const bool bn = allDigits(b[i]);
        if (an && bn) {
            // Cannot overflow, because parseVersion refuses numeric identifiers of more than nine
            // digits.
            const unsigned long x = std::stoul(a[i]);
            const unsigned long y = std::stoul(b[i]);
            if (x != y) return x < y ? -1 : 1;
        } else if (an != bn) {
            // A numeric identifier sorts before a textual one.
            return an ? -1 : 1;
        } else if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    // With all shared identifiers equal the shorter list is older: "beta" comes before "beta.1".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A null value counts as missing: an error when required, otherwise an empty text. A value of
// another type is an error in both cases.
std::string stringField(const Json& obj, const char* key, bool required) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        if (required) throw std::runtime_error(std::string("update manifest has no ") + key);
        return {};
    }
    if (!it->is_string()) throw std::runtime_error(std::string("update manifest field ") + key + " is not a text");
    return it->get<std::string>();
}

}  // namespace

std::optional<Version> parseVersion(const std::string& text) {
    // Build metadata after "+" is dropped and so plays no part in comparisons.
    std::string core = text.substr(0, text.find('+'));
    std::string pre;
    // Only the first dash separates: "1.2.0-rc-1" has the pre-release part "rc-1". A dash with
    // nothing after it is refused.
    if (const auto dash = core.find('-'); dash != std::string::npos) {
        pre = core.substr(dash + 1);
        core.resize(dash);
        if (pre.empty()) return std::nullopt;
    }
    Version v;
    for (const auto& part : split(core, '.')) {
        // Nine digits give at most 999999999, which fits the 32-bit unsigned long of Windows.
        if (!allDigits(part) || part.size() > 9) return std::nullopt;
        v.numbers.push_back(std::stoul(part));
    }
    if (v.numbers.empty() || v.numbers.size() > 4) return std::nullopt;
    if (!pre.empty()) {
        v.pre = split(pre, '.');
        for (const auto& id : v.pre) {
            if (id.empty()) return std::nullopt;
            if (allDigits(id) && id.size() > 9) return std::nullopt;
        }
    }
    return v;
}

// Returns -1, 0 or 1 for a older than, equal to or newer than b, and throws std::invalid_argument
// when either cannot be parsed.
int compareVersions(const std::string& a, const std::string& b) {
    const auto va = parseVersion(a);
    const auto vb = parseVersion(b);
    if (!va) throw std::invalid_argument("not a version: " + a);
    if (!vb) throw std::invalid_argument("not a version: " + b);
    const std::size_t n = std::max(va->numbers.size(), vb->numbers.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Missing numbers count as 0, so "1.2" equals "1.2.0", and "1.2.0-rc.1" is older than
        // "1.2".
        const unsigned long x = i < va->numbers.size() ? va->numbers[i] : 0;
        const unsigned long y = i < vb->numbers.size() ? vb->numbers[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return comparePre(va->pre, vb->pre);
}

Release parseManifest(const std::string& body, const std::string& platform) {
    // The depth is checked on the raw text, before the parser works through the nesting.
    if (!jsonDepthWithin(body)) throw std::runtime_error("update manifest is nested too deeply");
    // With exceptions off, a syntax error yields a discarded value, which the next line tests.
    const Json doc = Json::parse(body, nullptr, false);
    if (doc.is_discarded()) throw std::runtime_error("update manifest is not valid JSON");
    if (!doc.is_object()) throw std::runtime_error("update manifest is not a JSON object");
    Release r;
    r.version = stringField(doc, "version", true);
    // Some servers write the version with a leading "v".
    if (!r.version.empty() && (r.version[0] == 'v' || r.version[0] == 'V')) r.version.erase(0, 1);
    if (!parseVersion(r.version)) throw std::runtime_error("update manifest version is not a version: " + r.version);
    r.notes = stringField(doc, "notes", false);
    r.date = stringField(doc, "pub_date", false);
    auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object()) throw std::runtime_error("update manifest has no platforms");
    auto entry = platforms->find(platform);
    if (entry == platforms->end() || !entry->is_object())
        throw std::runtime_error("update manifest offers nothing for the platform " + platform);
    r.url = stringField(*entry, "url", true);
    r.signature = stringField(*entry, "signature", true);
    if (!transportAllowed(r.url)) throw std::runtime_error("update artifact address is not allowed: " + r.url);
    r.raw = doc;
    return r;
}

std::string expandEndpoint(std::string endpoint, const std::string& target, const std::string& arch,
                           const std::string& currentVersion) {
    const std::pair<const char*, const std::string*> fills[] = {
        {"{{target}}", &target}, {"{{arch}}", &arch}, {"{{current_version}}", &currentVersion}};
    for (const auto& [placeholder, value] : fills) {
        const std::string p = placeholder;
        // The search resumes behind the inserted value, so a value that contains its own
        // placeholder cannot make the loop endless.
        for (auto at = endpoint.find(p); at != std::string::npos; at = endpoint.find(p, at + value->size()))
            endpoint.replace(at, p.size(), *value);
    }
    return endpoint;
}

bool transportAllowed(const std::string& url) {
    auto lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.rfind("https://", 0) == 0) return lower.size() > 8;
    if (lower.rfind("http://", 0) != 0) return false;
    const std::string rest = lower.substr(7);
    const std::string host = rest.substr(0, rest.find_first_of(":/?#"));
    return host == "127.0.0.1" || host == "localhost";
}

std::vector<std::string> trustedKeyHashes(const std::string& engineFlags) {
    static const std::string kFlag = "--ignore-certificate-errors-spki-list=";
    std::vector<std::string> out;
    // The engine splits its flags on blanks; a later copy of the flag adds to the list.
    std::size_t at = 0;
    while (at < engineFlags.size()) {
        // Without a further blank the search gives npos, and min turns that into the end of the
        // text.
        const std::size_t end = std::min(engineFlags.find_first_of(" \t", at), engineFlags.size());
        const std::string word = engineFlags.substr(at, end - at);
        if (word.rfind(kFlag, 0) == 0) {
            const std::string list = word.substr(kFlag.size());
            std::size_t from = 0;
            while (from <= list.size()) {
                const std::size_t comma = std::min(list.find(',', from), list.size());
                // Skips empty items: a list "A,,B" yields "A" and "B".
                if (comma > from) out.push_back(list.substr(from, comma - from));
                from = comma + 1;
            }
        }
        // Several blanks in a row produce empty words, which do not match the flag.
        at = end + 1;
    }
    return out;
}

}  // namespace qlm::update
