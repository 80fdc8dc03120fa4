#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace vlx {

// A byte stream that a picture stores itself into or loads itself from:
// either an open file, read and written through a 4096-byte buffer, or a
// byte vector in memory. Numbers are little-endian.
//
// Errors are sticky: after the first failed read or write every further call
// fails, so a caller may check once at the end. Nothing here throws.
class Archive {
public:
    enum Mode { Storing, Loading };
    static constexpr size_t kBufferSize = 4096;

    // Over an open file (not owned, not closed here). When loading from a
    // regular file the bytes left are known from its size.
    Archive(std::FILE* file, Mode mode);
    // Over memory: storing appends to `memory`, loading reads it from the
    // start. The vector must outlive the archive.
    Archive(std::vector<uint8_t>& memory, Mode mode);
    // Flushes what is still buffered; use Flush() to learn whether it worked.
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return mode_ == Storing; }
    bool IsLoading() const { return mode_ == Loading; }
    bool Failed() const { return failed_; }

    bool Write(const void* data, size_t size);
    bool WriteU8(uint8_t v) { return Write(&v, 1); }
    bool WriteU16(uint16_t v);
    bool WriteU32(uint32_t v);

    // Reads exactly `size` bytes; a short stream fails.
    bool Read(void* data, size_t size);
    bool ReadU8(uint8_t& v) { return Read(&v, 1); }
    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    bool Skip(size_t size);

    // Bytes still to be read, when the stream's length is known.
    std::optional<uint64_t> Remaining() const;

    // Storing: hands the buffered bytes to the file and flushes it. False
    // when anything written so far could not be written.
    bool Flush();

private:
    bool FillBuffer();
    bool Fail() {
        failed_ = true;
        return false;
    }

    Mode mode_;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t>* memory_ = nullptr;
    std::vector<uint8_t> buffer_;  // file: pending writes, or bytes read ahead
    size_t bufferPos_ = 0;         // loading: next unread byte in buffer_
    size_t memoryPos_ = 0;         // loading from memory
    std::optional<uint64_t> fileBytesLeft_;  // loading from a file: not yet buffered
    bool failed_ = false;
};

}  // namespace vlx
