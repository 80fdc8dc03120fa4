#pragma once
#include <array>
#include <cstdint>

#include "app/AppSettings.h"
#include "image/CImage.h"
#include "platform/Geometry.h"

namespace vlx {

// The processing options the image menu and the exposure bars set.
struct ProcessingOptions {
    // The eight filters in the order of the image menu.
    enum Filter : int {
        kSharpen = 0,        // "Augmentation de la Netteté"
        kBlur,               // "Flou"
        kFineDetails,        // "Augmentation des détails fin"
        kCoarseDetails,      // "Augmentation des détails brut"
        kDespeckle,          // "Réduction des impuretés"
        kEmboss,             // "Relief"
        kEdges,              // "Contours"
        kLaplace,            // "Laplace"
    };
    static constexpr int kFilterCount = 8;

    int32_t brightness = 0;  // scroll positions, -100..100
    int32_t contrast = 0;
    bool negative = false;
    bool whiteBorders = false;
    bool mirrorH = false;
    bool mirrorV = false;
    int rotation = 0;     // none, 90°, 180°, 270°
    int channel = 0;      // all, red, green, blue
    int descreening = 0;  // none, low, medium, strong
    std::array<bool, kFilterCount> filters{};
};

// One remembered view: the scan as delivered and what the user had on it.
struct ViewSlot {
    CImage image;
    double originX = 0, originY = 0;  // inches, scanner position of pixel (0,0)
    Rect savedSelection{};
    std::array<int32_t, 17> savedOptions{};
};

// The ring of remembered views: up to 15 slots, of which `capacity` are
// used, and the newest, current and oldest indexes.
struct ViewRing {
    std::array<ViewSlot, kMaxViewBuffer> entries;
    int capacity = 5;
    int newest = 0, current = 0, oldest = 0;

    // Frees every slot and resets the indexes.
    void Empty() {
        for (ViewSlot& slot : entries) slot = ViewSlot{};
        newest = current = oldest = 0;
    }
    bool AtOldest() const { return current == oldest; }
    bool AtNewest() const { return current == newest; }
};

// What the scans leave in the panel and the panel's rules read: the preview
// image, the selection on it (in its pixels), the views and the last final
// image.
struct ScanState {
    CImage previewImage;
    Rect selection{};
    double viewOriginX = 0, viewOriginY = 0;
    ViewRing views;
    CImage lastFinalImage;

    bool HasPreview() const {
        return previewImage.GetWidth() > 0 && previewImage.GetHeight() > 0;
    }
    // Forgets the preview and its selection.
    void EmptyPreview() {
        previewImage.Reset();
        selection = Rect{};
    }
};

}  // namespace vlx
