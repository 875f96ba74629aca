// On Windows an update is an installer package, run by the Windows Installer in passive mode: it shows its
// progress and asks nothing, except the elevation prompt when the system requires one.
#include <windows.h>

// shellapi.h builds on the declarations of windows.h.
#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "update_install.h"

namespace qlm::update {

namespace {

std::string systemText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n) {
        const int len = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(len > 0 ? len : 0));
        if (len > 0) WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), text.data(), len, nullptr, nullptr);
    }
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

std::wstring windowsDir() {
    wchar_t dir[MAX_PATH];
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(dir, n) : std::wstring(L"C:\\Windows\\System32");
}

}  // namespace

const char* updateTarget() {
    return "windows";
}
const char* updateArch() {
    return "x86_64";
}

AfterApply applyUpdate(const std::filesystem::path& file, const std::filesystem::path&) {
    std::wstring ext = file.extension().wstring();
    for (auto& c : ext) c = static_cast<wchar_t>(towlower(c));
    if (ext != L".msi") throw std::runtime_error("the update is not an installer package: " + file.string());
    // The Windows Installer by its full path, so that no other msiexec on the search path runs.
    const std::wstring program = windowsDir() + L"\\msiexec.exe";
    const std::wstring params = L"/i \"" + file.wstring() + L"\" /passive /norestart";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = params.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        const DWORD code = GetLastError();
        // 1223: the user declined the elevation prompt.
        throw std::runtime_error("failed to start the installer: " + systemText(code) + " (os error " +
                                 std::to_string(code) + ")");
    }
    if (info.hProcess) CloseHandle(info.hProcess);
    return AfterApply::ExitNow;
}

}  // namespace qlm::update
