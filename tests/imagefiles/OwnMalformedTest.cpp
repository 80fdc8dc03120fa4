// Broken and hostile files: every own reader refuses them cleanly, never
// reads or writes out of bounds and leaves the picture it was given alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestPictures.h"
#include "imagefiles/Codecs.h"

namespace vlx {
namespace {

using testing::Bytes;

using Reader = bool (*)(std::span<const uint8_t>, CImage&);
// Every input in these tests is offered to all four readers in turn.
constexpr Reader kOwnReaders[] = {ReadBmp, ReadPcx, ReadGif, ReadTarga};

// VELLUMIX_TEST_DATA, when set, replaces the "tests/data" path, which is relative to the working
// directory.
std::filesystem::path MalformedFolder() {
    const char* data = std::getenv("VELLUMIX_TEST_DATA");
    return std::filesystem::path(data ? data : "tests/data") / "malformed";
}

TEST(OwnMalformed, FolderOfBrokenFilesIsRefused) {
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MalformedFolder())) {
        // Files ending in .py or .md are neither read nor counted.
        if (entry.path().extension() == ".py" || entry.path().extension() == ".md") continue;
        const Bytes data = testing::ReadFileBytes(entry.path().string());
        for (Reader read : kOwnReaders) {
            // The picture is filled and tagged before the call, so any change a refusing reader
            // makes to its size or source format shows up.
            CImage image = testing::Pattern(3, 2, 8);
            image.SetSourceFormat(FormatPng);
            EXPECT_FALSE(read(data, image)) << entry.path().filename();
            EXPECT_EQ(image.GetWidth(), 3);
            EXPECT_EQ(image.GetSourceFormat(), FormatPng);
        }
        ++seen;
    }
    // At least 30 files must have been checked, so an empty or wrong folder fails rather than
    // passing.
    EXPECT_GE(seen, 30u);
}

// Whatever a reader makes of damaged data, a picture it accepts is whole.
void ReadAll(const Bytes& data) {
    // Refusing is always allowed; a reader that does accept must leave a DIB that passes
    // ValidateDib for its stated size.
    for (Reader read : kOwnReaders) {
        CImage image;
        if (read(data, image)) {
            ASSERT_TRUE(ValidateDib(image.GetDib(), image.GetDibSize()));
        }
    }
}

// Twelve valid encodings spread over the writers and depths. p8 carries transparent index 3, so
// the files made from it hold whatever the writers record for transparency.
std::vector<Bytes> ValidFiles() {
    std::vector<Bytes> files;
    auto add = [&files](const std::function<bool(OutputBuffer&)>& write) { files.push_back(testing::WriteToBytes(write)); };
    CImage p8 = testing::Pattern(19, 7, 8), p4 = testing::Pattern(19, 7, 4), p24 = testing::Pattern(9, 5, 24);
    CImage p1 = testing::Pattern(19, 7, 1);
    p8.SetTransparentColour(3, true);
    add([&](OutputBuffer& o) { return WriteBmp(p4, o); });
    add([&](OutputBuffer& o) { return WriteOs2Bmp(p8, o); });
    add([&](OutputBuffer& o) { return WriteRle(p8, o); });
    add([&](OutputBuffer& o) { return WriteRle(p4, o); });
    add([&](OutputBuffer& o) { return WritePcx(p4, o); });
    add([&](OutputBuffer& o) { return WritePcx(p8, o); });
    add([&](OutputBuffer& o) { return WritePcx(p24, o); });
    add([&](OutputBuffer& o) { return WriteGif(p8, o); });
    add([&](OutputBuffer& o) { return WriteGif(p1, o); });
    add([&](OutputBuffer& o) { return WriteTarga(p8, 1, o); });
    add([&](OutputBuffer& o) { return WriteTarga(p24, 1, o); });
    add([&](OutputBuffer& o) { return WriteTarga(p24, 0, o); });
    return files;
}

TEST(OwnMalformed, EveryTruncationIsHandled) {
    // Every prefix is tried, from empty up to one byte short of the whole file.
    for (const Bytes& file : ValidFiles())
        for (size_t n = 0; n < file.size(); ++n) ReadAll(Bytes(file.begin(), file.begin() + n));
}

TEST(OwnMalformed, ByteFlipsAreHandled) {
    // A fixed seed makes every run damage the same bytes. next() returns the upper bits of this
    // linear congruential generator, leaving out its low bits, which repeat with short periods.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (const Bytes& file : ValidFiles()) {
        // Every header byte through every value class, then random spots.
        for (size_t at = 0; at < std::min<size_t>(file.size(), 64); ++at)
            for (uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
                Bytes damaged = file;
                damaged[at] = value;
                ReadAll(damaged);
            }
        // After the fixed header values come 300 rounds, each flipping three single bits; every
        // flip uses two next() calls, one for the position and one for the bit.
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = file;
            for (int k = 0; k < 3; ++k) damaged[next() % damaged.size()] ^= static_cast<uint8_t>(1u << (next() % 8));
            ReadAll(damaged);
        }
    }
}

}  // namespace
}  // namespace vlx
