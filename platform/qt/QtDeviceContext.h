#pragma once
#include <optional>
#include <span>

#include "platform/DeviceContext.h"

class QPainter;

namespace vlx {

// A device context over an active QPainter: a widget being painted, a
// printer page or an off-screen image. Logical coordinates of the text mode
// are the painter's own coordinates; the metric and English modes are
// scaled against the paint device's logical resolution.
//
// Qt paints in true colour, so palettes are only tracked (selection tokens)
// and never change a pixel. AND and OR combine through Qt's raster
// operations, which raster devices (images, widgets) support; printer pages
// only ever receive straight copies.
class QtDeviceContext final : public DeviceContext {
public:
    // `painter` must be active and outlive this object.
    explicit QtDeviceContext(QPainter& painter, bool printer = false);

    void SetMappingMode(MappingMode mode) { mode_ = mode; }
    // Logical to painter coordinates under the current mapping mode.
    Point ToDevice(Point logical) const;

    bool IsPrinter() const override { return printer_; }
    MappingMode GetMappingMode() const override { return mode_; }
    void SetClipRect(const std::optional<Rect>& clip) override;
    int SelectPalette(std::span<const RgbQuad> colours, bool background) override;
    void RestorePalette(int token) override;
    bool StretchDib(const Rect& dest, const Rect& source, const uint8_t* dib, size_t dibSize,
                    RasterOp op) override;
    bool DrawDibSmooth(const Rect& dest, const Rect& source, const uint8_t* dib, size_t dibSize,
                       bool realizePalette) override;

private:
    bool Draw(const Rect& dest, const Rect& source, const uint8_t* dib, size_t dibSize, RasterOp op,
              bool smooth);

    QPainter& painter_;
    bool printer_;
    MappingMode mode_ = MappingMode::Text;
    std::optional<Rect> clip_;  // painter coordinates, normalised
    int currentPalette_ = 0;
    int nextPalette_ = 1;
};

}  // namespace vlx
