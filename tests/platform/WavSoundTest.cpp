/*
 * Tests ParseWav against RIFF/WAVE files that Wav builds in memory, where each field can be bent
 * on its own to produce one refused case. A valid file yields its channels, rate, bits per sample
 * and sample bytes. A format the parser does not accept, a chunk order it refuses, or any file cut
 * short must give no result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WavSound.h"

namespace vlx {
namespace {

// Writes little-endian, as RIFF stores every number.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// claimedSize goes into the header as given, so a test can lie about the length. An odd body gets
// one zero pad byte, which the size does not count, as RIFF requires.
void Chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body,
           uint32_t claimedSize) {
    out.insert(out.end(), id, id + 4);
    Put32(out, claimedSize);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
}

struct Wav {
    Wav() { samples = {1, 2, 3, 4, 5, 6}; }
    uint16_t format = 1, channels = 1, bits = 16;
    uint32_t rate = 22050;
    std::vector<uint8_t> samples;
    bool oddChunkFirst = false;
    bool noFormat = false;
    int64_t dataSizeDelta = 0;

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> fmt;
        Put16(fmt, format);
        Put16(fmt, channels);
        Put32(fmt, rate);
        // Byte rate and block align follow from the other fields: 22050 Hz mono 16-bit gives 44100
        // bytes a second and 2 bytes a frame.
        Put32(fmt, rate * channels * bits / 8);
        Put16(fmt, static_cast<uint16_t>(channels * bits / 8));
        Put16(fmt, bits);
        std::vector<uint8_t> body;
        if (oddChunkFirst) Chunk(body, "LIST", {9, 9, 9}, 3);
        if (!noFormat) Chunk(body, "fmt ", fmt, static_cast<uint32_t>(fmt.size()));
        // dataSizeDelta is added to the true length so that the header can claim more data than
        // the file holds.
        Chunk(body, "data", samples, static_cast<uint32_t>(samples.size() + dataSizeDelta));
        std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
        // The RIFF size counts the four bytes of WAVE plus every chunk.
        Put32(out, static_cast<uint32_t>(body.size() + 4));
        out.insert(out.end(), {'W', 'A', 'V', 'E'});
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
};

TEST(WavSound, ReadsPcmFormatsAndSkipsOtherChunks) {
    Wav mono;
    auto pcm = ParseWav(mono.Bytes());
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->channels, 1);
    EXPECT_EQ(pcm->sampleRate, 22050u);
    EXPECT_EQ(pcm->bitsPerSample, 16);
    EXPECT_EQ(std::vector<uint8_t>(pcm->samples.begin(), pcm->samples.end()),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    Wav stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    // With 2 channels of 8 bits a frame is 2 bytes, so 5 bytes hold two whole frames and the
    // parser keeps 4 of them.
    stereo8.samples = {10, 20, 30, 40, 50};  // the odd last byte is half a frame
    // A 3-byte LIST chunk and its pad byte come before fmt, so the parser must skip unknown chunks
    // together with their padding.
    stereo8.oddChunkFirst = true;
    const std::vector<uint8_t> bytes = stereo8.Bytes();
    pcm = ParseWav(bytes);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->samples.size(), 4u);
    EXPECT_EQ(pcm->samples[0], 10);
}

TEST(WavSound, RefusesWhatItCannotPlaySafely) {
    struct Case {
        const char* what;
        Wav wav;
    };
    std::vector<Case> cases;
    cases.push_back({"compressed", Wav{}});
    cases.back().wav.format = 3;
    cases.push_back({"24-bit", Wav{}});
    cases.back().wav.bits = 24;
    cases.push_back({"no channels", Wav{}});
    cases.back().wav.channels = 0;
    cases.push_back({"six channels", Wav{}});
    cases.back().wav.channels = 6;
    cases.push_back({"data before format", Wav{}});
    cases.back().wav.noFormat = true;
    cases.push_back({"data past the end", Wav{}});
    cases.back().wav.dataSizeDelta = 1000;
    cases.push_back({"huge data size", Wav{}});
    // Claims 6 + 0xFFFFFFF0 bytes, which still fits the 32-bit field but lies far past the end of
    // the file.
    cases.back().wav.dataSizeDelta = 0xFFFFFFF0;
    for (const Case& c : cases) EXPECT_FALSE(ParseWav(c.wav.Bytes())) << c.what;

    const std::vector<uint8_t> good = Wav{}.Bytes();
    // Every proper prefix of the valid 50-byte file is refused, down to the empty one: 12 header
    // bytes, 24 for fmt and 14 for data.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<uint8_t> truncated(good.begin(), good.begin() + cut);
        EXPECT_FALSE(ParseWav(truncated)) << "cut at " << cut;
    }
    const std::string text = "RIFX....WAVE";
    // A file whose first four bytes are not RIFF is refused even though WAVE follows.
    EXPECT_FALSE(ParseWav({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

}  // namespace
}  // namespace vlx
