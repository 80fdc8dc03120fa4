/*
 * Checks the table of save choices: each row's position, string id, extension, format code and
 * parameter; which rows each colour type may offer; the filter list built from the offered rows;
 * and the lookup from a file extension to its first matching row.
 */
#include <gtest/gtest.h>

#include "imagefiles/SaveChoices.h"

namespace vlx {
namespace {

TEST(SaveChoices, TableRowsCarryIdsExtensionsCodesAndParameters) {
    const auto& table = SaveChoices();
    struct Row { int id; const char* ext; int code; int param; };
    // Rows are in table order. The six TIFF rows share code 6 and differ only by parameters 0 to
    // 5, and JPEG carries 80 as its parameter.
    const Row expected[] = {{1300, ".bmp", 0, 0}, {1301, ".bmp", 1, 0}, {1302, ".rle", 2, 0},
                            {1303, ".pcx", 3, 0}, {1304, ".tga", 7, 0}, {1305, ".tga", 7, 1},
                            {1306, ".gif", 4, 0}, {1307, ".jpg", 5, 80}, {1308, ".tif", 6, 0},
                            {1309, ".tif", 6, 1}, {1310, ".tif", 6, 2}, {1311, ".tif", 6, 3},
                            {1312, ".tif", 6, 4}, {1313, ".tif", 6, 5}, {1314, ".png", 8, 0}};
    for (int i = 0; i < kSaveChoiceCount; ++i) {
        EXPECT_EQ(table[i].position, i);
        EXPECT_EQ(table[i].stringId, expected[i].id);
        EXPECT_EQ(table[i].extension, expected[i].ext);
        EXPECT_EQ(table[i].formatCode, expected[i].code);
        EXPECT_EQ(table[i].parameter, expected[i].param);
        // Each filter text must hold its own extension as a pattern, for example '*.bmp' in both
        // bitmap rows.
        EXPECT_NE(table[i].filterText.find(std::string("*") + expected[i].ext), std::string::npos);
    }
    EXPECT_EQ(table[2].filterText, "Windows compressé (*.rle)|*.rle|");
    // Positions run from 0 to 14, so both 15 and -1 give no choice.
    EXPECT_FALSE(SaveChoiceAt(15));
    EXPECT_FALSE(SaveChoiceAt(-1));
}

TEST(SaveChoices, MasksFollowTheColourType) {
    // A mask holds one character per table row. Colour type 42 gets all ones, like type 6.
    EXPECT_EQ(AvailabilityMask(0), "110111011111001");
    EXPECT_EQ(AvailabilityMask(5), "110100101110111");
    EXPECT_EQ(AvailabilityMask(6), "111111111111111");
    EXPECT_EQ(AvailabilityMask(42), "111111111111111");
    EXPECT_FALSE(IsSaveChoiceAvailable(0, 2));   // 24-bit: no RLE
    EXPECT_FALSE(IsSaveChoiceAvailable(2, 4));   // 16 colours: no Targa
    EXPECT_TRUE(IsSaveChoiceAvailable(5, 13));   // black and white: FAX4
    // Only rows whose mask character is 1 are joined. For type 5, position 11 (TIFF parameter 3)
    // is 0, so it is missing between LZW and FAX3.
    EXPECT_EQ(BuildFilterList(5),
              "Bitmap Windows (*.bmp)|*.bmp|Bitmap OS/2 (*.bmp)|*.bmp|ZSoft (*.pcx)|*.pcx|"
              "Compuserve GIF (*.gif)|*.gif|TIFF non compressé (*.tif)|*.tif|"
              "TIFF compressé Packbits (*.tif)|*.tif|TIFF compressé LZW (*.tif)|*.tif|"
              "TIFF compressé CCITT FAX3 (*.tif)|*.tif|TIFF compressé CCITT FAX4 (*.tif)|*.tif|"
              "Portable Network Graphics (*.png)|*.png|");
}

TEST(SaveChoices, ExtensionFindsTheFirstChoice) {
    // Lookup ignores case and a missing dot, and accepts .jpeg and .tiff. It returns the first
    // matching row, so tga gives parameter 0 rather than 1.
    EXPECT_EQ(SaveChoiceForExtension(".BMP")->formatCode, 0);
    EXPECT_EQ(SaveChoiceForExtension("tga")->parameter, 0);
    EXPECT_EQ(SaveChoiceForExtension(".jpeg")->parameter, 80);
    EXPECT_EQ(SaveChoiceForExtension(".tiff")->formatCode, 6);
    EXPECT_FALSE(SaveChoiceForExtension(".xyz"));
}

}  // namespace
}  // namespace vlx
