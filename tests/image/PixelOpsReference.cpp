/*
 * Reference pixel operations, computed one pixel at a time through GetPixel and SetPixel. Colour
 * operations are plain functions on 0x00BBGGRR values or on single bytes. PerByte turns a byte
 * function into a colour function, and ChangeColours applies a colour function to every pixel and
 * the transparent colour of a 24-bit picture, or to the palette entries of any other picture. The
 * mirrors, Rotate and Convolve each build a fresh picture with Blank, which copies the source's
 * header and palette, then fill it row by row or pixel by pixel. Pack and Clamp keep every channel
 * in 0..255.
 */
#include "PixelOpsReference.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "image/GreyValue.h"

namespace vlx::reference {

namespace {

// Brightness, Contrast and Convolve can produce values outside 0..255 before this limits them.
int64_t Clamp(int64_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Red goes in the lowest byte: Pack(300, -5, 16) gives 0x001000FF.
uint32_t Pack(int64_t r, int64_t g, int64_t b) {
    return static_cast<uint32_t>(Clamp(r) | (Clamp(g) << 8) | (Clamp(b) << 16));
}

// An empty picture of the given size with `image`'s header and palette.
CImage Blank(const CImage& image, int32_t width, int32_t height) {
    // Only the bytes before the pixel bits (header and palette) are copied, then width and height
    // are rewritten. The new total size uses the old bit count and palette entries, so Rotate can
    // pass swapped sizes.
    const auto old = image.GetLayout();
    const auto layout = ComputeDibLayout(width, height, old->bitCount, old->entries);
    MemoryBlock block = MemoryBlock::Allocate(layout->totalBytes);
    std::memcpy(block.data(), image.GetDib(), old->bitsOffset);
    BitmapInfoHeader h = ReadInfoHeader(block.data());
    h.width = width;
    h.height = height;
    WriteInfoHeader(block.data(), h);
    CImage out;
    out.AttachDib(std::move(block), image.GetColourType());
    // AttachDib receives only the block and colour type, so the transparency setting is carried
    // over by its own call.
    out.SetTransparentWord(image.GetTransparentWord());
    return out;
}

}  // namespace

void ChangeColours(CImage& image, const ColourChange& change) {
    // A 24-bit picture changes pixel by pixel. Any other bit count changes only its palette, so
    // the pixel indices stay as they are.
    if (image.GetBitCount() == 24) {
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            for (int32_t x = 0; x < image.GetWidth(); ++x)
                image.SetPixel(x, y, change(image.GetPixel(x, y)));
        uint32_t t = 0;
        // The transparent colour is mapped too, so it still matches the pixels that carried it. It
        // is set again only when one was present.
        if (image.GetTransparentColour(t)) image.SetTransparentColour(change(t), true);
        return;
    }
    RgbQuad* palette = image.GetPalette();
    for (uint32_t i = 0; i < image.GetPaletteEntries(); ++i) {
        // Each entry is read as 0x00BBGGRR and written back blue first, in the order RgbQuad is
        // initialised. The reserved byte is kept.
        const uint32_t c = change(palette[i].red | (palette[i].green << 8) | (palette[i].blue << 16));
        palette[i] = RgbQuad{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                             static_cast<uint8_t>(c), palette[i].reserved};
    }
}

ColourChange PerByte(const std::function<int64_t(int64_t)>& f) {
    // Each channel goes through f separately and is clamped by Pack.
    return [f](uint32_t c) { return Pack(f(c & 0xFF), f((c >> 8) & 0xFF), f((c >> 16) & 0xFF)); };
}

int64_t Brightness(int64_t v, int n) {
    // Darkening scales by 100+n percent and brightening by 100+2n. With v=200, n=-20 gives 160,
    // while n=20 gives 280, clamped to 255.
    const int64_t k = n <= 0 ? 100 + n : 100 + 2 * int64_t{n};
    return Clamp(v * k / 100);
}

int64_t Contrast(int64_t v, int n) {
    // Values are scaled around 128. With n=-50, k=50, so 28 becomes 128+(-100)*50/100=78. With
    // n=10, k=130, so 200 becomes 128+72*130/100=221.
    const int64_t k = n <= 0 ? 100 + n : 100 + 3 * int64_t{n};
    return Clamp(128 + (v - 128) * k / 100);
}

int64_t Gamma(int64_t v, double gamma) {
    // The normalised value is raised to 1/gamma and rounded half up. With gamma 2, 64 becomes
    // sqrt(64/255)*255+0.5, about 128.25, so 128.
    return Clamp(static_cast<int64_t>(std::pow(v / 255.0, 1 / gamma) * 255 + 0.5));
}

uint32_t ColourBalance(uint32_t c, uint32_t red, uint32_t green, uint32_t blue) {
    // Gains are in thousandths: 1000 leaves a channel unchanged, 1500 turns 100 into 150, and
    // results cap at 255.
    auto gain = [](uint64_t v, uint64_t g) { return static_cast<int64_t>(std::min<uint64_t>(255, v * g / 1000)); };
    return Pack(gain(c & 0xFF, red), gain((c >> 8) & 0xFF, green), gain((c >> 16) & 0xFF, blue));
}

// Converts to hue, lightness and saturation with H in 0..1, scales saturation, shifts hue, and
// converts back. Lightness itself is never altered.
uint32_t HueSaturation(uint32_t c, int saturation, int hue) {
    const double R = (c & 0xFF) / 255.0, G = ((c >> 8) & 0xFF) / 255.0, B = ((c >> 16) & 0xFF) / 255.0;
    // Positive and negative settings scale differently: saturation 50 multiplies S by 3, while -50
    // multiplies it by 0.5.
    const double f = saturation > 0 ? 1 + saturation * 4.0 / 100 : 1 + saturation / 100.0;
    const double d = hue / 100.0;
    const double mx = std::max({R, G, B}), mn = std::min({R, G, B});
    const double L = (mx + mn) / 2;
    double S = 0, H = 0;
    // A grey (all channels equal) has no hue and keeps S=0, so it comes back as L, which is its
    // own channel value.
    const bool defined = mx != mn;
    if (defined) {
        S = L <= 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2 - mx - mn);
        const double rc = (mx - R) / (mx - mn), gc = (mx - G) / (mx - mn), bc = (mx - B) / (mx - mn);
        // The branch picks a sixth of the hue circle from which channel is largest and which is
        // smallest. Pure red has R max and G=B min, so H=5+bc=6, which becomes 1 after the
        // division by 6.
        if (R == mx)
            H = G == mn ? 5 + bc : 1 - gc;
        else if (G == mx)
            H = B == mn ? 1 + rc : 3 - bc;
        else
            H = R == mn ? 3 + gc : 5 - rc;
        H = H / 6;
    }
    if (saturation != 0) S = std::min(1.0, std::max(0.0, S * f));
    if (hue != 0 && defined) {
        H = H + d;
        // A single wrap is enough to bring the hue back into 0..1 while the shift lies within
        // -1..1.
        if (H < 0) H = H + 1;
        else if (H > 1) H = H - 1;
    }
    // Rebuilds the colour from L and S using two bounds with m1 <= L <= m2.
    const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const double m1 = 2 * L - m2;
    double r = L, g = L, b = L;
    if (S != 0 && defined) {
        const double x = 6 * H;
        // H=1 gives sector 6, which falls to the default case with t=0, just like sector 0 (pure
        // red).
        const int sector = static_cast<int>(x);
        const double t = x - sector, u = m1 + t * (m2 - m1), v = m2 - t * (m2 - m1);
        switch (sector) {
            case 1: r = v, g = m2, b = m1; break;
            case 2: r = m1, g = m2, b = u; break;
            case 3: r = m1, g = v, b = m2; break;
            case 4: r = u, g = m1, b = m2; break;
            case 5: r = m2, g = m1, b = v; break;
            default: r = m2, g = u, b = m1;
        }
    }
    // Rounds half up to a byte; Pack clamps any overshoot.
    auto byte = [](double v) { return static_cast<int64_t>(std::floor(v * 255 + 0.5)); };
    return Pack(byte(r), byte(g), byte(b));
}

uint32_t Channel(uint32_t c, int channel) {
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // Channel 0, 1 or 2 picks red, green or blue. Any other value takes GreyValue of all three,
    // and the result is repeated as a grey.
    const uint32_t v = channel == 0 ? r : channel == 1 ? g : channel == 2 ? b : GreyValue(r, g, b);
    return v | (v << 8) | (v << 16);
}

CImage MirrorVertical(const CImage& image) {
    CImage out = Blank(image, image.GetWidth(), image.GetHeight());
    // Whole stored rows are copied, padding included: stored row y lands at row height-1-y.
    const size_t stride = image.GetLayout()->stride;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        std::memcpy(out.GetBits() + stride * (image.GetHeight() - 1 - y), image.GetBits() + stride * y, stride);
    return out;
}

CImage MirrorHorizontal(const CImage& image) {
    CImage out = Blank(image, image.GetWidth(), image.GetHeight());
    const int32_t w = image.GetWidth();
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < w; ++x) out.SetPixel(x, y, image.GetPixel(w - 1 - x, y));
    return out;
}

CImage Rotate(const CImage& image, int type) {
    // Type 2 is a half turn, done as both mirrors in turn.
    if (type == 2) return MirrorHorizontal(MirrorVertical(image));
    const int32_t W = image.GetWidth(), H = image.GetHeight();
    // The result has width and height swapped.
    CImage out = Blank(image, H, W);
    // (x, Y) with Y counted from the top of the displayed picture.
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t x = 0; x < W; ++x) {
            // Stored rows run bottom-up, so row H-1-Y is the Y-th row from the top.
            const uint32_t v = image.GetPixel(x, H - 1 - Y);
            // Type 1 sends the top-left pixel (x=0, Y=0) to the bottom-left of the result (nx=0,
            // nY=W-1). Any other type sends it to the top-right (nx=H-1, nY=0).
            const int32_t nx = type == 1 ? Y : H - 1 - Y;
            const int32_t nY = type == 1 ? W - 1 - x : x;
            out.SetPixel(nx, W - 1 - nY, v);
        }
    // The copied header still carries the source's resolution and image size, so the resolutions
    // are swapped and the size is recomputed for the new shape.
    BitmapInfoHeader h = ReadInfoHeader(out.GetDib());
    std::swap(h.xPelsPerMeter, h.yPelsPerMeter);
    h.sizeImage = static_cast<uint32_t>(out.GetLayout()->imageBytes);
    WriteInfoHeader(out.GetDib(), h);
    return out;
}

CImage Convolve(const CImage& image, std::string_view text) {
    // The kernel text read plainly: numbers in order.
    std::vector<int64_t> n;
    // Each run of digits, optionally led by a minus, becomes one number, and every other character
    // separates them. The numbers are, in order: divisor, offset, kernel size N, then N*N weights
    // row by row.
    for (size_t i = 0; i < text.size();) {
        if ((text[i] >= '0' && text[i] <= '9') || text[i] == '-') {
            size_t end = i + 1;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            n.push_back(std::stoll(std::string(text.substr(i, end - i))));
            i = end;
        } else {
            ++i;
        }
    }
    const int64_t D = n[0], O = n[1];
    const int N = static_cast<int>(n[2]);
    const int32_t W = image.GetWidth(), H = image.GetHeight();
    CImage out = Blank(image, W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            int64_t sum[3] = {0, 0, 0};
            for (int r = 0; r < N; ++r)
                for (int s = 0; s < N; ++s) {
                    // The kernel is centred on (x, y); with N=3 the taps run from x-1 to x+1. A
                    // tap that falls outside the picture reads the centre pixel instead.
                    int32_t tx = x + s - N / 2, ty = y + r - N / 2;
                    if (tx < 0 || tx >= W || ty < 0 || ty >= H) tx = x, ty = y;
                    const uint32_t p = image.GetPixel(tx, ty);
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += n[3 + r * N + s] * ((p >> (8 * ch)) & 0xFF);
                }
            // Each channel sum is divided by D (truncating toward zero), the offset O is added,
            // and Pack clamps the result.
            out.SetPixel(x, y, Pack(sum[0] / D + O, sum[1] / D + O, sum[2] / D + O));
        }
    return out;
}

}  // namespace vlx::reference
