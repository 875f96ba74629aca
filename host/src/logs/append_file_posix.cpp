/*
 * Appends bytes to a file through one POSIX descriptor held in handle_, where -1 means closed.
 * write() needs a successful open() first, and a failed call leaves its kind in fault_ and its
 * wording in cause.
 */
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "append_file.h"

namespace qlm {

namespace {

FileFault faultOf(int error) {
    if (error == ENOSPC || error == EDQUOT) return FileFault::NoSpace;
    if (error == EACCES || error == EPERM || error == EROFS) return FileFault::NoPermission;
    return FileFault::Other;
}

}  // namespace

AppendFile::~AppendFile() {
    close();
}

bool AppendFile::open(const std::filesystem::path& path, std::uint64_t& sizeAtOpen, std::string& cause) {
    close();
    // O_APPEND moves to the current end before each write, so after someone truncates the file the
    // next line lands at offset 0 and leaves no hole.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        fault_ = faultOf(errno);
        cause = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // fd is not yet in handle_, so close() would miss it; this path must release it itself.
    if (::fstat(fd, &st) != 0) {
        fault_ = faultOf(errno);
        cause = std::strerror(errno);
        ::close(fd);
        return false;
    }
    handle_ = fd;
    sizeAtOpen = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool AppendFile::write(const char* data, std::size_t n, std::size_t& written, std::string& cause) {
    written = 0;
    if (!isOpen()) {
        fault_ = FileFault::Other;
        cause = "file not open";
        return false;
    }
    while (written < n) {
        // The system may take fewer bytes than asked, so the loop resumes at data + written.
        const ssize_t r = ::write(static_cast<int>(handle_), data + written, n - written);
        if (r < 0) {
            if (errno == EINTR) continue;
            fault_ = faultOf(errno);
            cause = std::strerror(errno);
            return false;
        }
        written += static_cast<std::size_t>(r);
    }
    return true;
}

void AppendFile::close() {
    if (!isOpen()) return;
    ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

}  // namespace qlm
#endif
