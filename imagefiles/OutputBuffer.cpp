#include "imagefiles/OutputBuffer.h"

#include <algorithm>
#include <cstring>

namespace vlx {

OutputBuffer::OutputBuffer(std::FILE* file, size_t capacity)
    : file_(file), capacity_(std::clamp<size_t>(capacity, 1, kSize)) {}

void OutputBuffer::Drain() {
    if (used_ == 0) return;
    if (ok_ && std::fwrite(buffer_.data(), 1, used_, file_) != used_) ok_ = false;
    used_ = 0;
}

void OutputBuffer::Write(std::span<const uint8_t> bytes) {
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
    if (ok_ && std::fflush(file_) != 0) ok_ = false;
    return ok_;
}

}  // namespace vlx
