#include "imagefiles/GifLzw.h"

#include "imagefiles/OutputBuffer.h"

namespace vlx {

void GifSubBlockWriter::Emit() {
    if (used_ == 0) return;
    out_.Put(static_cast<uint8_t>(used_));
    out_.Write({block_.data(), used_});
    used_ = 0;
}

namespace {
constexpr int kMaxCodes = 4096;
constexpr int LargestCode(int width) { return width == 12 ? kMaxCodes : (1 << width) - 1; }
}  // namespace

LzwEncoder::LzwEncoder(int minCodeSize, GifSubBlockWriter& sink)
    : packer_(sink),
      sink_(sink),
      minCodeSize_(minCodeSize),
      clear_(1 << minCodeSize),
      nextCode_(clear_ + 2),
      width_(minCodeSize + 1),
      maxCode_(LargestCode(minCodeSize + 1)) {}

void LzwEncoder::Emit(int code) {
    packer_.Put(static_cast<uint32_t>(code), width_);
    if (nextCode_ > maxCode_) {
        ++width_;
        maxCode_ = LargestCode(width_);
    }
}

void LzwEncoder::Add(const uint8_t* pixels, size_t count) {
    size_t i = 0;
    if (prefix_ < 0 && count > 0) prefix_ = pixels[i++];
    int prefix = prefix_;
    for (; i < count; ++i) {
        const int pixel = pixels[i];
        int slot = 0;
        const int code = table_.Find(prefix, pixel, slot);
        if (code >= 0) {
            prefix = code;
            continue;
        }
        Emit(prefix);
        if (nextCode_ > kMaxCodes - 1) {
            packer_.Put(static_cast<uint32_t>(clear_), width_);
            table_.Clear();
            nextCode_ = clear_ + 2;
            width_ = minCodeSize_ + 1;
            maxCode_ = LargestCode(width_);
        } else {
            table_.Insert(slot, prefix, pixel, nextCode_++);
        }
        prefix = pixel;
    }
    prefix_ = prefix;
}

void LzwEncoder::Finish() {
    if (prefix_ >= 0) Emit(prefix_);
    packer_.Put(static_cast<uint32_t>(clear_ + 1), width_);
    packer_.Flush();
    sink_.Finish();
}

namespace {

// Reads the bytes of consecutive sub-blocks up to their terminator.
class SubBlockReader {
public:
    SubBlockReader(std::span<const uint8_t> data, size_t& pos) : data_(data), pos_(pos) {}
    // Next data byte, or -1 at the terminator or the end of the data.
    int Next() {
        while (left_ == 0) {
            if (done_ || pos_ >= data_.size()) return -1;
            left_ = data_[pos_++];
            if (left_ == 0) {
                done_ = true;
                return -1;
            }
        }
        if (pos_ >= data_.size()) {
            left_ = 0;
            done_ = true;
            return -1;
        }
        --left_;
        return data_[pos_++];
    }
    // Steps over whatever is left, up to and including the terminator.
    void SkipRest() {
        while (Next() >= 0) {}
    }

private:
    std::span<const uint8_t> data_;
    size_t& pos_;
    size_t left_ = 0;
    bool done_ = false;
};

}  // namespace

size_t LzwDecode(std::span<const uint8_t> data, size_t& pos, int minCodeSize, std::span<uint8_t> out) {
    if (minCodeSize < 1 || minCodeSize > 11) return 0;
    SubBlockReader in(data, pos);
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::array<uint16_t, kMaxCodes> prefix{};
    std::array<uint8_t, kMaxCodes> suffix{};
    std::array<uint8_t, kMaxCodes + 1> stack{};
    for (int i = 0; i < clear && i < kMaxCodes; ++i) suffix[i] = static_cast<uint8_t>(i);

    int width = minCodeSize + 1;
    int next = clear + 2;
    int old = -1;
    uint8_t first = 0;
    uint32_t acc = 0;
    int bits = 0;
    size_t produced = 0;
    while (produced < out.size()) {
        while (bits < width) {
            const int byte = in.Next();
            if (byte < 0) return produced;
            acc |= static_cast<uint32_t>(byte) << bits;
            bits += 8;
        }
        int code = static_cast<int>(acc & ((1u << width) - 1));
        acc >>= width;
        bits -= width;
        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            old = -1;
            continue;
        }
        if (code == end) break;
        if (old < 0) {
            if (code >= clear) break;
            first = static_cast<uint8_t>(code);
            out[produced++] = first;
            old = code;
            continue;
        }
        const int incoming = code;
        size_t depth = 0;
        if (code > next || (code == next && next >= kMaxCodes)) break;
        if (code == next) {
            stack[depth++] = first;
            code = old;
        }
        while (code >= clear) {
            if (depth >= stack.size() - 1) return produced;
            stack[depth++] = suffix[code];
            code = prefix[code];
        }
        first = static_cast<uint8_t>(code);
        stack[depth++] = first;
        if (next < kMaxCodes) {
            prefix[next] = static_cast<uint16_t>(old);
            suffix[next] = first;
            ++next;
            if (next == (1 << width) && width < 12) ++width;
        }
        old = incoming;
        while (depth > 0 && produced < out.size()) out[produced++] = stack[--depth];
    }
    in.SkipRest();
    return produced;
}

}  // namespace vlx
