/*
 * Put and Write append to a fixed array, Drain hands its used bytes to fwrite, and Flush drains
 * and then flushes stdio. `ok_` turns false at the first failed write and stays false.
 * StreamBuffer gives the FILE a larger stdio buffer.
 */
#include "imagefiles/OutputBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vlx {

OutputBuffer::OutputBuffer(std::FILE* file, size_t capacity)
    : file_(file), capacity_(std::clamp<size_t>(capacity, 1, kSize)) {}

void OutputBuffer::Drain() {
    if (used_ == 0) return;
    // After a failure bytes are dropped, but `used_` still resets so Put never overruns.
    if (ok_ && std::fwrite(buffer_.data(), 1, used_, file_) != used_) ok_ = false;
    used_ = 0;
}

void OutputBuffer::Write(std::span<const uint8_t> bytes) {
    if (bytes.size() >= capacity_) {
        Drain();
        if (ok_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) ok_ = false;
        return;
    }
    while (!bytes.empty()) {
        const size_t n = std::min(bytes.size(), capacity_ - used_);
        std::memcpy(buffer_.data() + used_, bytes.data(), n);
        used_ += n;
        bytes = bytes.subspan(n);
        if (used_ == capacity_) Drain();
    }
}

bool OutputBuffer::Flush() {
    Drain();
    // fflush pushes out stdio's own buffer, whose write errors fwrite may not have reported.
    if (ok_ && std::fflush(file_) != 0) ok_ = false;
    return ok_;
}

StreamBuffer::StreamBuffer(std::FILE* file) : bytes_(new (std::nothrow) char[kSize]) {
    // Without the memory, or when refused, the stream keeps its own buffer.
    if (bytes_ && file && std::setvbuf(file, bytes_.get(), _IOFBF, kSize) != 0) bytes_.reset();
}

}  // namespace vlx
