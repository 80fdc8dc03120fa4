#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vlx {

// The PCM samples of a WAV file: 8-bit unsigned or 16-bit little-endian
// signed, interleaved. `samples` points into the bytes given to ParseWav.
struct WavPcm {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    std::span<const uint8_t> samples;

    uint32_t FrameBytes() const { return uint32_t{channels} * (bitsPerSample / 8u); }
};

// Reads the format and data chunks of a RIFF WAVE file. None when the file is
// not uncompressed PCM with 1 or 2 channels of 8 or 16 bits, or when a chunk
// runs past the end. Chunk sizes are checked against the bytes at hand, so a
// hostile header reads nothing outside them.
std::optional<WavPcm> ParseWav(std::span<const uint8_t> file);

// Plays short sounds without making the caller wait.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts playing a WAV file and returns at once. A file that cannot be
    // played, or no audio device, is silence: nothing is reported.
    virtual void PlayAsync(std::vector<uint8_t> wavFile) = 0;
};

}  // namespace vlx
