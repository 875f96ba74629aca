// Stands in for the Windows Installer in the test prefix: writes down its command line and leaves.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    wchar_t dir[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, dir);
    std::wstring path(dir, n);
    path += L"msiexec-command-line.txt";
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return 1;
    const wchar_t* line = GetCommandLineW();
    char buf[4096];
    const int len = WideCharToMultiByte(CP_UTF8, 0, line, -1, buf, sizeof buf, nullptr, nullptr);
    if (len > 1) std::fwrite(buf, 1, static_cast<std::size_t>(len - 1), f);
    std::fputc('\n', f);
    std::fclose(f);
    return 0;
}
