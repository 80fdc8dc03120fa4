#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace vlx {

// The writers' output: bytes are appended to a fixed buffer that goes to the
// file each time it is full, so that per-byte encoders never call the file
// system per byte. Any write error is remembered; Ok() tells at the end.
class OutputBuffer {
public:
    static constexpr size_t kSize = 10240;

    explicit OutputBuffer(std::FILE* file, size_t capacity = kSize);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void Put(uint8_t byte) {
        buffer_[used_++] = byte;
        if (used_ == capacity_) Drain();
    }
    void Put16(uint16_t value) {
        Put(static_cast<uint8_t>(value));
        Put(static_cast<uint8_t>(value >> 8));
    }
    void Put32(uint32_t value) {
        Put16(static_cast<uint16_t>(value));
        Put16(static_cast<uint16_t>(value >> 16));
    }
    void Write(std::span<const uint8_t> bytes);

    // Writes what is buffered; false once any write has failed.
    bool Flush();
    bool Ok() const { return ok_; }

    // Direct access for encoders that fill the buffer themselves (the JPEG
    // destination): the free space, and a commit of `count` bytes of it.
    uint8_t* Data() { return buffer_.data(); }
    size_t Capacity() const { return capacity_; }
    size_t Used() const { return used_; }
    void SetUsed(size_t used) { used_ = used; }
    void Drain();
    std::FILE* File() const { return file_; }

private:
    std::FILE* file_;
    size_t capacity_;
    size_t used_ = 0;
    bool ok_ = true;
    std::array<uint8_t, kSize> buffer_{};
};

}  // namespace vlx
