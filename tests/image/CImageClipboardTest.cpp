/*
 * Checks CImage's clipboard exchange through MemoryClipboard. The picture goes out as a DIB item,
 * with a text item only when a transparent colour is set. It comes back with its colour type
 * derived from the bit count and its transparent word taken from the text. CanPaste accepts only
 * whole, single-plane, uncompressed blocks of 1, 4, 8 or 24 bits. A refused paste leaves the
 * picture as it was, and a refused copy leaves the clipboard as it was. The text item is read as a
 * marker followed by letter records, each closed by a brace, within a bounded window.
 */
#include <gtest/gtest.h>

#include <string>

#include "image/CImage.h"
#include "platform/Clipboard.h"
#include "tests/image/PictureBuilder.h"

namespace vlx {
namespace {

using test::Bytes;
using test::MakePicture;

// A three-by-two 8-bit sample whose three table entries differ, so a wrong pixel or table entry
// shows in the bytes.
CImage Sample8() { return MakePicture(8, {{0, 1, 2}, {2, 1, 0}}, {0x0000FF, 0x00FF00, 0xFF0000}); }

TEST(CImageClipboard, RoundTripCarriesTheTransparentColour) {
    for (bool transparent : {false, true}) {
        CImage image = Sample8();
        image.SetColourType(Grey256);
        image.SetSourceFormat(3);
        if (transparent) image.SetTransparentColour(0x7FFFFFFF, true);
        MemoryClipboard clipboard;
        ASSERT_TRUE(image.CopyToClipboard(clipboard));
        EXPECT_EQ(clipboard.GetDib(), Bytes(image));
        // 2147483647 is 0x7FFFFFFF, the colour set above, written in decimal after the marker and
        // closed by a brace.
        if (transparent) EXPECT_EQ(clipboard.GetText(), "##CIMAGE?EXTRAINFOS#T2147483647}");
        else EXPECT_FALSE(clipboard.GetText());

        ASSERT_TRUE(CImage::CanPaste(clipboard));
        CImage pasted;
        // A word set beforehand shows that the paste replaces it: 0 when the clipboard has no
        // text, else 0x80000000 | 0x7FFFFFFF = 0xFFFFFFFF.
        pasted.SetTransparentColour(9, true);
        ASSERT_TRUE(pasted.PasteFromClipboard(clipboard));
        EXPECT_EQ(Bytes(pasted), Bytes(image));
        EXPECT_EQ(pasted.GetColourType(), Colour256);  // from the bit count
        // The source format 3 set on the original is not carried through the clipboard.
        EXPECT_EQ(pasted.GetSourceFormat(), kNoSourceFormat);
        EXPECT_EQ(pasted.GetTransparentWord(), transparent ? 0xFFFFFFFFu : 0u);
    }
}

TEST(CImageClipboard, BusyClipboardOrEmptyPictureCopiesNothing) {
    MemoryClipboard clipboard;
    clipboard.SetText("left by someone");
    clipboard.SetBusy(true);
    CImage image = Sample8();
    image.SetTransparentColour(1, true);
    // The busy clipboard refuses the copy even though the picture has a transparent colour to
    // write.
    EXPECT_FALSE(image.CopyToClipboard(clipboard));
    clipboard.SetBusy(false);
    EXPECT_FALSE(CImage().CopyToClipboard(clipboard));
    EXPECT_FALSE(clipboard.GetDib());
    // Neither failed copy put a DIB on the clipboard or replaced the text already there.
    EXPECT_EQ(clipboard.GetText(), "left by someone");
}

TEST(CImageClipboard, CanPasteOnlyWholeUncompressedPictures) {
    const auto good = Bytes(Sample8());
    // Returns the good block with bytes overwritten at an info-header offset: 4 is the width, 8
    // the height, 12 the planes and 16 the compression.
    auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
        auto dib = good;
        std::copy(bytes.begin(), bytes.end(), dib.begin() + long(offset));
        return dib;
    };
    auto cut = good;
    // Dropping the last byte leaves the block one byte short of its pixel data.
    cut.pop_back();
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> dib;
        bool expected;
    };
    const Case cases[] = {
        {"8 bits", good, true},
        {"1 bit", Bytes(MakePicture(1, {{0, 1}}, {0, 0xFFFFFF})), true},
        {"4 bits", Bytes(MakePicture(4, {{0, 1}}, {0, 0xFFFFFF})), true},
        {"24 bits", Bytes(MakePicture(24, {{0, 1}})), true},
        {"32 bits", Bytes(MakePicture(32, {{0, 1}})), false},
        {"nothing", std::nullopt, false},
        {"two planes", patched(12, {2, 0}), false},
        {"compressed", patched(16, {1, 0, 0, 0}), false},
        {"zero width", patched(4, {0, 0, 0, 0}), false},
        {"zero height", patched(8, {0, 0, 0, 0}), false},
        {"cut short", cut, false},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 40), false},
    };
    for (const Case& c : cases) {
        MemoryClipboard clipboard;
        clipboard.SetDib(c.dib);
        EXPECT_EQ(CImage::CanPaste(clipboard), c.expected) << c.name;
        CImage image = Sample8();
        image.SetTransparentColour(2, true);
        const auto before = Bytes(image);
        // Cases that CanPaste refuses but that still have a DIB, other than the 32-bit one, must
        // also fail PasteFromClipboard.
        if (!c.expected && c.dib && c.name != std::string("32 bits")) {
            // Whatever cannot be pasted leaves the picture as it was.
            EXPECT_FALSE(image.PasteFromClipboard(clipboard)) << c.name;
            EXPECT_EQ(Bytes(image), before) << c.name;
            // 0x80000002 is the transparent colour 2 set above, still on.
            EXPECT_EQ(image.GetTransparentWord(), 0x80000002u) << c.name;
        }
    }
}

TEST(CImageClipboard, ReadsTheTransparentColourFromTheTextItem) {
    const std::string marker = "##CIMAGE?EXTRAINFOS#";
    struct Case {
        std::optional<std::string> text;
        uint32_t word;
    };
    // A later T record overrides an earlier one and other letters are skipped. A missing final
    // brace still ends the value. An empty value, a non-numeric one or one too large for 32 bits
    // gives 0. The window of 100 characters starts after the 20-character marker: 90 x's, a brace
    // and T5} take 94 characters and are read, while 99 x's and a brace push T5} out to characters
    // 101 to 103.
    const Case cases[] = {
        {marker + "T12}", 0x8000000C},
        {marker + "X1}T7}", 0x80000007},
        {marker + "T3}T8}", 0x80000008},
        {marker + "T7", 0x80000007},
        {marker + "T0}", 0x80000000},
        {marker + "T}", 0},
        {marker + "Tx}", 0},
        {marker + "T99999999999}", 0},
        {marker + std::string(99, 'x') + "}T5}", 0},  // past the 100 characters read
        {marker + std::string(90, 'x') + "}T5}", 0x80000005},
        {"T5}", 0},
        {"hello", 0},
        {std::nullopt, 0},
    };
    for (const Case& c : cases) {
        MemoryClipboard clipboard;
        clipboard.SetDib(Bytes(Sample8()));
        clipboard.SetText(c.text);
        CImage image;
        // A valid DIB is always present, so each paste succeeds and only the text decides the
        // word.
        ASSERT_TRUE(image.PasteFromClipboard(clipboard));
        EXPECT_EQ(image.GetTransparentWord(), c.word) << c.text.value_or("(none)");
    }
}

}  // namespace
}  // namespace vlx
