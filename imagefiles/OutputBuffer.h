#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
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
    // Blocks of at least a buffer's size (a whole picture's rows) go to the
    // file as they are, after what is buffered: the file's bytes are the
    // same, without copying them through the buffer.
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

// A larger stdio buffer for a file that writers write to, installed before
// any output: the output buffer's drains of 10240 bytes then reach the file
// system a quarter of a megabyte at a time instead of in 4 KiB blocks. It
// must stay alive until the file is closed.
class StreamBuffer {
public:
    static constexpr size_t kSize = 256 * 1024;
    explicit StreamBuffer(std::FILE* file);
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

private:
    std::unique_ptr<char[]> bytes_;
};

}  // namespace vlx
