// The Windows side of the log file and the log folder: the shared-for-deletion append handle, the Local
// AppData folder and Explorer.
#include <windows.h>

// These build on the declarations of windows.h.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <stdexcept>
#include <string>

#include "append_file.h"
#include "log_platform.h"

namespace qlm {

namespace {

std::string utf8(const wchar_t* text, int length) {
    if (length <= 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

// The system's own description of an error code, without the trailing line break.
std::string systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n ? utf8(buffer, static_cast<int>(n)) : "error " + std::to_string(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

HANDLE handleOf(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

}  // namespace

AppendFile::~AppendFile() {
    close();
}

bool AppendFile::open(const std::filesystem::path& path, std::uint64_t& sizeAtOpen, std::string& cause) {
    close();
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        cause = systemMessage(GetLastError());
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        cause = systemMessage(GetLastError());
        CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    sizeAtOpen = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

bool AppendFile::write(const char* data, std::size_t n, std::size_t& written, std::string& cause) {
    written = 0;
    if (!isOpen()) {
        cause = "file not open";
        return false;
    }
    while (written < n) {
        const std::size_t chunk = n - written > 0x40000000u ? 0x40000000u : n - written;
        DWORD done = 0;
        if (!WriteFile(handleOf(handle_), data + written, static_cast<DWORD>(chunk), &done, nullptr)) {
            cause = systemMessage(GetLastError());
            return false;
        }
        written += done;
    }
    return true;
}

void AppendFile::close() {
    if (!isOpen()) return;
    CloseHandle(handleOf(handle_));
    handle_ = kClosed;
}

std::filesystem::path userDataDir() {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    if (FAILED(hr)) {
        if (path) CoTaskMemFree(path);
        throw std::runtime_error(systemMessage(static_cast<DWORD>(hr)));
    }
    std::filesystem::path out(path);
    CoTaskMemFree(path);
    return out;
}

void openFolderInFileManager(const std::filesystem::path& dir) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = dir.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) throw std::runtime_error(systemMessage(GetLastError()));
}

}  // namespace qlm
