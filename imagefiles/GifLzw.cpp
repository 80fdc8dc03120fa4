/*
 * LZW-compresses GIF pixels. Add looks each (prefix, pixel) string up in the string table, sends
 * codes through the bit packer into the sub-block writer, and keeps the pending prefix between
 * calls. Finish writes what is left.
 */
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
// Width 12 returns 4096, which nextCode_ never exceeds, so codes never widen past 12 bits; width 3
// gives 7.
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
    // This check runs after the code is written, so the code is sent at the old width.
    if (nextCode_ > maxCode_) {
        ++width_;
        maxCode_ = LargestCode(width_);
    }
}

void LzwEncoder::Add(const uint8_t* pixels, size_t count) {
    size_t i = 0;
    // The first pixel ever seen only seeds the prefix.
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
        // Once the table is full, a clear code is sent instead of a new entry, and the width
        // starts over.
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

}  // namespace vlx
