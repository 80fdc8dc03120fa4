/*
 * Puts a packed bitmap and optional text on the Qt clipboard and reads bitmaps and text back.
 * SetContents offers the bitmap twice: as "image/bmp" bytes, made by putting a 14-byte BMP file
 * header in front of it, and as a QImage decoded pixel by pixel through the DibPixels helpers.
 * GetDib prefers the raw "image/bmp" bytes when they carry a plain info header; otherwise it
 * converts Qt's image into a new 24-bit bitmap. GetText returns the plain-text item.
 */
#include "platform/qt/QtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>
#include <memory>

#include "platform/DibPixels.h"

namespace vlx {

namespace {

constexpr const char* kBmpMime = "image/bmp";
constexpr size_t kFileHeaderSize = 14;

void PutLe32(char* p, uint32_t v) {
    // Writes v little-endian, lowest byte first: 1078 becomes the bytes 0x36 0x04 0x00 0x00.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

// The bitmap as other programs see it.
QImage ToQImage(const std::vector<uint8_t>& dib) {
    const auto layout = ValidateDib(dib.data(), dib.size());
    // An invalid bitmap gives a null QImage, which SetContents then leaves off the clipboard.
    if (!layout) return {};
    QImage image(layout->width, layout->height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    const RgbQuad* table = DibPalette(dib.data());
    for (int32_t y = 0; y < layout->height; ++y) {
        const uint8_t* line = DibTopDownRow(dib.data(), *layout, y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < layout->width; ++x) {
            const uint32_t c = DibPixelColour(line, x, *layout, table);
            // The colour is read with red in its lowest byte, green in the next and blue in the
            // third, the order qRgb takes them in.
            out[x] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
        }
    }
    const BitmapInfoHeader h = ReadInfoHeader(dib.data());
    // Resolution is copied only when the header gives a positive value; otherwise Qt's default
    // stays.
    if (h.xPelsPerMeter > 0) image.setDotsPerMeterX(h.xPelsPerMeter);
    if (h.yPelsPerMeter > 0) image.setDotsPerMeterY(h.yPelsPerMeter);
    return image;
}

// A 24-bit packed bitmap of an image another program offered.
std::optional<std::vector<uint8_t>> FromQImage(const QImage& source) {
    if (source.isNull()) return std::nullopt;
    // Converting to RGB32 lets every row be read as QRgb values, whatever format the other program
    // used.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int32_t xppm = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : kDefaultPelsPerMeter;
    const int32_t yppm = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : kDefaultPelsPerMeter;
    // A missing or zero resolution falls back to kDefaultPelsPerMeter, so the new header always
    // holds a positive value.
    MemoryBlock block = CreateDib(image.width(), image.height(), 24, 0, xppm, yppm);
    // Validating the new block yields its stride and pixel offset; a block that does not validate
    // gives no bitmap.
    const auto layout = ValidateDib(block.data(), block.size());
    if (!layout) return std::nullopt;
    for (int32_t y = 0; y < layout->height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Bitmap rows are stored bottom-up, so image row y goes to stored row height-1-y: with a
        // height of 3, row 0 lands in stored row 2. Each pixel is written as three bytes: blue,
        // green, red.
        uint8_t* out = block.data() + layout->bitsOffset +
                       static_cast<size_t>(layout->height - 1 - y) * layout->stride;
        for (int32_t x = 0; x < layout->width; ++x, out += 3) {
            out[0] = static_cast<uint8_t>(qBlue(in[x]));
            out[1] = static_cast<uint8_t>(qGreen(in[x]));
            out[2] = static_cast<uint8_t>(qRed(in[x]));
        }
    }
    return std::vector<uint8_t>(block.data(), block.data() + block.size());
}

}  // namespace

bool QtClipboard::SetContents(std::vector<uint8_t> dib, std::optional<std::string> text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a clipboard, or when the 14-byte header plus the bitmap would exceed
    // MemoryBlock::kMaxSize, nothing is set and false is returned.
    if (!clipboard || dib.size() > MemoryBlock::kMaxSize - kFileHeaderSize) return false;
    auto mime = std::make_unique<QMimeData>();

    const auto layout = ValidateDib(dib.data(), dib.size());
    // The buffer starts zeroed, so the reserved bytes 6 to 9 of the file header stay 0.
    QByteArray file(static_cast<qsizetype>(kFileHeaderSize + dib.size()), '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file.data() + 2, static_cast<uint32_t>(file.size()));
    // The pixel offset counts from the start of the file: the file header plus the bitmap's own
    // offset. An invalid bitmap falls back to 14 + 40 = 54.
    PutLe32(file.data() + 10, static_cast<uint32_t>(kFileHeaderSize + (layout ? layout->bitsOffset
                                                                              : kInfoHeaderSize)));
    // memcpy is skipped for an empty bitmap, whose data() may be null.
    if (!dib.empty()) std::memcpy(file.data() + kFileHeaderSize, dib.data(), dib.size());
    mime->setData(kBmpMime, file);
    if (const QImage image = ToQImage(dib); !image.isNull()) mime->setImageData(image);
    if (text) mime->setText(QString::fromStdString(*text));
    // release hands ownership of the MIME data to the clipboard.
    clipboard->setMimeData(mime.release());
    return true;
}

std::optional<std::vector<uint8_t>> QtClipboard::GetDib() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime) return std::nullopt;
    if (mime->hasFormat(kBmpMime)) {
        const QByteArray file = mime->data(kBmpMime);
        // Only a plain 40-byte header is taken as it is; newer headers go
        // through Qt's own reading below.
        if (file.size() >= qsizetype(kFileHeaderSize + kInfoHeaderSize) && file.startsWith("BM")) {
            const auto* bytes =
                reinterpret_cast<const uint8_t*>(file.constData()) + kFileHeaderSize;
            const uint32_t headerSize = bytes[0] | (uint32_t(bytes[1]) << 8) |
                                        (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
            // For a header size of 40, the bytes after the file header are returned as they are;
            // the file header's offset field is ignored.
            if (headerSize == kInfoHeaderSize)
                return std::vector<uint8_t>(bytes,
                                            bytes + (file.size() - qsizetype(kFileHeaderSize)));
        }
    }
    // A null image gives no bitmap.
    if (mime->hasImage()) return FromQImage(qvariant_cast<QImage>(mime->imageData()));
    return std::nullopt;
}

std::optional<std::string> QtClipboard::GetText() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime || !mime->hasText()) return std::nullopt;
    return mime->text().toStdString();
}

}  // namespace vlx
