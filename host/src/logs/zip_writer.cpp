/*
 * Writes a ZIP archive to a seekable stream, compressing data as it arrives. `startEntry` writes a
 * local header with blank sizes, `write` feeds bytes through `pump` to zlib and the stream, and
 * `endEntry` flushes the compressor and goes back to fill in the header. The `entries_` list
 * gathers what `finish` needs for the central directory, which must come last. One deflater is
 * reused, so a single entry is open at a time. Without ZIP64, sizes and offsets must fit in 32
 * bits, and each step checks this before it writes.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qlm {

namespace {

constexpr std::uint64_t kMax32 = 0xFFFFFFFFull;
constexpr std::uint16_t kVersionNeeded = 20;             // 2.0: deflate
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;  // Unix, so the mode in the external attributes counts
constexpr std::uint16_t kUtf8Name = 1 << 11;
constexpr std::size_t kChunk = 1 << 16;

// ZIP fields are little-endian whatever the host's byte order: 0x0021 is written as 21 00.
void le16(std::string& b, std::uint16_t v) {
    b += static_cast<char>(v & 0xff);
    b += static_cast<char>(v >> 8);
}

void le32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Streams need not set `errno`, hence the general text. `put` and `finish` clear it before their
// output so that an older error is not reported as the cause.
std::string ioCause() {
    return errno ? std::strerror(errno) : std::string("input/output error");
}

}  // namespace

struct ZipWriter::Deflater {
    z_stream z{};
    // True between `deflateInit2` and `deflateEnd`, so that a writer dropped in the middle of an
    // entry still frees zlib's memory exactly once.
    bool live = false;
    ~Deflater() {
        if (live) deflateEnd(&z);
    }
};

ZipWriter::ZipWriter(std::ostream& out) : out_(out), deflater_(std::make_unique<Deflater>()) {}

// Defined here because `Deflater` is incomplete in the header. It does not call `finish`, so an
// archive dropped before that has no central directory.
ZipWriter::~ZipWriter() = default;

std::uint64_t ZipWriter::position() {
    const auto pos = out_.tellp();
    if (pos < 0) throw ZipError("cannot tell the position in the archive: " + ioCause());
    return static_cast<std::uint64_t>(pos);
}

void ZipWriter::put(const std::string& bytes) {
    errno = 0;
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out_) throw ZipError(ioCause());
}

void ZipWriter::startEntry(const std::string& name) {
    if (finished_) throw ZipError("the archive is already finished");
    // This comes before the name checks, so a rejected name still ends the previous entry.
    if (open_) endEntry();
    if (name.size() > 0xFFFF) throw ZipError("file name too long for a ZIP entry: " + name);
    if (names_.count(name)) throw ZipError("duplicate file name in the archive: " + name);
    if (entries_.size() >= 0xFFFF) throw ZipError("too many entries for an archive without ZIP64");
    Entry e;
    e.name = name;
    e.headerOffset = position();
    if (e.headerOffset > kMax32) throw ZipError("archive too large without ZIP64");
    // Pure ASCII names read the same in either encoding, so the flag is set only when a byte of
    // 0x80 or above occurs.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        e.flags |= kUtf8Name;

    // Sizes and CRC are zero here and patched when the entry ends.
    std::string h;
    le32(h, 0x04034b50);
    le16(h, kVersionNeeded);
    le16(h, e.flags);
    le16(h, Z_DEFLATED);
    le16(h, kDosTime);
    le16(h, kDosDate);
    le32(h, 0);
    le32(h, 0);
    le32(h, 0);
    le16(h, static_cast<std::uint16_t>(name.size()));
    le16(h, 0);
    h += name;

    Deflater& d = *deflater_;
    d.z = z_stream{};
    // Negative window bits select raw deflate, the form ZIP holds. With a positive value zlib
    // would add its own header and checksum, and readers would fail on the data.
    if (deflateInit2(&d.z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ZipError("cannot start the compressor");
    d.live = true;
    try {
        put(h);
    } catch (...) {
        deflateEnd(&d.z);
        d.live = false;
        throw;
    }
    // Registered only after the header is written, so a failed start leaves no entry for the
    // central directory to list and the name stays free.
    names_.insert(name);
    entries_.push_back(std::move(e));
    open_ = true;
}

void ZipWriter::pump(int flush) {
    Deflater& d = *deflater_;
    Entry& e = entries_.back();
    char buffer[kChunk];
    int rc = Z_OK;
    do {
        d.z.next_out = reinterpret_cast<Bytef*>(buffer);
        d.z.avail_out = sizeof buffer;
        rc = deflate(&d.z, flush);
        // `Z_BUF_ERROR` is let through: it merely says that nothing was left to do, as happens
        // when the previous round filled the buffer exactly.
        if (rc == Z_STREAM_ERROR) throw ZipError("compression failed");
        const std::size_t produced = sizeof buffer - d.z.avail_out;
        if (e.compressed + produced > kMax32 || e.headerOffset + e.compressed + produced > kMax32)
            throw ZipError("entry too large without ZIP64");
        put(std::string(buffer, produced));
        e.compressed += produced;
    } while (d.z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void ZipWriter::write(const char* data, std::size_t n) {
    if (!open_) throw ZipError("no entry is open");
    Entry& e = entries_.back();
    // Checked before any byte is taken, so a refused call leaves the entry as it was.
    if (e.size + n > kMax32) throw ZipError("file too large for an archive without ZIP64 (over 4294967295 bytes)");
    Deflater& d = *deflater_;
    while (n > 0) {
        // zlib counts input in a `uInt`, which can be narrower than `size_t`; 3 GiB goes through
        // as three parts of 1 GiB.
        const std::size_t part = std::min<std::size_t>(n, 1u << 30);
        e.crc = crc32(e.crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(part));
        d.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        d.z.avail_in = static_cast<uInt>(part);
        pump(Z_NO_FLUSH);
        e.size += part;
        data += part;
        n -= part;
    }
}

void ZipWriter::endEntry() {
    // Cleared first because the compressor is torn down even on failure; a later `startEntry` or
    // `finish` must not try to end this entry again.
    open_ = false;
    Deflater& d = *deflater_;
    Entry& e = entries_.back();
    d.z.next_in = nullptr;
    d.z.avail_in = 0;
    try {
        pump(Z_FINISH);
    } catch (...) {
        deflateEnd(&d.z);
        d.live = false;
        throw;
    }
    deflateEnd(&d.z);
    d.live = false;

    std::string fields;
    le32(fields, e.crc);
    le32(fields, static_cast<std::uint32_t>(e.compressed));
    le32(fields, static_cast<std::uint32_t>(e.size));
    const std::uint64_t end = position();
    // Signature (4) and five 16-bit fields (10) precede the CRC, so a header at 1000 is patched at
    // 1014, over 12 bytes. The stream then returns to `end`, or the next output would overwrite
    // this entry.
    out_.seekp(static_cast<std::streamoff>(e.headerOffset + 14));
    put(fields);
    out_.seekp(static_cast<std::streamoff>(end));
    if (!out_) throw ZipError(ioCause());
}

void ZipWriter::finish() {
    if (finished_) return;
    // Set before the work, so a call after a failed `finish` returns quietly; the first exception
    // is the one report of the failure.
    finished_ = true;
    if (open_) endEntry();
    const std::uint64_t start = position();
    std::string cd;
    for (const Entry& e : entries_) {
        le32(cd, 0x02014b50);
        le16(cd, kVersionMadeBy);
        le16(cd, kVersionNeeded);
        le16(cd, e.flags);
        le16(cd, Z_DEFLATED);
        le16(cd, kDosTime);
        le16(cd, kDosDate);
        le32(cd, e.crc);
        le32(cd, static_cast<std::uint32_t>(e.compressed));
        le32(cd, static_cast<std::uint32_t>(e.size));
        le16(cd, static_cast<std::uint16_t>(e.name.size()));
        le16(cd, 0);  // extra field
        le16(cd, 0);  // comment
        le16(cd, 0);  // disk number
        le16(cd, 0);  // internal attributes
        // The upper 16 bits hold the Unix mode: octal 0100644 is 0x81A4, giving 0x81A40000.
        le32(cd, kUnixMode << 16);
        le32(cd, static_cast<std::uint32_t>(e.headerOffset));
        cd += e.name;
    }
    if (start > kMax32 || start + cd.size() > kMax32) throw ZipError("archive too large without ZIP64");
    std::string eocd;
    le32(eocd, 0x06054b50);
    le16(eocd, 0);
    le16(eocd, 0);
    // Written twice: entries on this disk and entries in total, which are equal in a single-part
    // archive.
    le16(eocd, static_cast<std::uint16_t>(entries_.size()));
    le16(eocd, static_cast<std::uint16_t>(entries_.size()));
    le32(eocd, static_cast<std::uint32_t>(cd.size()));
    le32(eocd, static_cast<std::uint32_t>(start));
    le16(eocd, 0);
    put(cd + eocd);
    errno = 0;
    // Buffered bytes may fail only now, so the stream is checked once more before the archive
    // counts as written.
    out_.flush();
    if (!out_) throw ZipError(ioCause());
}

}  // namespace qlm
