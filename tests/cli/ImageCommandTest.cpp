// vellumix-image: arguments, operations in order, exit statuses, and that
// nothing is written when anything fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/ImageCommand.h"
#include "image/CImage.h"
#include "imagefiles/Codecs.h"

namespace vlx {
namespace {

// Each test gets its own temporary folder holding one 4 x 2 BMP, in.bmp, and TearDown deletes the
// whole folder again.
class ImageCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlxcliXXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so it needs the string's own writable buffer; the
        // path it returns becomes the folder for this test.
        folder_ = ::mkdtemp(pattern.data());
        // 4 x 2, 24-bit: red top-left, the rest white.
        CImage image;
        ASSERT_TRUE(image.AttachDib(CreateDib(4, 2, 24, 0), Colour24));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) image.SetPixel(x, y, 0xFFFFFF);
        // Colour values keep red in the low byte: 0x0000FF is the red pixel, and its negative is
        // checked below as 0xFFFF00.
        image.SetPixel(0, 1, 0x0000FF);
        ASSERT_TRUE(image.SaveToFile(Path("in.bmp"), FormatBmp));
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // Both streams are emptied first, so every check sees only the output of this one run.
    int Run(const std::vector<std::string>& args) {
        out_.str({});
        err_.str({});
        return RunImageCommand(args, out_, err_);
    }
    std::string folder_;
    std::ostringstream out_, err_;
};

TEST_F(ImageCommandTest, InfoLine) {
    // The flag form and the "info" subcommand print the same line. Its first three fields are
    // width, height and bits.
    EXPECT_EQ(Run({Path("in.bmp"), "--info"}), 0);
    EXPECT_EQ(out_.str(), "4 2 24 0 2954 2954 0 0\n");
    EXPECT_EQ(Run({"info", Path("in.bmp")}), 0);
    EXPECT_EQ(out_.str(), "4 2 24 0 2954 2954 0 0\n");
}

TEST_F(ImageCommandTest, OperationsInOrderThenSaveByExtensionOrCode) {
    // Rotate a quarter turn, then to 256 greys, saved as GIF by extension.
    ASSERT_EQ(Run({Path("in.bmp"), "--rotate", "1", "--convert", "3", "-o", Path("out.gif"), "--info"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "2 4 8 3 2954 2954 0 4\n");
    // With the "convert" subcommand, the second path is the output. Here --format 7 chooses the
    // codec in place of the unknown extension, and the file reads back as Targa.
    ASSERT_EQ(Run({"convert", Path("in.bmp"), Path("out.anything"), "--negative", "--format", "7", "--param", "1"}), 0)
        << err_.str();
    CImage back;
    ASSERT_TRUE(back.LoadFromFile(Path("out.anything")));
    EXPECT_EQ(back.GetSourceFormat(), FormatTarga);
    // Each channel is inverted: red 0x0000FF becomes 0xFFFF00, and white (3, 0) becomes 0.
    EXPECT_EQ(back.GetPixel(0, 1), 0xFFFF00u);  // negative of red
    EXPECT_EQ(back.GetPixel(3, 0), 0u);
    ASSERT_EQ(Run({Path("in.bmp"), "--mirror", "h", "-o", Path("m.tif"), "--format", "6:2"}), 0) << err_.str();
    ASSERT_TRUE(back.LoadFromFile(Path("m.tif")));
    // A horizontal mirror of a 4-wide image moves x = 0 to x = 4 - 1 - 0 = 3, so the red pixel is
    // now at (3, 1).
    EXPECT_EQ(back.GetPixel(3, 1), 0x0000FFu);
}

// Bad arguments give 2, an unreadable input gives 1, a refused operation gives 3 and a failed save
// gives 4. Every failure must write a message to the error stream and nothing to the output
// stream.
TEST_F(ImageCommandTest, ExitStatusesAndNothingWrittenOnFailure) {
    struct Case { std::vector<std::string> args; int status; };
    const std::string in = Path("in.bmp"), out = Path("out.bmp");
    const Case cases[] = {
        {{}, 2},
        {{in, "--bogus"}, 2},
        {{in, "--rotate"}, 2},
        {{in, "--rotate", "4"}, 2},
        {{in, "--convert", "3:2"}, 2},
        {{in, "--gamma", "-1"}, 2},
        {{in, "--balance", "1000,1000"}, 2},
        {{in, "--filter", "smudge"}, 2},
        {{in, "-o", Path("out.xyz")}, 2},
        {{in, "--format", "9", "-o", out}, 2},
        {{in, "--format", "4"}, 2},
        {{Path("missing.bmp"), "--info"}, 1},
        {{in, "--convert", "5", "--filter", "blur", "-o", out}, 3},  // filters need 24 bits
        {{in, "-o", Path("out.rle")}, 4},                            // RLE needs 4 or 8 bits
        {{in, "-o", Path("no/such/folder/out.bmp")}, 4},
    };
    for (const Case& c : cases) {
        // The last argument tags a failing case, so it can be told apart from the others.
        EXPECT_EQ(Run(c.args), c.status) << (c.args.empty() ? "" : c.args.back());
        EXPECT_FALSE(err_.str().empty());
        EXPECT_TRUE(out_.str().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(Path("out.rle")));
    // Only in.bmp may be left in the folder, so no failing case leaves a partial output file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

}  // namespace
}  // namespace vlx
