// Saving and loading through files: refusals, the format codes, recognition
// by content, and that a failed save never costs the previous file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "TestPictures.h"
#include "imagefiles/Codecs.h"

namespace vlx {
namespace {

using testing::Bytes;
using testing::TempFolder;

// Counts every entry in the folder, files and subfolders alike, so the tests can show that a save
// left no extra or partial file behind.
size_t FilesIn(const TempFolder& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path())) ++n;
    return n;
}

// Each call is refused for a different reason: an empty path, a picture with no data, FormatNone,
// a negative code, and a folder that does not exist. The folder stays empty, and the picture's
// source format stays FormatNone because a refused save does not record a format.
TEST(ImageFile, SaveRefusesWithoutTouchingTheDisk) {
    TempFolder folder;
    CImage image = testing::Pattern(4, 4, 8);
    CImage empty;
    EXPECT_FALSE(image.SaveToFile("", FormatBmp, 0));
    EXPECT_FALSE(empty.SaveToFile(folder.File("a.bmp"), FormatBmp, 0));
    EXPECT_FALSE(image.SaveToFile(folder.File("b.bmp"), FormatNone, 0));
    EXPECT_FALSE(image.SaveToFile(folder.File("c.bmp"), -1, 0));
    EXPECT_FALSE(image.SaveToFile(folder.File("missing/d.bmp"), FormatBmp, 0));
    EXPECT_EQ(FilesIn(folder), 0u);
    EXPECT_EQ(image.GetSourceFormat(), FormatNone);
}

// Codes 0 to 8 each get their own bit depth and parameter. Only code 5, with parameter 90, is
// compared loosely, so its colours are not checked. The paths have no extension, so the loader
// must find the format from the bytes and report the same code as the save.
TEST(ImageFile, EveryFormatCodeSavesAndLoadsBack) {
    struct Case { int code; int parameter; int bits; bool exact; };
    const Case cases[] = {{0, 0, 24, true}, {1, 0, 8, true}, {2, 0, 4, true}, {3, 0, 24, true},
                          {4, 0, 8, true},  {5, 90, 24, false}, {6, 2, 8, true}, {7, 1, 24, true},
                          {8, 0, 4, true}};
    TempFolder folder;
    for (const Case& c : cases) {
        CImage image = testing::Pattern(23, 11, c.bits);
        const std::string path = folder.File("picture" + std::to_string(c.code));
        ASSERT_TRUE(image.SaveToFile(path, c.code, c.parameter)) << c.code;
        EXPECT_EQ(image.GetSourceFormat(), c.code);
        CImage back;
        ASSERT_TRUE(back.LoadFromFile(path)) << c.code;
        EXPECT_EQ(back.GetSourceFormat(), c.code);
        EXPECT_EQ(back.GetWidth(), 23);
        if (c.exact) {
            EXPECT_TRUE(testing::SameColours(image, back)) << c.code;
        }
    }
    EXPECT_EQ(FilesIn(folder), std::size(cases));
}

// The old file holds three bytes and mode 0640. Both refusals must leave those bytes and that mode
// in place, and must leave no second entry in the folder.
TEST(ImageFile, FailedSaveKeepsThePreviousFileAndLeavesNothingBehind) {
    TempFolder folder;
    const std::string path = folder.File("kept.rle");
    const Bytes previous = {'o', 'l', 'd'};
    testing::WriteFileBytes(path, previous);
    ::chmod(path.c_str(), 0640);
    CImage colour = testing::Pattern(5, 5, 24);
    EXPECT_FALSE(colour.SaveToFile(path, FormatRle, 0));      // RLE needs 4 or 8 bits
    EXPECT_FALSE(colour.SaveToFile(path, FormatTarga, 7));    // no such Targa variant
    EXPECT_EQ(testing::ReadFileBytes(path), previous);
    EXPECT_EQ(FilesIn(folder), 1u);
    EXPECT_EQ(colour.GetSourceFormat(), FormatNone);
    // A successful save replaces the file and keeps its permissions.
    CImage palette = testing::Pattern(5, 5, 8);
    // An 8-bit picture is one RLE accepts, so this save replaces the three bytes while the folder
    // still holds one entry with mode 0640.
    ASSERT_TRUE(palette.SaveToFile(path, FormatRle, 0));
    EXPECT_EQ(FilesIn(folder), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    CImage back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_TRUE(testing::SameColours(palette, back));
}

// The save goes through the link. The link must still be a symbolic link afterwards, and the new
// picture must be readable from the real path.
TEST(ImageFile, SaveThroughASymbolicLinkKeepsTheLink) {
    TempFolder folder;
    const std::string real = folder.File("real.bmp"), link = folder.File("link.bmp");
    testing::WriteFileBytes(real, {'x'});
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    CImage image = testing::Pattern(3, 3, 24);
    ASSERT_TRUE(image.SaveToFile(link, FormatBmp, 0));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    CImage back;
    ASSERT_TRUE(back.LoadFromFile(real));
    EXPECT_TRUE(testing::SameColours(image, back));
}

// PNG bytes saved under a .bmp name must load as FormatPng.
TEST(ImageFile, ContentDecidesNotTheName) {
    TempFolder folder;
    CImage image = testing::Pattern(6, 4, 24);
    ASSERT_TRUE(image.SaveToFile(folder.File("x.png"), FormatPng, 0));
    std::filesystem::rename(folder.File("x.png"), folder.File("looks-like.bmp"));
    CImage back;
    ASSERT_TRUE(back.LoadFromFile(folder.File("looks-like.bmp")));
    EXPECT_EQ(back.GetSourceFormat(), FormatPng);
    EXPECT_TRUE(testing::SameColours(image, back));
}

// The paths include an empty path, a missing file, an empty file, plain text, a directory, and
// every file in the malformed folder except its .py and .md files. After each refused load the
// width, the transparency word and the source format must still be the values set before the loop.
TEST(ImageFile, LoadFailuresLeaveThePictureAsItWas) {
    TempFolder folder;
    testing::WriteFileBytes(folder.File("empty"), {});
    testing::WriteFileBytes(folder.File("text"), {'h', 'e', 'l', 'l', 'o', '\n'});
    std::vector<std::string> paths = {"", folder.File("missing"), folder.File("empty"), folder.File("text"),
                                      folder.Path()};
    // VELLUMIX_TEST_DATA overrides the relative tests/data folder, so the test can run from
    // another working directory.
    const char* data = std::getenv("VELLUMIX_TEST_DATA");
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(data ? data : "tests/data") / "malformed"))
        if (e.path().extension() != ".py" && e.path().extension() != ".md") paths.push_back(e.path().string());
    CImage image = testing::Pattern(3, 2, 8);
    image.SetTransparentColour(5, true);
    image.SetSourceFormat(FormatPcx);
    for (const std::string& path : paths) {
        EXPECT_FALSE(image.LoadFromFile(path)) << path;
        EXPECT_EQ(image.GetWidth(), 3);
        EXPECT_EQ(image.GetTransparentWord(), kTransparentDefined | 5);
        EXPECT_EQ(image.GetSourceFormat(), FormatPcx);
    }
    // Once SwapOut has succeeded, the test expects a save to refuse and a load of the text file to
    // fail as before.
    ASSERT_TRUE(image.SwapOut());
    ASSERT_TRUE(image.SaveToFile(folder.File("never"), FormatBmp, 0) == false);
    EXPECT_FALSE(image.LoadFromFile(folder.File("text")));
}

// Only x is zeroed, yet both axes read back as 2954. A zero on one axis therefore replaces the
// value on both axes, not just the missing one.
TEST(ImageFile, MissingResolutionBecomes75Dpi) {
    TempFolder folder;
    CImage image = testing::Pattern(3, 3, 24);
    BitmapInfoHeader h = ReadInfoHeader(image.GetDib());
    h.xPelsPerMeter = 0;
    h.yPelsPerMeter = 3000;
    WriteInfoHeader(image.GetDib(), h);
    ASSERT_TRUE(image.SaveToFile(folder.File("r.bmp"), FormatBmp, 0));
    CImage back;
    ASSERT_TRUE(back.LoadFromFile(folder.File("r.bmp")));
    EXPECT_EQ(back.GetXPelsPerMeter(), 2954);
    EXPECT_EQ(back.GetYPelsPerMeter(), 2954);
}

// LoadFromResource accepts these bytes only with FormatGif; the same bytes with FormatPng, or
// empty bytes with FormatGif, are refused.
TEST(ImageFile, ResourcePicturesAreGif) {
    CImage image = testing::Pattern(7, 5, 8);
    const Bytes gif = testing::WriteToBytes([&](OutputBuffer& out) { return WriteGif(image, out); });
    CImage back;
    EXPECT_FALSE(back.LoadFromResource(gif, FormatPng));
    EXPECT_FALSE(back.LoadFromResource({}, FormatGif));
    ASSERT_TRUE(back.LoadFromResource(gif, FormatGif));
    EXPECT_EQ(back.GetSourceFormat(), FormatGif);
    EXPECT_TRUE(testing::SameColours(image, back));
}

}  // namespace
}  // namespace vlx
