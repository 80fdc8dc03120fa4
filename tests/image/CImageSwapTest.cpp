/*
 * Checks swapping a CImage out to a temporary file and back, its Serialize stream layout, and the
 * buffered Archive beneath both. SwapOut writes the block with its attributes to a file in the
 * TMPDIR folder and empties the picture. SwapIn reads the file back and deletes it. A copy of a
 * swapped picture gets its own file, and Reset removes the file. Failed writes, uncreatable files
 * and damaged files or streams leave the picture as it was. A stream is a 4-byte little-endian
 * count, whose high bit announces tagged records ended by a 1 byte, followed by the block.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "image/Archive.h"
#include "image/CImage.h"
#include "tests/image/PictureBuilder.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::MakePicture;
using test::MakePlain;

// Every test gets a temporary folder of its own, so that it can see which
// swap files exist.
class CImageSwap : public testing::Test {
protected:
    // The earlier TMPDIR, if any, is kept so that TearDown can restore it; SwapOut places its
    // files in TMPDIR, as the path check below shows.
    void SetUp() override {
        char pattern[] = "/tmp/vlx-swap-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("TMPDIR");
        if (old) oldTmp_ = old;
        ::setenv("TMPDIR", dir_.c_str(), 1);
    }
    // Restores or unsets TMPDIR and deletes the folder, together with any swap files a test left
    // behind.
    void TearDown() override {
        if (oldTmp_) ::setenv("TMPDIR", oldTmp_->c_str(), 1);
        else ::unsetenv("TMPDIR");
        fs::remove_all(dir_);
    }
    // Counts every entry in the folder, which holds only swap files unless a test writes its own.
    size_t FileCount() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    std::string dir_;
    std::optional<std::string> oldTmp_;
};

// Serializes the picture into a byte vector; a failed Serialize is reported as a test failure, but
// the partial stream is still returned.
std::vector<uint8_t> Store(CImage& image) {
    std::vector<uint8_t> stream;
    Archive archive(stream, Archive::Storing);
    EXPECT_TRUE(image.Serialize(archive));
    return stream;
}

// Appends v little-endian, low byte first, as the stream's count and transparent word are laid
// out.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A 3 x 2 24-bit sample whose pixels all differ.
CImage Sample24() { return MakePicture(24, {{0x0000FF, 0x00FF00, 0xFF0000}, {0x123456, 0xABCDEF, 0}}); }

TEST_F(CImageSwap, RoundTripKeepsPixelsAndAttributes) {
    for (bool transparent : {false, true}) {
        for (int bits : {8, 24}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, transparent " << transparent);
            // Large enough to cross the 4096-byte buffer several times.
            CImage image = bits == 24 ? MakePlain(97, 61, 0x345678) : MakePicture(8, {{0, 1, 2}}, {1, 2, 3});
            image.SetPixel(1, 0, bits == 24 ? 0xABCDEF : 1);
            image.SetColourType(bits == 24 ? Colour24 : Grey256);
            image.SetSourceFormat(4);
            if (transparent) image.SetTransparentColour(bits == 24 ? 0x345678 : 2, true);
            const auto pixels = Bytes(image);
            const uint32_t word = image.GetTransparentWord();

            ASSERT_TRUE(image.SwapOut());
            EXPECT_TRUE(image.IsSwapped());
            EXPECT_FALSE(image.HasImage());
            EXPECT_EQ(image.GetWidth(), 0);
            const std::string path = image.GetSwapPath();
            EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir_));
            EXPECT_TRUE(fs::path(path).filename().string().starts_with("img"));
            // The file holds the Serialize layout: a 4-byte count before the block, plus 8 more
            // bytes for a transparent colour, namely a 3-byte record header, the 4-byte word and
            // the end byte.
            EXPECT_EQ(fs::file_size(path), pixels.size() + (transparent ? 12 : 4));

            ASSERT_TRUE(image.SwapIn());
            EXPECT_FALSE(image.IsSwapped());
            EXPECT_EQ(Bytes(image), pixels);
            EXPECT_EQ(image.GetColourType(), bits == 24 ? Colour24 : Grey256);
            EXPECT_EQ(image.GetSourceFormat(), 4);
            EXPECT_EQ(image.GetTransparentWord(), word);
            // SwapIn clears the path and deletes the file it read.
            EXPECT_TRUE(image.GetSwapPath().empty());
            EXPECT_FALSE(fs::exists(path));
        }
    }
}

TEST_F(CImageSwap, SwappingTwiceOrInMemoryChangesNothing) {
    CImage image = Sample24();
    const auto pixels = Bytes(image);
    EXPECT_TRUE(image.SwapIn());  // in memory: nothing to do
    EXPECT_EQ(Bytes(image), pixels);
    ASSERT_TRUE(image.SwapOut());
    const std::string path = image.GetSwapPath();
    // A second SwapOut returns true and keeps the same file rather than writing another.
    ASSERT_TRUE(image.SwapOut());
    EXPECT_EQ(image.GetSwapPath(), path);
    EXPECT_EQ(FileCount(), 1u);

    CImage empty;
    // An empty picture has nothing to write, so SwapOut fails and creates no file.
    EXPECT_FALSE(empty.SwapOut());
    EXPECT_EQ(FileCount(), 1u);
    // Reset on a swapped picture deletes its file.
    image.Reset();
    EXPECT_EQ(FileCount(), 0u);
}

TEST_F(CImageSwap, CopyOfASwappedPictureHasItsOwnFile) {
    CImage image = Sample24();
    image.SetTransparentColour(0x00FF00, true);
    const auto pixels = Bytes(image);
    ASSERT_TRUE(image.SwapOut());
    CImage copy;
    // CopyFrom on a swapped picture writes a second file, so each picture can be reset or swapped
    // in without the other.
    ASSERT_TRUE(copy.CopyFrom(image));
    EXPECT_TRUE(copy.IsSwapped());
    EXPECT_NE(copy.GetSwapPath(), image.GetSwapPath());
    EXPECT_EQ(copy.GetTransparentWord(), image.GetTransparentWord());
    image.Reset();
    // Resetting the original removes only its own file; the copy's file is left.
    EXPECT_EQ(FileCount(), 1u);
    ASSERT_TRUE(copy.SwapIn());
    EXPECT_EQ(Bytes(copy), pixels);
    EXPECT_EQ(FileCount(), 0u);
}

TEST_F(CImageSwap, FailedWriteKeepsThePictureAndLeavesNoFile) {
    CImage image = MakePlain(200, 100, 0x446688);
    const auto pixels = Bytes(image);
    // A file size limit makes writes fail as a full disk does.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // 10000 bytes is well below the 60000 bytes of pixels in a 200 x 100 24-bit picture.
    small.rlim_cur = 10000;
    // SIGXFSZ would otherwise end the process once the limit is passed; ignoring it makes the
    // write return an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool swapped = image.SwapOut();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(swapped);
    EXPECT_FALSE(image.IsSwapped());
    EXPECT_EQ(Bytes(image), pixels);
    EXPECT_TRUE(image.GetSwapPath().empty());
    // No partly written file is left behind.
    EXPECT_EQ(FileCount(), 0u);
}

TEST_F(CImageSwap, UncreatableFileKeepsThePicture) {
    // Nothing can be created in /proc, whoever runs the test.
    ::setenv("TMPDIR", "/proc", 1);
    CImage image = Sample24();
    const auto pixels = Bytes(image);
    EXPECT_FALSE(image.SwapOut());
    EXPECT_FALSE(image.IsSwapped());
    EXPECT_EQ(Bytes(image), pixels);
}

TEST_F(CImageSwap, DamagedSwapFileLeavesThePictureSwapped) {
    CImage image = Sample24();
    ASSERT_TRUE(image.SwapOut());
    const std::string path = image.GetSwapPath();
    // Cutting one byte off the file makes SwapIn fail; the picture stays swapped and the file is
    // kept.
    fs::resize_file(path, fs::file_size(path) - 1);
    EXPECT_FALSE(image.SwapIn());
    EXPECT_TRUE(image.IsSwapped());
    EXPECT_TRUE(fs::exists(path));
    // With the file gone, SwapIn still fails and the picture stays swapped.
    fs::remove(path);
    EXPECT_FALSE(image.SwapIn());
    EXPECT_TRUE(image.IsSwapped());
}

TEST(CImageSerialize, WritesTheDocumentedLayout) {
    CImage empty;
    // An empty picture stores just a zero count.
    EXPECT_EQ(Store(empty), std::vector<uint8_t>({0, 0, 0, 0}));

    CImage image = Sample24();
    const auto pixels = Bytes(image);
    std::vector<uint8_t> plain;
    PutU32(plain, uint32_t(pixels.size()));
    plain.insert(plain.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(Store(image), plain);

    image.SetTransparentColour(0x00FF00, true);
    std::vector<uint8_t> tagged;
    // The tagged layout is a count with the high bit set, record type 0 with u16 length 4, the
    // transparent word 0x8000FF00 (the flag plus colour 0x00FF00), the end byte 1, then the block.
    PutU32(tagged, uint32_t(pixels.size()) | 0x80000000u);
    tagged.insert(tagged.end(), {0, 4, 0});
    PutU32(tagged, 0x8000FF00u);
    tagged.push_back(1);
    tagged.insert(tagged.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(Store(image), tagged);

    // A swapped picture is not an empty one.
    std::vector<uint8_t> stream;
    Archive archive(stream, Archive::Storing);
    ASSERT_TRUE(image.SwapOut());
    EXPECT_FALSE(image.Serialize(archive));
    // Reset deletes the swap file, which in this test lies in the process's usual TMPDIR rather
    // than a fixture folder.
    image.Reset();
}

TEST(CImageSerialize, LoadingSkipsUnknownRecords) {
    CImage source = Sample24();
    source.SetColourType(Colour24);
    const auto pixels = Bytes(source);
    std::vector<uint8_t> stream;
    PutU32(stream, uint32_t(pixels.size()) | 0x80000000u);
    stream.insert(stream.end(), {7, 3, 0, 'a', 'b', 'c'});  // unknown, 3 bytes
    stream.insert(stream.end(), {0, 6, 0});                 // longer than needed
    PutU32(stream, 0x80123456u);
    // The transparent record's length of 6 leaves these two bytes after the word; they are
    // skipped.
    stream.insert(stream.end(), {0xEE, 0xEE});
    stream.insert(stream.end(), {9, 0, 0});  // unknown, empty
    stream.push_back(1);
    stream.insert(stream.end(), pixels.begin(), pixels.end());

    CImage loaded;
    Archive archive(stream, Archive::Loading);
    ASSERT_TRUE(loaded.Serialize(archive));
    EXPECT_EQ(Bytes(loaded), pixels);
    EXPECT_EQ(loaded.GetTransparentWord(), 0x80123456u);
    // The stream carries no colour type, so loading leaves it unknown even though the source was
    // Colour24.
    EXPECT_EQ(loaded.GetColourType(), ColourUnknown);
    // Nothing left unread shows that every record and the block were consumed in order.
    EXPECT_EQ(archive.Remaining(), 0u);

    // An empty stream empties the picture.
    std::vector<uint8_t> zero = {0, 0, 0, 0};
    Archive emptyArchive(zero, Archive::Loading);
    ASSERT_TRUE(loaded.Serialize(emptyArchive));
    EXPECT_FALSE(loaded.HasImage());
}

TEST(CImageSerialize, RefusesDamagedStreamsAndKeepsThePicture) {
    CImage source = Sample24();
    const auto pixels = Bytes(source);
    // Wraps a block in a stream whose count is the block's size, or count when that is non-zero.
    auto withBlock = [&](std::vector<uint8_t> block, uint32_t count = 0) {
        std::vector<uint8_t> s;
        PutU32(s, count ? count : uint32_t(block.size()));
        s.insert(s.end(), block.begin(), block.end());
        return s;
    };
    // Copies the good block, overwrites bytes at an info-header offset and wraps the result.
    auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
        auto block = pixels;
        std::copy(bytes.begin(), bytes.end(), block.begin() + long(offset));
        return withBlock(block);
    };
    // Starts a tagged stream with a high-bit count and puts body after it as records; the block
    // itself is never added.
    auto records = [&](std::vector<uint8_t> body) {
        std::vector<uint8_t> s;
        PutU32(s, uint32_t(pixels.size()) | 0x80000000u);
        s.insert(s.end(), body.begin(), body.end());
        return s;
    };
    // Cutting the last byte leaves the count one byte past what the stream holds.
    std::vector<uint8_t> truncatedBlock = withBlock(pixels);
    truncatedBlock.pop_back();
    auto shortBlock = pixels;
    // Four bytes fewer than the header calls for, with a count that matches the shortened block.
    shortBlock.resize(pixels.size() - 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
    };
    // Offsets are into the 40-byte info header: 0 size, 4 width, 8 height, 12 planes, 14 bit
    // count, 16 compression and 32 colours used, where {0, 1, 0, 0} asks for 256 table entries
    // that the 24-bit block has no room for.
    const Case cases[] = {
        {"no count", {1, 0}},
        {"block cut short", truncatedBlock},
        {"count past the end", withBlock(pixels, 0x7FFFFFF0)},
        {"count below a header", withBlock({40, 0, 0, 0, 1, 0}, 6)},
        {"records without end", records({7, 2, 0, 1, 2})},
        {"record cut short", records({7, 9, 0, 1})},
        {"transparent record too short", records({0, 2, 0, 1, 2, 1})},
        {"header size 12", patched(0, {12, 0, 0, 0})},
        {"zero width", patched(4, {0, 0, 0, 0})},
        {"negative height", patched(8, {0xFE, 0xFF, 0xFF, 0xFF})},
        {"two planes", patched(12, {2, 0})},
        {"bit count 7", patched(14, {7, 0})},
        {"compressed", patched(16, {1, 0, 0, 0})},
        {"pixels missing", withBlock(shortBlock)},
        {"palette too large", patched(32, {0, 1, 0, 0})},
    };
    for (const Case& c : cases) {
        // A one-pixel 8-bit picture with transparent index 1 and type Grey256, so any partial load
        // would show in the bytes, the word 0x80000001 or the colour type.
        CImage image = MakePicture(8, {{1}}, {0x010203, 0x040506});
        image.SetTransparentColour(1, true);
        image.SetColourType(Grey256);
        const auto before = Bytes(image);
        std::vector<uint8_t> stream = c.stream;
        Archive archive(stream, Archive::Loading);
        EXPECT_FALSE(image.Serialize(archive)) << c.name;
        EXPECT_EQ(Bytes(image), before) << c.name;
        EXPECT_EQ(image.GetTransparentWord(), 0x80000001u) << c.name;
        EXPECT_EQ(image.GetColourType(), Grey256) << c.name;
    }
}

TEST_F(CImageSwap, FileStreamCountIsCheckedAgainstTheFileSize) {
    // A hostile swap file announcing 2 GB in a few bytes is refused before
    // anything that size is allocated.
    const std::string path = dir_ + "/hostile";
    {
        std::ofstream out(path, std::ios::binary);
        std::vector<uint8_t> s;
        // 0x7FFFFFFF as the count, with only 196 bytes after it.
        PutU32(s, 0x7FFFFFFF);
        s.resize(200, 0);
        out.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Archive archive(file, Archive::Loading);
    // On a file-backed archive, Remaining reports the bytes left in the file, here all 200.
    EXPECT_EQ(archive.Remaining(), 200u);
    CImage image;
    EXPECT_FALSE(image.Serialize(archive));
    std::fclose(file);
}

TEST(Archive, ReportsAFullDevice) {
    // /dev/full opens normally but fails every write for lack of space.
    std::FILE* file = std::fopen("/dev/full", "wb");
    if (!file) GTEST_SKIP() << "no /dev/full";
    bool flushed;
    {
        Archive archive(file, Archive::Storing);
        const std::vector<uint8_t> bytes(100, 7);
        EXPECT_TRUE(archive.Write(bytes.data(), bytes.size()));  // still buffered
        // Flush makes the first real write, so it fails, the archive stays failed, and the later
        // WriteU32 is refused.
        flushed = archive.Flush();
        EXPECT_TRUE(archive.Failed());
        EXPECT_FALSE(archive.WriteU32(1));
    }
    EXPECT_FALSE(flushed);
    std::fclose(file);
}

TEST(Archive, ReadsBackWhatItStoresAcrossBufferBoundaries) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Three full buffers plus 17 bytes, so both writing and reading cross several buffer
    // boundaries; i * 31 cut to a byte makes neighbouring bytes differ.
    std::vector<uint8_t> payload(3 * Archive::kBufferSize + 17);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 31);
    {
        Archive out(file, Archive::Storing);
        ASSERT_TRUE(out.WriteU8(0xAB) && out.WriteU16(0xBEEF) && out.WriteU32(0xDEADBEEF));
        ASSERT_TRUE(out.Write(payload.data(), payload.size()));
        ASSERT_TRUE(out.Flush());
    }
    std::rewind(file);
    Archive in(file, Archive::Loading);
    // 7 bytes for the u8, u16 and u32, plus the payload.
    EXPECT_EQ(in.Remaining(), payload.size() + 7);
    uint8_t b = 0;
    uint16_t h = 0;
    uint32_t w = 0;
    ASSERT_TRUE(in.ReadU8(b) && in.ReadU16(h) && in.ReadU32(w));
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(h, 0xBEEF);
    EXPECT_EQ(w, 0xDEADBEEFu);
    // With 7 bytes already read, skipping a whole buffer's length runs past the first buffer's
    // end.
    ASSERT_TRUE(in.Skip(Archive::kBufferSize));
    std::vector<uint8_t> rest(payload.size() - Archive::kBufferSize);
    ASSERT_TRUE(in.Read(rest.data(), rest.size()));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), payload.begin() + Archive::kBufferSize));
    EXPECT_EQ(in.Remaining(), 0u);
    // At the end of the file, any further read fails.
    EXPECT_FALSE(in.ReadU8(b));
    std::fclose(file);
}

}  // namespace
}  // namespace vlx
