// The Windows side of the log file, the log folder and saved files: the shared-for-deletion append handle,
// the Local AppData folder, Explorer, and SaveFile (the new file beside the target is flushed with
// FlushFileBuffers and moved over the target with MoveFileExW, which replaces it in one step).
#include <windows.h>

// These build on the declarations of windows.h.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <random>
#include <stdexcept>
#include <string>

#include "append_file.h"
#include "log_platform.h"
#include "save_file.h"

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
    // A code without a system message still gives readable text: code 5 would become "error 5".
    std::string text = n ? utf8(buffer, static_cast<int>(n)) : "error " + std::to_string(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// The classes keep their handles as integers; this is the way back to the type the API takes.
HANDLE handleOf(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// Sorts the codes a caller may want to tell apart. The others, such as a sharing violation, become
// Other, and the cause text carries the detail.
FileFault faultOf(DWORD code) {
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) return FileFault::NoSpace;
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT) return FileFault::NoPermission;
    return FileFault::Other;
}

}  // namespace

AppendFile::~AppendFile() {
    close();
}

// Closes an earlier file first, so a failed open leaves the object closed and not on the old file.
// On failure fault_ and cause are set and sizeAtOpen is left as it was.
bool AppendFile::open(const std::filesystem::path& path, std::uint64_t& sizeAtOpen, std::string& cause) {
    close();
    // Append access without general write access makes the system put each write at the current
    // end of the file, even when another handle has extended it. Sharing for deletion lets the
    // file be renamed or deleted while it is open here.
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        fault_ = faultOf(code);
        cause = systemMessage(code);
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        // The code is read before CloseHandle, which may replace the thread's last error.
        const DWORD code = GetLastError();
        fault_ = faultOf(code);
        cause = systemMessage(code);
        CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    sizeAtOpen = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

// written counts the bytes that reached the file even when the call fails, so a caller can tell a
// partial write from none.
bool AppendFile::write(const char* data, std::size_t n, std::size_t& written, std::string& cause) {
    written = 0;
    if (!isOpen()) {
        fault_ = FileFault::Other;
        cause = "file not open";
        return false;
    }
    while (written < n) {
        // WriteFile takes a 32-bit count, so large blocks go out in pieces of at most 1 GiB: 2.5
        // GiB is written as 1, 1 and 0.5.
        const std::size_t chunk = n - written > 0x40000000u ? 0x40000000u : n - written;
        DWORD done = 0;
        if (!WriteFile(handleOf(handle_), data + written, static_cast<DWORD>(chunk), &done, nullptr)) {
            const DWORD code = GetLastError();
            fault_ = faultOf(code);
            cause = systemMessage(code);
            return false;
        }
        written += done;
    }
    return true;
}

// Can be called repeatedly: the handle is set to kClosed, so neither open nor the destructor
// closes it a second time.
void AppendFile::close() {
    if (!isOpen()) return;
    CloseHandle(handleOf(handle_));
    handle_ = kClosed;
}

std::filesystem::path userDataDir() {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    if (FAILED(hr)) {
        // The path is the caller's to free whether or not the call succeeded.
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
    // Keeps the shell from showing its own error box; the failure reaches the caller as the
    // exception below.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = dir.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) throw std::runtime_error(systemMessage(GetLastError()));
}

namespace {
// The causes a write's failure is told by (save_file.h); others are the system's own text.
std::string writeCause(DWORD code) {
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return SaveFile::kNoSpace;
        case ERROR_WRITE_PROTECT:
            return SaveFile::kReadOnly;
        case ERROR_ACCESS_DENIED:
            return SaveFile::kNoPermission;
        default:
            return systemMessage(code);
    }
}
}  // namespace

// A file that was not committed is dropped: its temporary file is deleted and the target stays as
// it was.
SaveFile::~SaveFile() {
    discard();
}

// Drops any unfinished save, then creates the temporary file in the target's own folder, so that
// commit can rename within one volume instead of copying. The target itself is not touched before
// commit.
bool SaveFile::open(const std::filesystem::path& target, std::string& why) {
    discard();
    target_ = target;
    position_ = 0;
    // A bare name such as report.csv has an empty parent, which stands for the current folder.
    const std::filesystem::path folder = target.parent_path().empty() ? L"." : target.parent_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    static constexpr wchar_t kDigits[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::wstring name = L".qlm-save-";
        for (int i = 0; i < 10; ++i) name += kDigits[random() % 36];
        const std::filesystem::path temp = folder / name;
        // CREATE_NEW fails if the name is taken, so no existing file is overwritten. Share mode 0
        // keeps others from opening the file while it is written.
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // Only a name clash is worth another draw; a full disk or a refused folder would fail
            // again, so other codes end the search at once.
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
            why = writeCause(code);
            return false;
        }
        // Recorded only once the file exists, so discard can't delete a file that this object did
        // not create.
        handle_ = reinterpret_cast<std::intptr_t>(h);
        temp_ = temp;
        return true;
    }
    why = "no free name for a temporary file";
    return false;
}

bool SaveFile::write(const char* data, std::size_t n, std::string& why) {
    if (handle_ == kClosed) {
        why = "file not open";
        return false;
    }
    std::size_t done = 0;
    while (done < n) {
        const std::size_t chunk = n - done > 0x40000000u ? 0x40000000u : n - done;
        DWORD wrote = 0;
        if (!WriteFile(handleOf(handle_), data + done, static_cast<DWORD>(chunk), &wrote, nullptr)) {
            why = writeCause(GetLastError());
            return false;
        }
        // Without this check a write that succeeds with zero bytes would keep the loop going
        // forever.
        if (wrote == 0) {
            why = "nothing could be written";
            return false;
        }
        done += wrote;
    }
    // Moves only after the whole block is written; a failed write leaves it at its earlier value.
    position_ += n;
    return true;
}

// The offset counts from the start of the file. Going past the end is allowed and does not by
// itself make the file longer; a later write there does.
bool SaveFile::seek(std::uint64_t offset, std::string& why) {
    if (handle_ == kClosed) {
        why = "file not open";
        return false;
    }
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handleOf(handle_), to, nullptr, FILE_BEGIN)) {
        why = writeCause(GetLastError());
        return false;
    }
    position_ = offset;
    return true;
}

// The order matters: the data is flushed first, so the target name never comes to stand for
// unwritten content, and the handle is closed before the move, since a file opened without sharing
// can't be renamed. After either outcome the object is closed, and a new save needs open.
bool SaveFile::commit(std::string& why) {
    if (handle_ == kClosed) {
        why = "file not open";
        return false;
    }
    HANDLE h = handleOf(handle_);
    // Given up before anything can fail, so that a later discard does not close the same handle
    // again.
    handle_ = kClosed;
    bool ok = FlushFileBuffers(h) != 0;
    if (!ok) why = writeCause(GetLastError());
    // The handle is closed even after a failed flush, but why then keeps the first cause.
    if (!CloseHandle(h) && ok) {
        ok = false;
        why = writeCause(GetLastError());
    }
    if (ok && !MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        why = writeCause(GetLastError());
    }
    // After a failure the new content is gone; once the name is cleared, the destructor has
    // nothing left to delete.
    if (!ok) DeleteFileW(temp_.c_str());
    temp_.clear();
    return ok;
}

void SaveFile::closeHandle() {
    if (handle_ == kClosed) return;
    CloseHandle(handleOf(handle_));
    handle_ = kClosed;
}

// The handle is closed before the deletion, which would fail while the unshared file is open. Does
// nothing after a commit or a second call.
void SaveFile::discard() {
    closeHandle();
    if (!temp_.empty()) DeleteFileW(temp_.c_str());
    temp_.clear();
}

}  // namespace qlm
