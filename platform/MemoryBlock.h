#pragma once
#include <cstddef>
#include <cstdint>

namespace vlx {

// An owned heap block with its size: what a relocatable global memory block
// was. Blocks that cross a shared-library boundary (native scanner transfers)
// use the C allocator on both sides, so a block allocated by our source
// manager can be adopted and freed here.
//
// Allocation failure is an empty block, never an exception. Blocks above
// kMaxSize are refused: every size the picture formats carry is a signed
// 32-bit count.
class MemoryBlock {
public:
    static constexpr size_t kMaxSize = 0x7FFFFFFF;

    MemoryBlock() = default;
    ~MemoryBlock();
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;
    MemoryBlock(MemoryBlock&& other) noexcept;
    MemoryBlock& operator=(MemoryBlock&& other) noexcept;

    // Zero-filled block of `size` bytes; empty on failure or when size is 0.
    static MemoryBlock Allocate(size_t size);
    // Copy of `size` bytes; empty on failure.
    static MemoryBlock CopyOf(const void* data, size_t size);
    // Takes ownership of a block from std::malloc/calloc (or the manager's
    // allocator, which is the same).
    static MemoryBlock Adopt(void* data, size_t size);

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return data_ == nullptr; }
    explicit operator bool() const { return data_ != nullptr; }

    // Gives the block away (to be freed with std::free).
    void* Release();
    void Reset();

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace vlx
