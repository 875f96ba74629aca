#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qlm {

class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A ZIP archive written entry by entry into a seekable stream: each entry is compressed as its bytes arrive
// and only its header is patched afterwards, so the caller holds one file at a time, and an archive closed
// after a failure is a valid ZIP of what was written until then. Every entry gets the same options:
// deflate (method 8) at level 6, modified 1980-01-01 00:00:00 (DOS date 0x0021, time 0), Unix mode 0100644,
// no ZIP64, no encryption, no alignment padding. Failures throw ZipError with the cause.
class ZipWriter {
public:
    static constexpr std::uint16_t kDosDate = 0x0021;
    static constexpr std::uint16_t kDosTime = 0x0000;
    static constexpr std::uint32_t kUnixMode = 0100644;
    static constexpr int kDeflateLevel = 6;

    explicit ZipWriter(std::ostream& out);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Ends the open entry, if any, and starts one under `name` (unique within the archive).
    void startEntry(const std::string& name);
    // Appends bytes to the open entry.
    void write(const char* data, std::size_t n);
    // Ends the open entry and writes the central directory. Nothing can be added afterwards.
    void finish();

private:
    struct Entry {
        std::string name;
        std::uint16_t flags = 0;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0;
        std::uint64_t size = 0;
        std::uint64_t headerOffset = 0;
    };
    struct Deflater;

    void endEntry();
    void put(const std::string& bytes);
    void pump(int flush);
    std::uint64_t position();

    std::ostream& out_;
    std::vector<Entry> entries_;
    std::set<std::string> names_;
    std::unique_ptr<Deflater> deflater_;
    bool open_ = false;
    bool finished_ = false;
};

}  // namespace qlm
