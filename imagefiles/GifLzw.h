#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace vlx {

class OutputBuffer;

// GIF image data travels in sub-blocks, each behind its length byte; ours
// hold at most 254 bytes.
class GifSubBlockWriter {
public:
    static constexpr size_t kBlockSize = 254;
    explicit GifSubBlockWriter(OutputBuffer& out) : out_(out) {}
    void Put(uint8_t byte) {
        block_[used_++] = byte;
        if (used_ == kBlockSize) Emit();
    }
    // Writes the last, partly filled sub-block.
    void Finish() { Emit(); }

private:
    void Emit();
    OutputBuffer& out_;
    std::array<uint8_t, kBlockSize> block_{};
    size_t used_ = 0;
};

// Packs variable-width codes least significant bit first.
class LzwBitPacker {
public:
    explicit LzwBitPacker(GifSubBlockWriter& sink) : sink_(sink) {}
    void Put(uint32_t code, int width) {
        acc_ |= code << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            sink_.Put(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }
    // The remaining bits as a final byte.
    void Flush() {
        if (bits_ > 0) sink_.Put(static_cast<uint8_t>(acc_));
        acc_ = 0;
        bits_ = 0;
    }

private:
    GifSubBlockWriter& sink_;
    uint32_t acc_ = 0;
    int bits_ = 0;
};

// The encoder's string table: an open-addressed hash of (prefix, pixel)
// strings to codes, 5003 slots, double hashing.
class LzwStringTable {
public:
    static constexpr int kSlots = 5003;
    LzwStringTable() { Clear(); }
    void Clear() { keys_.fill(-1); }
    // The code of (prefix, pixel), or -1; `slot` then names the free slot
    // where the string goes.
    int Find(int prefix, int pixel, int& slot) const {
        const int32_t key = prefix << 8 | pixel;
        int s = prefix + 16 * pixel;
        if (s > kSlots - 1) s -= kSlots;
        const int step = s == 0 ? 1 : kSlots - s;
        while (keys_[s] != -1) {
            if (keys_[s] == key) return codes_[s];
            s -= step;
            if (s < 0) s += kSlots;
        }
        slot = s;
        return -1;
    }
    void Insert(int slot, int prefix, int pixel, int code) {
        keys_[slot] = prefix << 8 | pixel;
        codes_[slot] = static_cast<uint16_t>(code);
    }

private:
    std::array<int32_t, kSlots> keys_;
    std::array<uint16_t, kSlots> codes_{};
};

// Variable-width LZW as GIF uses it. Pixels are fed in picture order; no
// clear code starts the data, a full table is followed by a clear code.
class LzwEncoder {
public:
    LzwEncoder(int minCodeSize, GifSubBlockWriter& sink);
    void Add(const uint8_t* pixels, size_t count);
    // Writes the last string, the end code and the final partial byte and
    // sub-block.
    void Finish();

private:
    void Emit(int code);
    LzwBitPacker packer_;
    GifSubBlockWriter& sink_;
    LzwStringTable table_;
    int minCodeSize_;
    int clear_;
    int nextCode_;
    int width_;
    int maxCode_;
    int prefix_ = -1;
};

}  // namespace vlx
