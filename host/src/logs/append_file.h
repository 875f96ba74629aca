#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qlm {

// What kind of failure the last open or write of a file met, for the words the user reads.
enum class FileFault : std::uint8_t { None, NoSpace, NoPermission, Other };

// A file that lines are appended to: the log file, or a stand-in for it in tests.
class AppendTarget {
public:
    virtual ~AppendTarget() = default;
    // Opens `path` for appending, creating it when missing. On success `sizeAtOpen` is the file's size.
    virtual bool open(const std::filesystem::path& path, std::uint64_t& sizeAtOpen, std::string& cause) = 0;
    // Writes all `n` bytes at the end of the file; `written` is what reached the file, also on failure.
    virtual bool write(const char* data, std::size_t n, std::size_t& written, std::string& cause) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The kind of the last failed open or write.
    virtual FileFault lastFault() const = 0;
};

// A file opened for appending that stays out of everybody else's way: while it is open, others may read it,
// write it (the log clearing truncates it), rename it and delete it. One implementation per OS.
class AppendFile final : public AppendTarget {
public:
    AppendFile() = default;
    ~AppendFile() override;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool open(const std::filesystem::path& path, std::uint64_t& sizeAtOpen, std::string& cause) override;
    bool write(const char* data, std::size_t n, std::size_t& written, std::string& cause) override;
    void close() override;
    bool isOpen() const override { return handle_ != kClosed; }
    FileFault lastFault() const override { return fault_; }

private:
    FileFault fault_ = FileFault::None;
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
};

}  // namespace qlm
