#include "imagefiles/OutputBuffer.h"

#include <algorithm>

namespace vlx {

OutputBuffer::OutputBuffer(std::FILE* file, size_t capacity)
    : file_(file), capacity_(std::clamp<size_t>(capacity, 1, kSize)) {}

void OutputBuffer::Drain() {
    if (used_ == 0) return;
    if (ok_ && std::fwrite(buffer_.data(), 1, used_, file_) != used_) ok_ = false;
    used_ = 0;
}

void OutputBuffer::Write(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) Put(b);
}

bool OutputBuffer::Flush() {
    Drain();
    if (ok_ && std::fflush(file_) != 0) ok_ = false;
    return ok_;
}

}  // namespace vlx
