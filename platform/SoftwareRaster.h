#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/DeviceContext.h"

namespace vlx {

// A device context drawing into a canvas of 24-bit pixels held in memory.
// It stands for a window or a printer page wherever no screen is needed
// (tests, rendering without a desktop) and records what was done to its
// palette so that callers can check selection and restoration.
//
// Device pixel (0, 0) is the top-left corner of the canvas. In the text mode
// a logical unit is a device pixel; in the metric and English modes logical
// y grows upwards from the top edge (the page has negative y) and a logical
// unit is UnitsPerInch(mode) per inch against the canvas resolution.
class SoftwareRaster final : public DeviceContext {
public:
    // Largest canvas, in pixels: enough for a printer page at 600 dpi.
    static constexpr size_t kMaxPixels = size_t{1} << 27;

    // A width x height canvas painted with `fill` (0x00BBGGRR). A size that
    // is negative or above kMaxPixels gives an empty canvas.
    SoftwareRaster(int32_t width, int32_t height, uint32_t fill = 0xFFFFFF);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Device pixel as 0x00BBGGRR; 0 outside the canvas.
    uint32_t GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, uint32_t colour);
    void Fill(uint32_t colour);

    void SetPrinter(bool printer) { printer_ = printer; }
    // The resolution the metric and English modes are scaled against.
    void SetMappingMode(MappingMode mode, int dotsPerInch = 96);
    // Makes the smooth drawing service unavailable (it cannot be opened).
    void SetSmoothAvailable(bool available) { smoothAvailable_ = available; }

    // Logical to device coordinates under the current mapping mode.
    Point ToDevice(Point logical) const;
    // The current clip in device pixels (normalised), if any.
    const std::optional<Rect>& GetDeviceClip() const { return clip_; }

    // What happened to the palette, in order.
    struct PaletteEvent {
        enum Kind { Selected, Restored, RealizedBySmooth };
        Kind kind = Selected;
        std::vector<RgbQuad> colours;  // Selected, RealizedBySmooth
        bool background = false;       // Selected
        int palette = 0;               // the palette current afterwards
    };
    const std::vector<PaletteEvent>& PaletteEvents() const { return paletteEvents_; }
    // 0 is the context's own default palette.
    int CurrentPalette() const { return currentPalette_; }
    int SmoothDrawCount() const { return smoothDraws_; }
    int StretchCount() const { return stretches_; }

    // DeviceContext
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
    bool Blit(const Rect& dest, const Rect& source, const uint8_t* dib, size_t dibSize,
              RasterOp op);

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
    bool printer_ = false;
    MappingMode mode_ = MappingMode::Text;
    int dpi_ = 96;
    bool smoothAvailable_ = true;
    std::optional<Rect> clip_;
    std::vector<PaletteEvent> paletteEvents_;
    int currentPalette_ = 0;
    int nextPalette_ = 1;
    int smoothDraws_ = 0;
    int stretches_ = 0;
};

}  // namespace vlx
