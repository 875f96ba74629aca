/*
 * Parses a link and writes it back in one normal form. parseLinkUrl cleans the text, reads the
 * scheme, cuts off fragment and query, and then treats the rest as an authority with a path, a
 * rooted path or an opaque path. Each part is percent-encoded with its own set, and an invalid
 * scheme, host or port makes the whole result nullopt. The helpers share no state; the order of
 * the steps decides which delimiter belongs to which part.
 */
#include "link_url.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qlm {

namespace {

// Percent-encode sets. Every set includes the C0 controls and everything above '~'.
enum class EncodeSet { C0, Fragment, Query, Path, Userinfo };

// Says whether a byte must be escaped in the given part. Userinfo builds on Path and Path on
// Query, while Fragment stands apart. '%' is in no set, so escapes already in the link pass
// through unchanged: "%20" does not become "%2520".
bool inSet(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;
    switch (set) {
        case EncodeSet::C0:
            return false;
        case EncodeSet::Fragment:
            return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::Query:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case EncodeSet::Path:
            return inSet(c, EncodeSet::Query) || c == '?' || c == '`' || c == '{' || c == '}';
        case EncodeSet::Userinfo:
            return inSet(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
                   (c >= '[' && c <= '^') || c == '|';
    }
    return false;
}

void encodeInto(std::string& out, std::string_view in, EncodeSet set) {
    static const char* const hex = "0123456789ABCDEF";
    for (const char ch : in) {
        // A plain char may be negative for bytes above 0x7F, and the shift below would then index
        // outside the digit table.
        const auto c = static_cast<unsigned char>(ch);
        if (inSet(c, set)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
}

std::string encoded(std::string_view in, EncodeSet set) {
    std::string out;
    encodeInto(out, in, set);
    return out;
}

// Byte sequences that are not UTF-8 become U+FFFD, as a decoder would make them.
std::string validUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            out += in[i++];
            continue;
        }
        // Lead bytes outside these three ranges leave `len` at 0 and are refused below, among them
        // stray continuation bytes and 0xC0, 0xC1 and 0xF5 upwards.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        // The length test comes first, so the loop never reads past the end of the input.
        bool ok = len != 0 && i + len <= in.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(in[i + k]);
            ok = (cc & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 0x29 =
            // 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point that needs this many bytes. Overlong forms fall below it: E0 80
        // 80 decodes to 0, under 0x800. The test below also refuses surrogates and values beyond
        // 0x10FFFF.
        const std::uint32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (ok && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Dot segments also count in their escaped spelling, so "%2E" cannot carry a "." past the path
// resolution.
bool singleDot(std::string_view s) {
    return s == "." || equalsIgnoringCase(s, "%2e");
}
bool doubleDot(std::string_view s) {
    return s == ".." || equalsIgnoringCase(s, ".%2e") || equalsIgnoringCase(s, "%2e.") ||
           equalsIgnoringCase(s, "%2e%2e");
}

// Parses the text between the brackets into eight 16-bit pieces and writes them in the shortest
// form, brackets included. `piece` is the next slot to fill, and `compress` is the slot just after
// the "::", or -1 when there was none.
std::optional<std::string> ipv6Host(std::string_view in) {
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    int compress = -1;
    size_t p = 0;
    // Reads as NUL past the end, so the look-ahead for the leading "::" needs no length checks.
    auto at = [&](size_t i) { return i < in.size() ? in[i] : '\0'; };
    const auto end = in.size();
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (p < end) {
        if (piece == 8) return std::nullopt;
        // The colon after a piece is consumed along with that piece, so one met here is the second
        // half of "::". Only one such gap is allowed, as two would leave their lengths ambiguous.
        if (in[p] == ':') {
            if (compress != -1) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && p < end && hexValue(in[p]) >= 0) {
            value = value * 16 + static_cast<unsigned>(hexValue(in[p]));
            ++p;
            ++length;
        }
        if (p < end && in[p] == '.') {
            if (length == 0) return std::nullopt;
            // The digits were read as hex but belong to a dotted IPv4 tail, so they are read again
            // as decimal. The tail fills two pieces, hence the limit of 6 on the starting slot.
            p -= static_cast<size_t>(length);
            if (piece > 6) return std::nullopt;
            int numbersSeen = 0;
            while (p < end) {
                int v4 = -1;
                if (numbersSeen > 0) {
                    if (in[p] == '.' && numbersSeen < 4)
                        ++p;
                    else
                        return std::nullopt;
                }
                if (p >= end || !isDigit(in[p])) return std::nullopt;
                while (p < end && isDigit(in[p])) {
                    const int n = in[p] - '0';
                    // A second digit after a leading 0 is refused: "0" is a valid part, "01" is
                    // not.
                    if (v4 == -1)
                        v4 = n;
                    else if (v4 == 0)
                        return std::nullopt;
                    else
                        v4 = v4 * 10 + n;
                    if (v4 > 255) return std::nullopt;
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + v4);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4) ++piece;
            }
            if (numbersSeen != 4) return std::nullopt;
            break;
        }
        if (p < end && in[p] == ':') {
            ++p;
            // A single colon at the end, as in "1:", promises a piece that never comes.
            if (p >= end) return std::nullopt;
        } else if (p < end) {
            return std::nullopt;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress != -1) {
        // Moves the pieces after the "::" to the end of the array, leaving zeros in the gap. For
        // "1::2", `compress` is 2 and `piece` is 3, so one swap takes the 2 from slot 2 to slot 7.
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }

    // The first longest run of two or more zero pieces is written as "::".
    int best = -1, bestLen = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        // The strict comparison keeps the first of equally long runs, and starting `bestLen` at 1
        // leaves a lone zero piece written as "0".
        if (j - i > bestLen) {
            best = i;
            bestLen = j - i;
        }
        i = j;
    }
    std::string out = "[";
    static const char* const digits = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            // After a preceding piece its ':' is already written, so one more completes the "::";
            // at the very start both are needed.
            out += i == 0 ? "::" : ":";
            i += bestLen - 1;
            continue;
        }
        std::string h;
        unsigned v = address[i];
        // The body runs at least once, so a zero piece still yields "0".
        do {
            h.insert(h.begin(), digits[v & 0xF]);
            v >>= 4;
        } while (v);
        out += h;
        if (i != 7) out += ':';
    }
    return out + "]";
}

std::optional<std::string> parseHost(std::string_view in) {
    if (!in.empty() && in.front() == '[') {
        if (in.size() < 2 || in.back() != ']') return std::nullopt;
        return ipv6Host(in.substr(1, in.size() - 2));
    }
    for (const char c : in) {
        switch (c) {
            case '\0':
            case '\t':
            case '\n':
            case '\r':
            case ' ':
            case '#':
            case '/':
            case ':':
            case '<':
            case '>':
            case '?':
            case '@':
            case '[':
            case '\\':
            case ']':
            case '^':
            case '|':
                return std::nullopt;
            default:
                break;
        }
    }
    return encoded(in, EncodeSet::C0);
}

struct Authority {
    std::string username, password, host;
    std::optional<std::uint32_t> port;
};

// Splits "user:password@host:port", where everything but the host may be absent. The last '@' ends
// the credentials: "a@b@h" gives the user "a%40b" and the host "h".
std::optional<Authority> parseAuthority(std::string_view text) {
    Authority a;
    std::string_view hostPort = text;
    const size_t at = text.rfind('@');
    if (at != std::string_view::npos) {
        // Earlier '@' signs belong to the credentials.
        std::string userinfo;
        for (const char c : text.substr(0, at)) userinfo += c == '@' ? std::string("%40") : std::string(1, c);
        // The first colon splits name from password; later ones stay in the password and are
        // escaped, so "u:p:q" gives the password "p%3Aq".
        const size_t colon = userinfo.find(':');
        a.username = encoded(std::string_view(userinfo).substr(0, colon), EncodeSet::Userinfo);
        if (colon != std::string::npos)
            a.password = encoded(std::string_view(userinfo).substr(colon + 1), EncodeSet::Userinfo);
        hostPort = text.substr(at + 1);
        // Credentials need a host after them: "u@" is refused, although an empty authority without
        // '@' is not.
        if (hostPort.empty()) return std::nullopt;
    }
    bool inBrackets = false;
    size_t colon = std::string_view::npos;
    for (size_t i = 0; i < hostPort.size(); ++i) {
        if (hostPort[i] == '[') inBrackets = true;
        if (hostPort[i] == ']') inBrackets = false;
        // Colons inside brackets belong to the IPv6 address, so in "[::1]:80" only the one after
        // ']' starts the port.
        if (hostPort[i] == ':' && !inBrackets) {
            colon = i;
            break;
        }
    }
    const std::string_view hostText = hostPort.substr(0, colon);
    if (colon != std::string_view::npos) {
        if (hostText.empty()) return std::nullopt;
        std::uint32_t port = 0;
        const std::string_view digits = hostPort.substr(colon + 1);
        for (const char c : digits) {
            if (!isDigit(c)) return std::nullopt;
            port = port * 10 + static_cast<std::uint32_t>(c - '0');
            // Checked after each digit, so `port` stays small enough never to overflow, however
            // many digits follow.
            if (port > 65535) return std::nullopt;
        }
        // A colon with nothing after it, as in "host:", is accepted and leaves the port unset.
        if (!digits.empty()) a.port = port;
    }
    auto host = parseHost(hostText);
    if (!host) return std::nullopt;
    a.host = std::move(*host);
    return a;
}

// The segments of a hierarchical path, with "." and ".." resolved.
std::vector<std::string> parsePath(std::string_view text) {
    std::vector<std::string> path;
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string segment =
            encoded(text.substr(start, last ? std::string_view::npos : slash - start), EncodeSet::Path);
        // ".." drops the segment before it and does nothing at the root. As the last segment it
        // leaves an empty one to keep the trailing slash: "a/b/.." gives "a" and "", while
        // "a/../b" gives just "b". The last segment always adds an entry, so the result is never
        // empty.
        if (doubleDot(segment)) {
            if (!path.empty()) path.pop_back();
            if (last) path.emplace_back();
        } else if (singleDot(segment)) {
            if (last) path.emplace_back();
        } else {
            path.push_back(segment);
        }
        if (last) break;
        start = slash + 1;
    }
    return path;
}

bool isSpecial(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

}  // namespace

std::optional<LinkUrl> parseLinkUrl(std::string_view raw) {
    // Leading and trailing controls and spaces go, and so do tabs and newlines anywhere.
    size_t b = 0, e = raw.size();
    while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
    std::string cleaned;
    for (const char c : raw.substr(b, e - b))
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    // Runs before any splitting, so replacement characters are escaped like other non-ASCII text
    // and the href stays ASCII.
    const std::string input = validUtf8(cleaned);
    std::string_view in = input;

    if (in.empty() || !isAlpha(in.front())) return std::nullopt;
    size_t colon = 0;
    while (colon < in.size() &&
           (isAlpha(in[colon]) || isDigit(in[colon]) || in[colon] == '+' || in[colon] == '-' || in[colon] == '.'))
        ++colon;
    if (colon == in.size() || in[colon] != ':') return std::nullopt;
    LinkUrl url;
    for (const char c : in.substr(0, colon)) url.scheme += lower(c);
    if (isSpecial(url.scheme)) return std::nullopt;
    std::string_view rest = in.substr(colon + 1);

    // The fragment and then the query are cut off first; neither the path nor the host can hold '#'.
    std::optional<std::string_view> fragment, query;
    // The fragment goes first because a '?' after '#' belongs to it: "quilmo:a#b?c" has the
    // fragment "b?c" and no query.
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (const size_t q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }

    std::string out = url.scheme + ":";
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        auto authority = parseAuthority(rest.substr(0, slash));
        if (!authority) return std::nullopt;
        out += "//";
        if (!authority->username.empty() || !authority->password.empty()) {
            out += authority->username;
            if (!authority->password.empty()) out += ":" + authority->password;
            out += "@";
        }
        out += authority->host;
        if (authority->port) out += ":" + std::to_string(*authority->port);
        if (slash != std::string_view::npos)
            for (const std::string& segment : parsePath(rest.substr(slash + 1))) out += "/" + segment;
    } else if (!rest.empty() && rest.front() == '/') {
        const std::vector<std::string> path = parsePath(rest.substr(1));
        // Without a host, a path starting with an empty segment would read back as an authority.
        if (path.size() > 1 && path.front().empty()) out += "/.";
        for (const std::string& segment : path) out += "/" + segment;
    } else {
        // An opaque path; a space just before the query or fragment would otherwise be lost.
        std::string opaque = encoded(rest, EncodeSet::C0);
        if ((query || fragment) && !opaque.empty() && opaque.back() == ' ') {
            opaque.pop_back();
            opaque += "%20";
        }
        out += opaque;
    }
    // Presence is tested rather than content, so an empty query keeps its mark: "quilmo:a?" stays
    // as it is.
    if (query) out += "?" + encoded(*query, EncodeSet::Query);
    if (fragment) out += "#" + encoded(*fragment, EncodeSet::Fragment);
    url.href = std::move(out);
    return url;
}

}  // namespace qlm
