/*
 * Tells whether opening a link of a given scheme starts this very executable. It reads the open
 * command that the registry holds for the scheme, builds the command that would name the running
 * program, and compares the two as text. The program's path is first brought to its ordinary form
 * where that is sure to name the same file, because the system may report it with an
 * extended-length prefix. The registry is only read, and a failed lookup counts as not registered.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "deep_link.h"

namespace qlm {

namespace {

std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool startsWith(const std::wstring& s, const wchar_t* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// A path without the extended-length prefix names the same file only when the ordinary path rules would
// not change it: short enough, no "." or ".." components, no component ending in a dot or a blank, and
// no reserved device name.
bool plainFormNamesSameFile(const std::wstring& path) {
    // MAX_PATH counts the terminator, so 259 characters is the longest path that passes.
    if (path.size() >= MAX_PATH) return false;
    size_t start = path.find(L'\\');
    if (start == std::wstring::npos) return false;
    static const wchar_t* const reserved[] = {L"CON",  L"PRN",  L"AUX",  L"NUL",  L"COM1", L"COM2", L"COM3", L"COM4",
                                              L"COM5", L"COM6", L"COM7", L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3",
                                              L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9"};
    // Walks the components between backslashes, starting after the first one, so a drive such as
    // C: is not checked. For C:\Tools\nul.txt the parts are Tools and nul.txt; the stem of the
    // second matches NUL regardless of case, and the path keeps its prefix.
    while (start != std::wstring::npos && start + 1 < path.size()) {
        const size_t end = path.find(L'\\', start + 1);
        const std::wstring part = path.substr(start + 1, end == std::wstring::npos ? end : end - start - 1);
        if (part.empty() || part == L"." || part == L"..") return false;
        if (part.back() == L'.' || part.back() == L' ') return false;
        if (part.find(L'/') != std::wstring::npos) return false;
        // A device name stays reserved with an extension, so only the text before the first dot is
        // compared.
        const std::wstring stem = part.substr(0, part.find(L'.'));
        for (const wchar_t* r : reserved)
            if (CompareStringOrdinal(stem.c_str(), -1, r, -1, TRUE) == CSTR_EQUAL) return false;
        start = end;
    }
    return true;
}

// The running executable's path in its ordinary form.
bool executablePath(std::wstring& out) {
    std::vector<wchar_t> buf(MAX_PATH);
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return false;
        // A result that fills the buffer means the path was cut off. The buffer then doubles from
        // 260 up to 33280 characters, past the longest path Windows allows, before the search
        // gives up.
        if (n < buf.size()) {
            out.assign(buf.data(), n);
            break;
        }
        if (buf.size() >= 32768) return false;
        buf.resize(buf.size() * 2);
    }
    if (startsWith(out, L"\\\\?\\UNC\\")) {
        // \\?\UNC\server\share\a.exe loses 8 characters and becomes \\server\share\a.exe. The
        // check below gets it without the first backslash, as the empty part between the two would
        // otherwise be refused.
        const std::wstring plain = L"\\\\" + out.substr(8);
        if (plainFormNamesSameFile(plain.substr(1))) out = plain;
    } else if (startsWith(out, L"\\\\?\\") && out.size() > 6 && out[5] == L':' && out[6] == L'\\') {
        // \\?\C:\a.exe becomes C:\a.exe. Prefixed paths without a drive letter, such as volume
        // names, stay as they are.
        const std::wstring plain = out.substr(4);
        if (plainFormNamesSameFile(plain)) out = plain;
    }
    return true;
}

}  // namespace

bool deepLinkSchemeRegistered(const std::string& scheme) {
    const std::wstring keyName = widen(scheme) + L"\\shell\\open\\command";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;

    DWORD type = 0;
    DWORD bytes = 0;
    // The null name selects the key's default value; this first call only asks for its type and
    // size.
    LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes);
    std::wstring value;
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The extra element covers an odd byte count and keeps the buffer from being empty.
        std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
        status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
        // Checked again because the value may have changed between the two calls.
        if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            size_t len = size / sizeof(wchar_t);
            // The stored terminator, if any, is not part of the text.
            while (len > 0 && buf[len - 1] == L'\0') --len;
            value.assign(buf.data(), len);
        } else {
            status = ERROR_INVALID_DATA;
        }
    } else {
        status = ERROR_INVALID_DATA;
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;

    std::wstring exe;
    if (!executablePath(exe)) return false;
    // The match is exact, including case, quotes and blanks, and variables in an expandable string
    // are not expanded. For C:\App\a.exe only "C:\App\a.exe" "%1" counts.
    const std::wstring expected = L"\"" + exe + L"\" \"%1\"";
    return value == expected;
}

}  // namespace qlm
