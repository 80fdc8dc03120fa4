/*
 * Checks the RIFF/WAVE header, walks the chunks and returns the PCM format with a view of the
 * sample bytes. It returns nothing when the file is not a usable 8- or 16-bit mono or stereo PCM
 * sound.
 */
#include "platform/WavSound.h"

#include <cstring>

namespace vlx {
namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::optional<WavPcm> ParseWav(std::span<const uint8_t> file) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    WavPcm pcm;
    bool haveFormat = false;
    size_t at = 12;
    while (file.size() - at >= 8) {
        const uint8_t* chunk = file.data() + at;
        const uint32_t size = Le32(chunk + 4);
        const size_t available = file.size() - at - 8;
        // A chunk that claims more bytes than remain rejects the whole file.
        if (size > available) return std::nullopt;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The format fields are read at fixed offsets from the chunk start: channels at 10,
            // sample rate at 12 and bits per sample at 22.
            if (size < 16 || Le16(chunk + 8) != 1) return std::nullopt;  // PCM only
            pcm.channels = Le16(chunk + 10);
            pcm.sampleRate = Le32(chunk + 12);
            pcm.bitsPerSample = Le16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format chunk must come before the data chunk.
            if (!haveFormat) return std::nullopt;
            // samples is a view into the caller's buffer, so that buffer must outlive the result.
            pcm.samples = file.subspan(at + 8, size);
            const bool usable = (pcm.channels == 1 || pcm.channels == 2) &&
                                (pcm.bitsPerSample == 8 || pcm.bitsPerSample == 16) &&
                                pcm.sampleRate >= 1000 && pcm.sampleRate <= 192000;
            if (!usable) return std::nullopt;
            // A trailing partial frame is cut off: 10 bytes with a frame size of 4 keep 8.
            pcm.samples = pcm.samples.first(pcm.samples.size() / pcm.FrameBytes() * pcm.FrameBytes());
            return pcm;
        }
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
        // Padding that runs past the end stops the walk instead of reading out of range.
        if (at > file.size()) break;
    }
    return std::nullopt;
}

}  // namespace vlx
