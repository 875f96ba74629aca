#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qlm {

// A file opened for appending that stays out of everybody else's way: while it is open, others may read it,
// write it (the log clearing truncates it), rename it and delete it. One implementation per OS.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens `path` for appending, creating it when missing. On success `sizeAtOpen` is the file's size.
    bool open(const std::filesystem::path& path, std::uint64_t& sizeAtOpen, std::string& cause);
    // Writes all `n` bytes at the end of the file; `written` is what reached the file, also on failure.
    bool write(const char* data, std::size_t n, std::size_t& written, std::string& cause);
    void close();
    bool isOpen() const { return handle_ != kClosed; }

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
};

}  // namespace qlm
