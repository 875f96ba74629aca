#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <streambuf>
#include <string>
#include <vector>

namespace qlm {

// A file written where the user will look only once all of it is there: the bytes go to a new file beside
// the target (a short hidden name, so a target name of the longest length still works), which is flushed
// to the disk, closed and only then renamed over the target. A failure of any step (a short write, a full
// disk or quota, a failed flush, close or rename) is reported with the system's cause and removes the new
// file; the target keeps what it held before. One implementation per OS.
class SaveFile {
public:
    // The causes the page tells apart and words for the user. They are given in these words on every
    // system, whatever its language; other causes are the system's own text.
    static constexpr const char* kNoSpace = "no space left on the disk";
    static constexpr const char* kReadOnly = "read-only folder";
    static constexpr const char* kNoPermission = "no permission to write in this folder";

    SaveFile() = default;
    ~SaveFile();  // discards what was not committed
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Creates the new file in the target's folder.
    bool open(const std::filesystem::path& target, std::string& cause);
    // Writes all `n` bytes at the current position.
    bool write(const char* data, std::size_t n, std::string& cause);
    // Moves the position (the ZIP writer goes back to complete its headers).
    bool seek(std::uint64_t offset, std::string& cause);
    std::uint64_t position() const { return position_; }
    // Flushes, closes and renames the new file over the target.
    bool commit(std::string& cause);
    // Closes and removes the new file; the target is left alone.
    void discard();

    // open, write and commit in one: `bytes` at `target`, or false with the cause.
    static bool writeWhole(const std::filesystem::path& target, const char* data, std::size_t n, std::string& cause);

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::uint64_t position_ = 0;

    void closeHandle();
};

// The host's log line of a write that failed or was refused: its cause, the folder and the file's size.
void logWriteFailure(const std::filesystem::path& target, std::uint64_t size, const std::string& cause);

// The cause of a write refused for its folder, outside the ones the app may write to.
inline constexpr const char* kFolderNotAllowed = "folder outside the allowed ones";

// An output stream's buffer over a SaveFile, for writers that take a std::ostream. A failed write sets the
// stream's bad bit; the cause is kept in `cause()`.
class SaveFileBuf : public std::streambuf {
public:
    explicit SaveFileBuf(SaveFile& file);
    ~SaveFileBuf() override;
    const std::string& cause() const { return cause_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    SaveFile& file_;
    std::vector<char> buffer_;
    std::string cause_;
    bool flushBuffer();
};

}  // namespace qlm
