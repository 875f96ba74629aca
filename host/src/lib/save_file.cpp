/*
 * Holds the part of saving that does not depend on the OS: the failure log line, the one-call
 * write and a stream buffer that gathers output in 64 KB blocks for a SaveFile. The buffer keeps
 * the cause of a failure because a stream can only report that something failed. Its destructor
 * writes nothing, so the stream must be flushed before the file is committed.
 */
#include "save_file.h"

#include "log.h"

namespace qlm {

void logWriteFailure(const std::filesystem::path& target, std::uint64_t size, const std::string& cause) {
    const std::filesystem::path folder = target.parent_path();
    log::warn("quilmo_desktop_lib::fs", "file_write_failed: " + cause + " (folder " +
                                            (folder.empty() ? std::string(".") : folder.string()) + ", " +
                                            std::to_string(size) + " bytes)");
}

bool SaveFile::writeWhole(const std::filesystem::path& target, const char* data, std::size_t n, std::string& cause) {
    SaveFile file;
    // The chain stops at the first failure, and the local file's destructor then discards what was
    // written.
    return file.open(target, cause) && file.write(data, n, cause) && file.commit(cause);
}

SaveFileBuf::SaveFileBuf(SaveFile& file) : file_(file), buffer_(1 << 16) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

SaveFileBuf::~SaveFileBuf() = default;

bool SaveFileBuf::flushBuffer() {
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    // The count is taken first, since setp moves the write pointer back to the start.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return n == 0 || file_.write(buffer_.data(), n, cause_);
}

SaveFileBuf::int_type SaveFileBuf::overflow(int_type c) {
    if (!flushBuffer()) return traits_type::eof();
    // Called with eof, overflow is only a request to flush; not_eof turns that into a success
    // value.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize SaveFileBuf::xsputn(const char* s, std::streamsize n) {
    // A piece that would fill the remaining space goes straight to the file, after the buffered
    // bytes so that the order holds.
    if (n >= static_cast<std::streamsize>(epptr() - pptr())) {
        // Large pieces skip the buffer.
        if (!flushBuffer() || !file_.write(s, static_cast<std::size_t>(n), cause_)) return 0;
        return n;
    }
    return std::streambuf::xsputn(s, n);
}

int SaveFileBuf::sync() {
    return flushBuffer() ? 0 : -1;
}

SaveFileBuf::pos_type SaveFileBuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
    // Flushing first makes position() count the buffered bytes; tellp also arrives here, as offset
    // 0 from the current position.
    if (!(which & std::ios_base::out) || !flushBuffer()) return pos_type(off_type(-1));
    off_type to = off;
    if (dir == std::ios_base::cur)
        to += static_cast<off_type>(file_.position());
    else if (dir != std::ios_base::beg)
        return pos_type(off_type(-1));
    if (to < 0 || !file_.seek(static_cast<std::uint64_t>(to), cause_)) return pos_type(off_type(-1));
    return pos_type(to);
}

SaveFileBuf::pos_type SaveFileBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

}  // namespace qlm
