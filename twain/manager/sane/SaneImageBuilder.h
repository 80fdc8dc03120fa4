#pragma once
// Builds the packed bitmap of one scan out of the frames a SANE device sends:
// a single RGB or grey frame, or three one-colour frames (three-pass
// scanners), at 1, 8 or 16 bits a sample. Colour becomes 24-bit BGR, grey
// 8-bit with a grey colour table, 1-bit grey a black-and-white bitmap;
// 16-bit samples keep their high byte. Rows go to their bottom-up place as
// they arrive; a device that does not know its height (a hand scanner,
// lines = -1) has its rows stored top-down, in a block that grows, and
// turned at the end.
//
// Everything the device announces is checked before it is trusted: a
// frame's parameters must describe a picture that can be held, data beyond
// the announced lines, or beyond the growth bound for unknown heights, fail
// the scan. Nothing is ever written outside the block.
#include <sane/sane.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryBlock.h"

namespace vlx {

class SaneImageBuilder {
public:
    // The largest bitmap a scan may grow to (header included).
    static constexpr size_t kDefaultMaxBytes = size_t{1} << 30;

    // `pixelFlavor`: 0 keeps zero black in grey and black-and-white
    // bitmaps, 1 makes zero white. `xDpi`, `yDpi` go into the header.
    SaneImageBuilder(int pixelFlavor, double xDpi, double yDpi,
                     size_t maxBytes = kDefaultMaxBytes);
    ~SaneImageBuilder();
    SaneImageBuilder(const SaneImageBuilder&) = delete;
    SaneImageBuilder& operator=(const SaneImageBuilder&) = delete;

    // Starts a frame with the parameters sane_get_parameters gave after
    // sane_start. False (and `error`) when they describe no picture, do not
    // match the frames before, or repeat a colour already received.
    bool BeginFrame(const SANE_Parameters& parameters);
    // Data read for the current frame.
    bool Add(const uint8_t* data, size_t size);
    // The device reported the end of the frame.
    bool EndFrame();
    // Whether the frames so far make a whole picture (every colour of a
    // three-pass scan received).
    bool Complete() const;
    // The bottom-up packed bitmap (C allocator); empty, with `error`, when
    // the frames do not make a picture.
    MemoryBlock Finish();

    const std::string& Error() const { return error_; }
    // The failure was a refused allocation rather than bad data.
    bool OutOfMemory() const { return outOfMemory_; }

private:
    bool Fail(const char* message);
    bool CheckFirstFrame(const SANE_Parameters& p);
    bool Reserve(int64_t rows);
    bool StoreRow(const uint8_t* in);
    uint8_t* RowAt(int64_t row);
    void ConvertRow(const uint8_t* in, uint8_t* out) const;

    struct FreeBlock {
        void operator()(uint8_t* p) const;
    };

    int flavor_;
    double xDpi_, yDpi_;
    size_t maxBytes_;

    // The picture, fixed by the first frame.
    int frames_ = 0;
    bool channelFrames_ = false;  // three-pass: one frame a colour
    int depth_ = 0;
    int32_t width_ = 0;
    int outBits_ = 0;
    uint32_t entries_ = 0;
    size_t headerBytes_ = 0;
    size_t stride_ = 0;
    int64_t announcedRows_ = -1;  // -1: unknown (hand scanner)
    int64_t height_ = -1;         // rows of the picture once the first frame ended
    unsigned channelsSeen_ = 0;   // bits 0 red, 1 green, 2 blue

    // The current frame.
    SANE_Frame format_ = SANE_FRAME_GRAY;
    size_t inLineBytes_ = 0;   // bytes a line holds on the wire
    int64_t frameRows_ = 0;
    std::vector<uint8_t> partial_;
    size_t partialFill_ = 0;
    bool inFrame_ = false;

    std::unique_ptr<uint8_t, FreeBlock> block_;
    int64_t capacityRows_ = 0;

    std::string error_;
    bool outOfMemory_ = false;
};

}  // namespace vlx
