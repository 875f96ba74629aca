/*
 * Writes to a randomly named file beside the target and puts it in place with fsync, close and
 * rename, in that order. The handle and the temporary path record what is still to be cleaned up:
 * discard closes the one and unlinks the other, and commit clears both. Staying in the target's
 * folder keeps the rename within one directory, where it replaces the target in a single step.
 */
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "save_file.h"

namespace qlm {

namespace {
// Reads errno, so it must run straight after the failing call, before another call can change it.
std::string cause() {
    switch (errno) {
        case ENOSPC:
        case EDQUOT:
            return SaveFile::kNoSpace;
        case EROFS:
            return SaveFile::kReadOnly;
        case EACCES:
        case EPERM:
            return SaveFile::kNoPermission;
        default:
            return std::strerror(errno);
    }
}
}  // namespace

SaveFile::~SaveFile() {
    discard();
}

bool SaveFile::open(const std::filesystem::path& target, std::string& why) {
    // Drops an unfinished file from an earlier open, so one object can be used again.
    discard();
    target_ = target;
    position_ = 0;
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // O_EXCL makes creation fail on a name already taken; only that failure draws another name.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string name = ".qlm-save-";
        for (int i = 0; i < 10; ++i) name += kDigits[random() % 36];
        const std::filesystem::path temp = folder / name;
        // Created new, with the permissions a plain create would give (the process's umask applies).
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            why = cause();
            return false;
        }
        // A file that is replaced keeps its permissions.
        struct stat st {};
        // The mask keeps the permission, set-ID and sticky bits and drops the file type. A failed
        // fchmod does not stop the save.
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(fd, st.st_mode & 07777);
        handle_ = fd;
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
    // The system may take fewer bytes than asked: if 60 of 100 go out, the next round offers the
    // other 40. An interrupted call is simply repeated.
    while (done < n) {
        const ssize_t r = ::write(static_cast<int>(handle_), data + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            why = cause();
            return false;
        }
        if (r == 0) {
            why = "nothing could be written";
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    // Advances only once all n bytes are out, so a failed write leaves the position where it was.
    position_ += n;
    return true;
}

bool SaveFile::seek(std::uint64_t offset, std::string& why) {
    if (handle_ == kClosed) {
        why = "file not open";
        return false;
    }
    if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
        why = cause();
        return false;
    }
    position_ = offset;
    return true;
}

bool SaveFile::commit(std::string& why) {
    if (handle_ == kClosed) {
        why = "file not open";
        return false;
    }
    // The disk may refuse only now (delayed allocation, quotas, network folders): flush and close both count.
    const int fd = static_cast<int>(handle_);
    // Cleared before the close, so the destructor cannot close the same number again after the
    // system has given it to another file.
    handle_ = kClosed;
    bool ok = ::fsync(fd) == 0;
    if (!ok) why = cause();
    // The close runs even after a failed flush, but the first cause is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = cause();
    }
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        ok = false;
        why = cause();
    }
    if (!ok) {
        ::unlink(temp_.c_str());
    }
    // The name is given up either way, so the destructor has nothing left to unlink.
    temp_.clear();
    return ok;
}

void SaveFile::closeHandle() {
    if (handle_ == kClosed) return;
    ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

void SaveFile::discard() {
    closeHandle();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace qlm
#endif
