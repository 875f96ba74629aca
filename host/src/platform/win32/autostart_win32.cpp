// The per-user Run key: Windows starts what it names when the user logs on.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "app_config.h"
#include "autostart.h"

namespace qlm {

namespace {

const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Converts in two passes: the first call, given no buffer, returns the length, and the second
// fills a string of that size. Empty text returns early because the API rejects a length of zero.
// With flags 0, invalid UTF-8 becomes replacement characters instead of an error.
std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string failure(const char* call, LSTATUS code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 in the
    // message, since no arguments are given for them.
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n) {
        const int len = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(len > 0 ? len : 0));
        if (len > 0) WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), text.data(), len, nullptr, nullptr);
    }
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return std::string(call) + ": " + text + " (os error " + std::to_string(code) + ")";
}

// Enabling, disabling and querying all go through this name, so a changed product name leaves an
// entry stored under the old one out of their reach.
std::wstring valueName() {
    return wide(AppIdentity::productName);
}

}  // namespace

void enableAutostart(const std::filesystem::path& exe) {
    // Quoted, so that a path with blanks is one program; no arguments follow.
    const std::wstring command = L"\"" + exe.wstring() + L"\"";
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) throw std::runtime_error(failure("RegCreateKeyExW", rc));
    // The size is in bytes and counts the terminator: C:\a.exe has 8 characters, 10 with quotes
    // and 11 with the terminator, so 22 bytes.
    rc = RegSetValueExW(key, valueName().c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) throw std::runtime_error(failure("RegSetValueExW", rc));
}

void disableAutostart() {
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    // Without the key there is no entry to remove, so the call has already reached its goal; the
    // missing value below is treated the same way.
    if (rc == ERROR_FILE_NOT_FOUND) return;
    if (rc != ERROR_SUCCESS) throw std::runtime_error(failure("RegOpenKeyExW", rc));
    rc = RegDeleteValueW(key, valueName().c_str());
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) throw std::runtime_error(failure("RegDeleteValueW", rc));
}

bool autostartEnabled() {
    // No data is fetched: success means that a string value of this name exists, whatever command
    // it holds. A value of another type is an error and ends in the exception below.
    const LSTATUS rc =
        RegGetValueW(HKEY_CURRENT_USER, kRunKey, valueName().c_str(), RRF_RT_REG_SZ, nullptr, nullptr, nullptr);
    if (rc == ERROR_SUCCESS) return true;
    if (rc == ERROR_FILE_NOT_FOUND) return false;
    throw std::runtime_error(failure("RegGetValueW", rc));
}

}  // namespace qlm
