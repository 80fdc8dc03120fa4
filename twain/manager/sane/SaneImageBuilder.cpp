/*
 * Turns the frames of one SANE scan into a packed bitmap held in one C-allocated block. BeginFrame
 * checks each frame's parameters, and the first frame fixes the output format, row size and header
 * size and reserves the rows. Add cuts the byte stream into device lines, and StoreRow converts
 * each line into its place in the block, growing the block when the height is unknown. EndFrame
 * settles the height, and Finish puts the rows bottom-up, writes the header and colour table and
 * hands the block over. Fail records the first error and frees the block, after which every entry
 * point returns false at once.
 */
#include "twain/manager/sane/SaneImageBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "platform/LargePages.h"

#include "platform/PackedBitmap.h"

namespace vlx {

namespace {

// No scanner line is wider than this; a device announcing more is broken.
constexpr int64_t kMaxWidth = 1 << 20;
// A line of more bytes than this is refused in BeginFrame, which also keeps the size of partial_
// bounded.
constexpr int64_t kMaxLineBytes = int64_t{1} << 27;
// The first block for a picture of unknown height holds this many rows; StoreRow then doubles it.
constexpr int64_t kFirstGrowthRows = 256;

// The high byte of 16-bit sample `index`, read in the machine's byte order as the device delivers
// it; the low byte is dropped.
uint8_t High(const uint8_t* samples, size_t index) {
    uint16_t v;
    std::memcpy(&v, samples + 2 * index, 2);  // the device's native byte order
    return static_cast<uint8_t>(v >> 8);
}

// Bit `index` of a packed line, most significant bit first: index 10 reads bit 5 of byte 1.
bool Bit(const uint8_t* bits, size_t index) { return (bits[index >> 3] >> (7 - (index & 7))) & 1; }

#if defined(__x86_64__)
// On x86-64 the compiler builds an AVX2 copy and a plain copy of the marked function and picks one
// when the program loads.
#define VLX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VLX_VECTOR_CLONES
#endif

// RGB to BGR, the bulk of every colour scan: kept apart, with its buffers
// declared distinct, so that the compiler vectorises it.
VLX_VECTOR_CLONES void SwapRedBlue(const uint8_t* __restrict in, uint8_t* __restrict out, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        out[3 * i] = in[3 * i + 2];
        out[3 * i + 1] = in[3 * i + 1];
        out[3 * i + 2] = in[3 * i];
    }
}

// Channel number of a one-colour frame, matching the bits of channelsSeen_; -1 for grey and RGB
// frames.
int ChannelOf(SANE_Frame format) {
    switch (format) {
        case SANE_FRAME_RED: return 0;
        case SANE_FRAME_GREEN: return 1;
        case SANE_FRAME_BLUE: return 2;
        default: return -1;
    }
}

}  // namespace

// Frees with the C allocator because Reserve gets the block from calloc or realloc.
void SaneImageBuilder::FreeBlock::operator()(uint8_t* p) const { std::free(p); }

// The bound given is lowered to what a MemoryBlock can hold.
SaneImageBuilder::SaneImageBuilder(int pixelFlavor, double xDpi, double yDpi, size_t maxBytes)
    : flavor_(pixelFlavor), xDpi_(xDpi), yDpi_(yDpi),
      maxBytes_(std::min(maxBytes, MemoryBlock::kMaxSize)) {}

SaneImageBuilder::~SaneImageBuilder() = default;

// Only the first message is kept. Dropping the block and its capacity leaves nothing to write
// into, and the set error_ makes every later call return before touching the block.
bool SaneImageBuilder::Fail(const char* message) {
    if (error_.empty()) error_ = message;
    inFrame_ = false;
    block_.reset();
    capacityRows_ = 0;
    return false;
}

bool SaneImageBuilder::CheckFirstFrame(const SANE_Parameters& p) {
    // A first frame of one colour makes the scan three-pass; every later frame must then be a
    // colour not yet seen.
    channelFrames_ = ChannelOf(p.format) >= 0;
    if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB && !channelFrames_)
        return Fail("the device sends a frame format that is not a picture");
    depth_ = p.depth;
    width_ = p.pixels_per_line;
    const bool colour = p.format != SANE_FRAME_GRAY;
    // Any colour input, RGB or one channel, becomes 24-bit; grey stays 1-bit only at depth 1, and
    // 8- or 16-bit grey becomes 8-bit.
    outBits_ = colour ? 24 : depth_ == 1 ? 1 : 8;
    // Colour table entries: none for 24-bit, black and white for 1-bit, 256 greys for 8-bit.
    entries_ = outBits_ == 24 ? 0 : outBits_ == 1 ? 2 : 256;
    headerBytes_ = kInfoHeaderSize + entries_ * sizeof(RgbQuad);
    const auto stride = DibStride(width_, outBits_);
    if (!stride) return Fail("the picture is too wide");
    stride_ = *stride;
    // Even a single row must fit under maxBytes_, which also keeps maxBytes_ - headerBytes_ from
    // wrapping in Reserve and StoreRow.
    if (headerBytes_ + stride_ > maxBytes_) return Fail("the picture would be larger than a scan may grow");
    announcedRows_ = p.lines;
    // With a known height the whole block is reserved at once; with -1 it is grown row by row in
    // StoreRow.
    if (announcedRows_ > 0 && !Reserve(announcedRows_)) return false;
    return true;
}

bool SaneImageBuilder::BeginFrame(const SANE_Parameters& p) {
    if (!error_.empty()) return false;
    if (inFrame_) return Fail("a frame began before the previous one ended");
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return Fail("the device sends an unknown depth");
    if (p.pixels_per_line <= 0 || p.pixels_per_line > kMaxWidth)
        return Fail("the device announces no usable line width");
    // Lines -1 means the height is unknown; 0 or anything below -1 is refused.
    if (p.lines == 0 || p.lines < -1) return Fail("the device announces no usable height");
    const int samples = p.format == SANE_FRAME_RGB ? 3 : 1;
    // Bytes the pixels of one line need, rounded up: 1001 pixels of 1-bit grey need (1001 + 7) / 8
    // = 126 bytes, RGB at 16 bits 1001 * 3 * 2 = 6006. The device may pad its lines beyond this
    // but not fall short of it.
    const int64_t needed = (int64_t{p.pixels_per_line} * samples * p.depth + 7) / 8;
    if (p.bytes_per_line <= 0 || p.bytes_per_line < needed || p.bytes_per_line > kMaxLineBytes)
        return Fail("the device announces a line size that does not hold its pixels");

    if (frames_ == 0) {
        if (!CheckFirstFrame(p)) return false;
    } else {
        const int channel = ChannelOf(p.format);
        // A later frame must be a colour frame of a three-pass scan; a second grey or RGB frame is
        // refused.
        if (!channelFrames_ || channel < 0) return Fail("the device sends a frame that does not belong");
        if (channelsSeen_ & (1u << channel)) return Fail("the device sends the same colour twice");
        if (p.depth != depth_ || p.pixels_per_line != width_)
            return Fail("the frames of one scan do not match");
        // Row counts must agree only when both the first frame and this one state theirs.
        if (p.lines != -1 && p.lines != announcedRows_ && announcedRows_ != -1)
            return Fail("the frames of one scan do not match");
    }
    format_ = p.format;
    inLineBytes_ = static_cast<size_t>(p.bytes_per_line);
    // partial_ holds one device line while it arrives split over several Add calls.
    partial_.resize(inLineBytes_);
    partialFill_ = 0;
    frameRows_ = 0;
    inFrame_ = true;
    ++frames_;
    return true;
}

bool SaneImageBuilder::Reserve(int64_t rows) {
    if (rows <= capacityRows_) return true;
    // Checked by division so that rows * stride_ cannot overflow: rows pass only while header plus
    // rows fit in maxBytes_.
    if (stride_ != 0 && static_cast<uint64_t>(rows) > (maxBytes_ - headerBytes_) / stride_)
        return Fail("the picture would be larger than a scan may grow");
    const size_t bytes = headerBytes_ + stride_ * static_cast<size_t>(rows);
    // Bytes already zeroed or written before this growth; only the part beyond them needs clearing
    // after realloc.
    const size_t oldBytes = capacityRows_ == 0 ? 0 : headerBytes_ + stride_ * static_cast<size_t>(capacityRows_);
    // A first block comes zeroed from the allocator without a pass over it.
    auto* grown = static_cast<uint8_t*>(block_ ? std::realloc(block_.get(), bytes) : std::calloc(1, bytes));
    if (!grown) {
        outOfMemory_ = true;
        return Fail("not enough memory for the picture");
    }
    (void)block_.release();
    block_.reset(grown);
    // realloc leaves the grown tail undefined; zeroing it keeps the padding at the end of each
    // row, which ConvertRow never writes, at zero as calloc does for a first block.
    if (oldBytes) std::memset(grown + oldBytes, 0, bytes - oldBytes);
    AdviseLargePages(grown, bytes);
    capacityRows_ = rows;
    return true;
}

bool SaneImageBuilder::StoreRow(const uint8_t* in) {
    const int64_t row = frameRows_;
    // Only the first frame can extend the picture; later frames write into rows it already made
    // and may not pass its height.
    if (frames_ == 1) {
        if (announcedRows_ > 0) {
            if (row >= announcedRows_) return Fail("the device sends more lines than it announced");
        } else if (row >= capacityRows_) {
            // Unknown height: grow by doubling, then to the bound exactly.
            const int64_t wanted = std::max(kFirstGrowthRows, capacityRows_ * 2);
            // Growth with a bound of 600 rows: capacity goes 256, 512, then min(1024, 600) = 600;
            // at row 600 it asks for min(1200, 601) = 601 rows, which Reserve refuses.
            const int64_t limit = static_cast<int64_t>((maxBytes_ - headerBytes_) / stride_);
            if (!Reserve(std::min(wanted, std::max(limit, row + 1)))) return false;
        }
    } else if (row >= height_) {
        return Fail("a later frame is longer than the first");
    }
    ConvertRow(in, RowAt(row));
    ++frameRows_;
    return true;
}

// Rows go straight to their bottom-up place when the height is known; a
// picture of unknown height is kept top-down and turned at the end.
uint8_t* SaneImageBuilder::RowAt(int64_t row) {
    // With a known height of 10, row 0 goes to place 9 and row 9 to place 0.
    const int64_t place = announcedRows_ > 0 ? announcedRows_ - 1 - row : row;
    return block_.get() + headerBytes_ + static_cast<size_t>(place) * stride_;
}

bool SaneImageBuilder::Add(const uint8_t* data, size_t size) {
    if (!error_.empty()) return false;
    if (!inFrame_) return Fail("data arrived outside a frame");
    // The first frame is limited by its announced height (no limit when it is -1), later frames by
    // the first frame's height.
    const int64_t rowLimit = frames_ == 1 ? announcedRows_ : height_;
    while (size > 0) {
        if (rowLimit > 0 && frameRows_ >= rowLimit)
            return Fail("the device sends more data than it announced");
        // Whole lines are converted straight from the caller's data; only a line split across
        // calls is gathered in partial_.
        if (partialFill_ == 0 && size >= inLineBytes_) {
            if (!StoreRow(data)) return false;
            data += inLineBytes_;
            size -= inLineBytes_;
            continue;
        }
        // With 100-byte lines and 30 bytes already held, at most 70 are taken now, the rest wait
        // for the next turn.
        const size_t take = std::min(size, inLineBytes_ - partialFill_);
        std::memcpy(partial_.data() + partialFill_, data, take);
        partialFill_ += take;
        data += take;
        size -= take;
        if (partialFill_ == inLineBytes_) {
            partialFill_ = 0;
            if (!StoreRow(partial_.data())) return false;
        }
    }
    return true;
}

bool SaneImageBuilder::EndFrame() {
    if (!error_.empty()) return false;
    if (!inFrame_) return Fail("a frame ended that never began");
    inFrame_ = false;
    // A last, incomplete line is dropped.
    if (frameRows_ == 0) return Fail("the device sent no complete line");
    // A later frame shorter than the first shrinks the picture to the rows every frame filled.
    height_ = frames_ == 1 ? frameRows_ : std::min(height_, frameRows_);
    const int channel = ChannelOf(format_);
    if (channel >= 0) channelsSeen_ |= 1u << channel;
    return true;
}

bool SaneImageBuilder::Complete() const {
    if (!error_.empty() || inFrame_ || frames_ == 0 || height_ <= 0) return false;
    // A three-pass scan needs all three colour bits, 0b111 = 7.
    return !channelFrames_ || channelsSeen_ == 7;
}

void SaneImageBuilder::ConvertRow(const uint8_t* in, uint8_t* out) const {
    const size_t w = static_cast<size_t>(width_);
    const int channel = ChannelOf(format_);
    if (channel >= 0) {
        // A colour frame fills one byte of every triplet, red at offset 2, green at 1, blue at 0;
        // the other frames fill the rest.
        uint8_t* o = out + (2 - channel);  // BGR order
        for (size_t i = 0; i < w; ++i, o += 3)
            o[0] = depth_ == 8 ? in[i] : depth_ == 16 ? High(in, i) : (Bit(in, i) ? 255 : 0);
        return;
    }
    if (format_ == SANE_FRAME_RGB) {
        if (depth_ == 8) {
            SwapRedBlue(in, out, w);
        } else {
            // RGB at 1 or 16 bits: each sample becomes a byte (high byte, or 0 or 255 for a bit)
            // and the three are stored in reverse order.
            for (size_t i = 0; i < w; ++i, out += 3)
                for (int c = 0; c < 3; ++c)
                    out[2 - c] = depth_ == 16 ? High(in, 3 * i + c) : (Bit(in, 3 * i + c) ? 255 : 0);
        }
        return;
    }
    if (depth_ == 1) {
        // The device's 1 is black; the bitmap's colour table has black at 0
        // (zero white with the other flavour).
        const size_t bytes = (w + 7) / 8;
        const uint8_t flip = flavor_ == 1 ? 0x00 : 0xFF;
        for (size_t i = 0; i < bytes; ++i) out[i] = in[i] ^ flip;
        // Clears the padding bits after the last pixel: width 10 leaves 2 pixels in byte 1, which
        // is masked with 0xFF << 6 = 0xC0.
        if (w % 8) out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
        return;
    }
    // For grey the device's 0 is black; flavour 1 has a table where 0 is white, so samples are
    // inverted and 0 becomes 255.
    const uint8_t flip = flavor_ == 1 ? 0xFF : 0x00;
    if (depth_ == 8) {
        if (flip)
            for (size_t i = 0; i < w; ++i) out[i] = in[i] ^ flip;
        else
            std::memcpy(out, in, w);
    } else {
        // 16-bit grey keeps the high byte, then gets the same inversion.
        for (size_t i = 0; i < w; ++i) out[i] = High(in, i) ^ flip;
    }
}

MemoryBlock SaneImageBuilder::Finish() {
    if (!Complete()) {
        Fail(channelFrames_ ? "the device did not send every colour" : "the device sent no picture");
        return {};
    }
    uint8_t* base = block_.get();
    uint8_t* rows = base + headerBytes_;
    const size_t height = static_cast<size_t>(height_);
    if (announcedRows_ > 0) {
        // Fewer lines came than announced: they sit at the end of the block.
        const size_t missing = static_cast<size_t>(announcedRows_) - height;
        // Announced 10, received 7: the rows sit at places 9 down to 3, so the 7 rows starting 3
        // strides in are moved to the front.
        if (missing) std::memmove(rows, rows + missing * stride_, height * stride_);
    } else {
        std::vector<uint8_t> swap(stride_);
        // Complete checked height_ > 0, so height - 1 cannot wrap here.
        for (size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::memcpy(swap.data(), rows + top * stride_, stride_);
            std::memcpy(rows + top * stride_, rows + bottom * stride_, stride_);
            std::memcpy(rows + bottom * stride_, swap.data(), stride_);
        }
    }
    BitmapInfoHeader h{};
    h.size = kInfoHeaderSize;
    h.width = width_;
    h.height = static_cast<int32_t>(height_);
    h.planes = 1;
    h.bitCount = static_cast<uint16_t>(outBits_);
    h.sizeImage = static_cast<uint32_t>(stride_ * height);
    h.xPelsPerMeter = DpiToPelsPerMeter(xDpi_);
    h.yPelsPerMeter = DpiToPelsPerMeter(yDpi_);
    h.clrUsed = entries_;
    WriteInfoHeader(base, h);
    RgbQuad* palette = DibPalette(base);
    for (uint32_t i = 0; i < entries_; ++i) {
        // The 1-bit table holds 0 and 255, the 8-bit table 0 to 255; flavour 1 turns each value v
        // into 255 - v, so index 0 is white.
        uint32_t v = entries_ == 2 ? i * 255 : i;
        if (flavor_ == 1) v = 255 - v;
        palette[i] = RgbQuad{static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v), 0};
    }
    const size_t total = headerBytes_ + stride_ * height;
    // Gives back rows reserved but never filled, such as the rest of a doubled block; if the
    // shrink fails the larger block is handed over all the same.
    if (void* shrunk = std::realloc(base, total)) {
        (void)block_.release();
        block_.reset(static_cast<uint8_t*>(shrunk));
    }
    // The block now belongs to the returned MemoryBlock; zero capacity records that the builder
    // holds none.
    capacityRows_ = 0;
    return MemoryBlock::Adopt(block_.release(), total);
}

}  // namespace vlx
