/*
 * Draws packed bitmaps through a QPainter and maps logical coordinates onto it. Draw, which
 * StretchDib and DrawDibSmooth share, validates the bitmap and maps the destination corners
 * through ToDevice. It then clips the source rectangle to the picture, decodes only that part into
 * an RGB32 QImage, mirrors it when source and destination run opposite ways, and paints it into
 * the matching part of the target under the stored clip and raster operation. The clip rectangle
 * is stored already in painter coordinates, and the palette calls only hand out tokens.
 */
#include "platform/qt/QtDeviceContext.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "platform/DibPixels.h"

namespace vlx {

namespace {

int32_t Saturate(double v) {
    // NaN becomes 0 and values out of range are clamped to the int32 limits, so the cast never
    // overflows.
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

QPainter::CompositionMode ModeOf(RasterOp op) {
    switch (op) {
        case RasterOp::And: return QPainter::RasterOp_SourceAndDestination;
        case RasterOp::Or: return QPainter::RasterOp_SourceOrDestination;
        case RasterOp::Copy: break;
    }
    // Copy, and any value outside the enum, fall through to a plain source copy.
    return QPainter::CompositionMode_Source;
}

// The part [x0, x1) x [y0, y1) of the picture (top line 0) as an opaque image.
QImage DecodeRegion(const uint8_t* dib, const DibLayout& layout, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1) {
    // Draw checks that x0<x1 and y0<y1 lie inside the picture before calling this.
    QImage image(x1 - x0, y1 - y0, QImage::Format_RGB32);
    if (image.isNull()) return image;
    const RgbQuad* table = DibPalette(dib);
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* line = DibTopDownRow(dib, layout, y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y - y0));
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t c = DibPixelColour(line, x, layout, table);
            *out++ = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
        }
    }
    return image;
}

}  // namespace

QtDeviceContext::QtDeviceContext(QPainter& painter, bool printer)
    : painter_(painter), printer_(printer) {}

Point QtDeviceContext::ToDevice(Point logical) const {
    const int upi = UnitsPerInch(mode_);
    const QPaintDevice* device = painter_.device();
    // When UnitsPerInch gives 0, or the painter has no device, coordinates pass through unchanged.
    if (upi == 0 || !device) return logical;
    const double sx = double(device->logicalDpiX()) / upi;
    const double sy = double(device->logicalDpiY()) / upi;
    // Logical y grows upward, so it is negated: at 96 dpi and 1000 units per inch, (500, 250)
    // becomes (48, -24).
    return Point{Saturate(std::round(logical.x * sx)), Saturate(std::round(-logical.y * sy))};
}

void QtDeviceContext::SetClipRect(const std::optional<Rect>& clip) {
    if (!clip) {
        clip_.reset();
        return;
    }
    const Point a = ToDevice({clip->left, clip->top});
    const Point b = ToDevice({clip->right, clip->bottom});
    // The corners are sorted after mapping, because the y flip puts top below bottom.
    clip_ = Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int QtDeviceContext::SelectPalette(std::span<const RgbQuad>, bool) {
    const int previous = currentPalette_;
    // Each selection gets a new token and returns the previous one, which RestorePalette puts
    // back; no colour changes.
    currentPalette_ = nextPalette_++;
    return previous;
}

void QtDeviceContext::RestorePalette(int token) { currentPalette_ = token; }

bool QtDeviceContext::StretchDib(const Rect& dest, const Rect& source, const uint8_t* dib,
                                 size_t dibSize, RasterOp op) {
    return Draw(dest, source, dib, dibSize, op, false);
}

bool QtDeviceContext::DrawDibSmooth(const Rect& dest, const Rect& source, const uint8_t* dib,
                                    size_t dibSize, bool) {
    return Draw(dest, source, dib, dibSize, RasterOp::Copy, true);
}

bool QtDeviceContext::Draw(const Rect& dest, const Rect& source, const uint8_t* dib, size_t dibSize,
                           RasterOp op, bool smooth) {
    const auto layout = ValidateDib(dib, dibSize);
    if (!layout) return false;

    const Point a = ToDevice({dest.left, dest.top});
    const Point b = ToDevice({dest.right, dest.bottom});
    // Mirroring follows from destination and source running opposite ways; when both are reversed,
    // the two cancel.
    const bool mirrorX = (b.x < a.x) != (source.right < source.left);
    const bool mirrorY = (b.y < a.y) != (source.bottom < source.top);
    const double dl = std::min(a.x, b.x), dt = std::min(a.y, b.y);
    const double dw = std::abs(double(b.x) - a.x), dh = std::abs(double(b.y) - a.y);
    const int64_t sx0 = std::min(source.left, source.right),
                  sy0 = std::min(source.top, source.bottom);
    const int64_t sw = std::abs(int64_t(source.right) - source.left);
    const int64_t sh = std::abs(int64_t(source.bottom) - source.top);
    // An empty destination or source draws nothing but still counts as success.
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return true;

    // Only the part of the source that lies on the picture is drawn, at the
    // place it would have had.
    const int32_t x0 = int32_t(std::max<int64_t>(sx0, 0));
    const int32_t y0 = int32_t(std::max<int64_t>(sy0, 0));
    const int32_t x1 = int32_t(std::min<int64_t>(sx0 + sw, layout->width));
    const int32_t y1 = int32_t(std::min<int64_t>(sy0 + sh, layout->height));
    if (x1 <= x0 || y1 <= y0) return true;
    // The fractions place the visible part within the whole. A source of 0..100 on a picture 60
    // wide gives fx0 = 0 and fx1 = 0.6, so the image fills the left 60% of the destination.
    double fx0 = double(x0 - sx0) / sw, fx1 = double(x1 - sx0) / sw;
    double fy0 = double(y0 - sy0) / sh, fy1 = double(y1 - sy0) / sh;
    // Under mirroring the visible part moves to the opposite side: 0..0.6 becomes 0.4..1.
    if (mirrorX) std::tie(fx0, fx1) = std::pair(1 - fx1, 1 - fx0);
    if (mirrorY) std::tie(fy0, fy1) = std::pair(1 - fy1, 1 - fy0);
    const QRectF target(dl + fx0 * dw, dt + fy0 * dh, (fx1 - fx0) * dw, (fy1 - fy0) * dh);

    QImage image = DecodeRegion(dib, *layout, x0, y0, x1, y1);
    if (image.isNull()) return false;
    if (mirrorX || mirrorY) image = image.mirrored(mirrorX, mirrorY);

    // An empty clip rectangle leaves nothing visible, so success is returned without painting.
    if (clip_ && clip_->IsEmpty()) return true;
    // save and restore keep the clip, composition mode and render hint from carrying over to later
    // painting with this painter.
    painter_.save();
    // A QRect made from two points includes both corners, so right and bottom are stepped back by
    // one to keep the clip half-open.
    if (clip_)
        painter_.setClipRect(
            QRect(QPoint(clip_->left, clip_->top), QPoint(clip_->right - 1, clip_->bottom - 1)),
            Qt::IntersectClip);
    painter_.setCompositionMode(ModeOf(op));
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter_.drawImage(target, image);
    painter_.restore();
    return true;
}

}  // namespace vlx
