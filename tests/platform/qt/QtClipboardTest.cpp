/*
 * Tests QtClipboard on a real Qt clipboard under the offscreen platform. A bitmap and its text
 * round-trip unchanged and reach other programs as a BMP file and a QImage. An image placed by
 * another program reads back as a 24-bit bitmap that keeps its resolution.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstdlib>

#include "platform/DibPixels.h"
#include "platform/qt/QtClipboard.h"
#include "tests/platform/DibBuilder.h"

namespace vlx {
namespace {

using test::MakeDib;

class QtClipboardTest : public testing::Test {
protected:
    // One QGuiApplication serves the whole suite. The offscreen platform is only a default,
    // because setenv with 0 keeps a value already set.
    static void SetUpTestSuite() {
        if (QGuiApplication::instance()) return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // argc and argv are static because QGuiApplication keeps a reference to them for its whole
        // lifetime.
        static int argc = 1;
        static char name[] = "clipboard-test";
        static char* argv[] = {name, nullptr};
        // Lives until the process ends: Qt must not be torn down after main.
        new QGuiApplication(argc, argv);
    }
    // Each test starts from an empty clipboard.
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
};

TEST_F(QtClipboardTest, RoundTripKeepsTheBitmapAndTheText) {
    const auto dib = MakeDib(8, {{0, 1, 2}, {2, 1, 0}}, {0x0000FF, 0x00FF00, 0xFF0000});
    QtClipboard clipboard;
    ASSERT_TRUE(clipboard.SetContents(dib, std::string("##CIMAGE?EXTRAINFOS#T1}")));
    EXPECT_EQ(clipboard.GetDib(), dib);
    EXPECT_EQ(clipboard.GetText(), "##CIMAGE?EXTRAINFOS#T1}");

    // What other programs find: a BMP file, and an image in their own terms.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QByteArray file = mime->data("image/bmp");
    // The BMP file is the bitmap behind a 14-byte file header. Its pixel offset is 14 + 40 + 3*4 =
    // 66, past the file header, the info header and the three-colour table.
    ASSERT_EQ(size_t(file.size()), 14 + dib.size());
    EXPECT_TRUE(file.startsWith("BM"));
    EXPECT_EQ(uint8_t(file[10]), 14 + 40 + 3 * 4);
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    ASSERT_EQ(image.size(), QSize(3, 2));
    // Rows are given top first: the top-left index 0 is table colour 0x0000FF, red, and the
    // bottom-left index 2 is 0xFF0000, blue.
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));

    // Passing no text leaves the clipboard with no text.
    ASSERT_TRUE(clipboard.SetContents(dib, std::nullopt));
    EXPECT_FALSE(clipboard.GetText());
}

TEST_F(QtClipboardTest, ImageFromAnotherProgramBecomesA24BitBitmap) {
    QtClipboard clipboard;
    EXPECT_FALSE(clipboard.GetDib());

    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgb(10, 20, 30));
    image.setPixel(2, 0, qRgb(200, 100, 50));
    image.setDotsPerMeterX(11811);
    auto* mime = new QMimeData;
    mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime);

    const auto dib = clipboard.GetDib();
    ASSERT_TRUE(dib);
    const auto layout = ValidateDib(dib->data(), dib->size());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->bitCount, 24);
    EXPECT_EQ(ReadInfoHeader(dib->data()).xPelsPerMeter, 11811);
    const uint8_t* top = DibTopDownRow(dib->data(), *layout, 0);
    // Colour words keep red in the low byte: qRgb(200,100,50) reads as 0x3264C8 and qRgb(10,20,30)
    // as 0x1E140A.
    EXPECT_EQ(DibPixelColour(top, 2, *layout, nullptr), 0x3264C8u);
    EXPECT_EQ(DibPixelColour(top, 0, *layout, nullptr), 0x1E140Au);
}

}  // namespace
}  // namespace vlx
