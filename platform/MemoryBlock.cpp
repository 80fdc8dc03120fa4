/*
 * Owns a C-allocated byte block and its size. Ownership moves without copying, and the block is
 * freed with std::free on reset or destruction.
 */
#include "platform/MemoryBlock.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace vlx {

MemoryBlock::~MemoryBlock() { Reset(); }

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
    // Without this, a self-move would free the block it is about to take.
    if (this != &other) {
        Reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MemoryBlock MemoryBlock::Allocate(size_t size) {
    MemoryBlock block;
    if (size == 0 || size > kMaxSize) return block;
    // calloc provides the zero fill that Allocate promises.
    block.data_ = static_cast<uint8_t*>(std::calloc(size, 1));
    if (block.data_) block.size_ = size;
    return block;
}

MemoryBlock MemoryBlock::CopyOf(const void* data, size_t size) {
    MemoryBlock block;
    if (!data || size == 0 || size > kMaxSize) return block;
    block.data_ = static_cast<uint8_t*>(std::malloc(size));
    if (!block.data_) return block;
    std::memcpy(block.data_, data, size);
    block.size_ = size;
    return block;
}

// Unlike Allocate and CopyOf, the size is taken as given; a null pointer gives an empty block of
// size 0.
MemoryBlock MemoryBlock::Adopt(void* data, size_t size) {
    MemoryBlock block;
    if (!data) return block;
    block.data_ = static_cast<uint8_t*>(data);
    block.size_ = size;
    return block;
}

void* MemoryBlock::Release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
}

void MemoryBlock::Reset() {
    // std::free on null does nothing, so resetting an empty block is harmless.
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace vlx
