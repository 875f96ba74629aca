/*
 * Converts text between UTF-8 and UTF-16, reads and writes registry values, and finds the running
 * module and the temporary directory. Everything is inline, so several test sources can include
 * it.
 */
#pragma once
// Helpers for the Windows suite, which runs the real Windows code (under Wine on the build machine).
#include <windows.h>

#include <optional>
#include <string>

namespace qlmwin {

inline std::wstring wide(const std::string& s) {
    // A length of 0 is an error to the conversion call, so empty text returns early. Otherwise the
    // first call only measures and the second fills.
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

inline std::string narrow(const std::wstring& s) {
    if (s.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// A registry value as it is stored: its type and its bytes read back as text.
struct RegValue {
    DWORD type = REG_NONE;
    std::wstring text;
};

// A null name means the key's default value. A missing key and a missing value both give nullopt.
inline std::optional<RegValue> readValue(HKEY root, const std::wstring& key, const wchar_t* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(k, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) {
        RegCloseKey(k);
        return std::nullopt;
    }
    std::wstring buf(bytes / sizeof(wchar_t) + 1, L'\0');
    RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &bytes);
    RegCloseKey(k);
    // The stored size counts the terminator: "ab" takes 6 bytes, so 3 characters, and the trailing
    // zero is then dropped.
    buf.resize(bytes / sizeof(wchar_t));
    while (!buf.empty() && buf.back() == L'\0') buf.pop_back();
    return RegValue{type, buf};
}

// Creates the key if it is absent. The text is stored with its terminator whatever the type, so
// even REG_BINARY holds the same bytes as a string.
inline void writeValue(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type, const std::wstring& text) {
    HKEY k = nullptr;
    RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegSetValueExW(k, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
}

inline std::wstring modulePath() {
    wchar_t buf[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    // The returned length leaves out the terminator.
    return std::wstring(buf, n);
}

inline std::wstring tempDir() {
    wchar_t buf[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, buf);
    return std::wstring(buf, n);
}

}  // namespace qlmwin
