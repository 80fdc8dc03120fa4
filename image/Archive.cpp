/*
 * Implements the archive's two back ends. In memory, writes append to the vector and reads consume
 * it through memoryPos_. On a file, bytes pass through buffer_, which holds pending writes while
 * storing and read-ahead while loading. Every public read or write first checks failed_ and the
 * mode, and each failure goes through Fail(), so the first error sticks. Loading from a regular
 * file also tracks fileBytesLeft_, the bytes not yet buffered, which Remaining adds to the unread
 * part of the buffer. A file being stored keeps its bytes buffered until the buffer is full or
 * Flush runs, which the destructor does.
 */
#include "image/Archive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace vlx {

Archive::Archive(std::FILE* file, Mode mode) : mode_(mode), file_(file) {
    if (!file_) {
        failed_ = true;
        return;
    }
    try {
        // Reserving the whole buffer up front turns an allocation failure into the sticky failure
        // instead of an exception, and later inserts stay within that capacity.
        buffer_.reserve(kBufferSize);
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return;
    }
    if (mode_ == Loading) {
        // The length is known only for a regular file at a valid position: a 10000-byte file
        // opened at offset 100 leaves 9900, while a pipe leaves it unknown.
        struct stat st {};
        const long position = std::ftell(file_);
        if (::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode) && position >= 0 &&
            st.st_size >= position)
            fileBytesLeft_ = static_cast<uint64_t>(st.st_size - position);
    }
}

Archive::Archive(std::vector<uint8_t>& memory, Mode mode) : mode_(mode), memory_(&memory) {}

Archive::~Archive() {
    if (mode_ == Storing && file_) Flush();
}

bool Archive::Write(const void* data, size_t size) {
    if (failed_ || mode_ != Storing) return Fail();
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (memory_) {
        try {
            memory_->insert(memory_->end(), bytes, bytes + size);
        } catch (const std::exception&) {
            return Fail();
        }
        return true;
    }
    while (size > 0) {
        // For example, 5000 bytes written into an empty buffer: 4096 go to the file at once and
        // 904 stay buffered until more bytes arrive or Flush runs.
        const size_t n = std::min(size, kBufferSize - buffer_.size());
        buffer_.insert(buffer_.end(), bytes, bytes + n);
        bytes += n;
        size -= n;
        if (buffer_.size() == kBufferSize) {
            if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
                return Fail();
            buffer_.clear();
        }
    }
    return true;
}

bool Archive::WriteU16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return Write(b, 2);
}

bool Archive::WriteU32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return Write(b, 4);
}

bool Archive::FillBuffer() {
    buffer_.resize(kBufferSize);
    const size_t got = std::fread(buffer_.data(), 1, kBufferSize, file_);
    buffer_.resize(got);
    bufferPos_ = 0;
    // Clamped at 0, so a file that grew after the constructor cannot wrap the count.
    if (fileBytesLeft_) *fileBytesLeft_ -= std::min<uint64_t>(*fileBytesLeft_, got);
    return got > 0;
}

bool Archive::Read(void* data, size_t size) {
    if (failed_ || mode_ != Loading) return Fail();
    auto* out = static_cast<uint8_t*>(data);
    if (memory_) {
        // Comparing what is left against size cannot overflow, as memoryPos_ + size could.
        if (memory_->size() - memoryPos_ < size) return Fail();
        if (size > 0) std::memcpy(out, memory_->data() + memoryPos_, size);
        memoryPos_ += size;
        return true;
    }
    while (size > 0) {
        if (bufferPos_ == buffer_.size() && !FillBuffer()) return Fail();
        const size_t n = std::min(size, buffer_.size() - bufferPos_);
        // A null destination discards the bytes, which is how Skip passes over file data.
        if (out) {
            std::memcpy(out, buffer_.data() + bufferPos_, n);
            out += n;
        }
        bufferPos_ += n;
        size -= n;
    }
    return true;
}

bool Archive::ReadU16(uint16_t& v) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool Archive::ReadU32(uint32_t& v) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool Archive::Skip(size_t size) {
    if (failed_ || mode_ != Loading) return Fail();
    if (memory_) {
        if (memory_->size() - memoryPos_ < size) return Fail();
        memoryPos_ += size;
        return true;
    }
    return Read(nullptr, size);
}

std::optional<uint64_t> Archive::Remaining() const {
    if (mode_ != Loading) return std::nullopt;
    if (memory_) return memory_->size() - memoryPos_;
    if (!fileBytesLeft_) return std::nullopt;
    return *fileBytesLeft_ + (buffer_.size() - bufferPos_);
}

bool Archive::Flush() {
    if (failed_) return false;
    if (mode_ != Storing || !file_) return true;
    if (!buffer_.empty()) {
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) return Fail();
        buffer_.clear();
    }
    if (std::fflush(file_) != 0) return Fail();
    return true;
}

}  // namespace vlx
