/*
 * Turns paths and raw bytes into valid UTF-8 and places the log folder below a data folder. Path
 * text goes through `lossy`, which picks the decoder for the platform's native form: UTF-16 on
 * Windows, bytes elsewhere. The decoders put U+FFFD where input is malformed and report that
 * through `valid`, so one pass serves both the strict caller, which then returns nothing, and the
 * lossy ones, which ignore the flag. No state is kept between calls.
 */
#include "log_dir.h"

#include <stdexcept>

#include "app_config.h"

namespace qlm {

namespace {

// Decodes UTF-8, replacing each maximal invalid subsequence by U+FFFD; `valid` tells whether any was found.
std::string decodeUtf8(const std::string& in, bool& valid) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    valid = true;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
    while (i < in.size()) {
        const unsigned char b = byte(i);
        std::size_t need = 0;
        // `lo` and `hi` bound the first continuation byte; later ones take the full 80..BF. The
        // narrowed ranges below reject overlong forms (after E0 and F0) and code points above
        // U+10FFFF (after F4).
        unsigned char lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // C0 and C1 could only start overlong forms of ASCII, so they fall through to the
            // invalid branch.
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out += kReplacement;
            valid = false;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            const unsigned char lower = k == 0 ? lo : 0x80, upper = k == 0 ? hi : 0xBF;
            if (j >= in.size() || byte(j) < lower || byte(j) > upper) {
                ok = false;
                break;
            }
        }
        if (ok) {
            out.append(in, i, need + 1);
        } else {
            out += kReplacement;
            valid = false;
        }
        // On failure `j` rests on the byte that did not fit, which is then read again as a
        // possible start. E2 82 41 becomes one U+FFFD followed by "A"; skipping all three bytes
        // would swallow the letter.
        i = j;
    }
    return out;
}

#ifdef _WIN32
// Windows names are UTF-16 and may hold lone surrogates, which have no UTF-8 form.
std::string utf16Lossy(const std::wstring& in, bool& valid) {
    std::string out;
    valid = true;
    const auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char32_t u = static_cast<char16_t>(in[i]);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            // Each half of the pair carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600. The extra `++i` keeps the low half from being taken for a lone surrogate.
            put(0x10000 + ((u - 0xD800) << 10) + (static_cast<char16_t>(in[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            put(0xFFFD);
            valid = false;
        } else {
            put(u);
        }
    }
    return out;
}
#endif

std::string lossy(const std::filesystem::path& path, bool& valid) {
#ifdef _WIN32
    return utf16Lossy(path.native(), valid);
#else
    return decodeUtf8(path.native(), valid);
#endif
}

}  // namespace

std::filesystem::path logDirUnder(const std::filesystem::path& dataDir) {
    // A relative folder would make the log location depend on the working directory. The message
    // uses the lossy text so that an undecodable name can still be reported.
    if (dataDir.empty() || !dataDir.is_absolute())
        throw std::runtime_error("the per-user data directory is not an absolute path: \"" + pathTextLossy(dataDir) +
                                 "\"");
    return dataDir / AppIdentity::identifier / "logs";
}

std::optional<std::string> pathText(const std::filesystem::path& path) {
    bool valid = true;
    std::string text = lossy(path, valid);
    // The flag decides, not a search for U+FFFD in the text, because a name may properly contain
    // that character.
    if (!valid) return std::nullopt;
    return text;
}

std::string pathTextLossy(const std::filesystem::path& path) {
    bool valid = true;
    return lossy(path, valid);
}

std::string utf8Lossy(const std::string& bytes) {
    bool valid = true;
    return decodeUtf8(bytes, valid);
}

}  // namespace qlm
