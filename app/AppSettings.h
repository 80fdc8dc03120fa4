#pragma once
#include <cstdint>
#include <string>

#include "platform/SettingsStore.h"

namespace vlx {

// Where the program's values live in the settings store.
inline constexpr const char* kSettingsSection = "Settings";
// The application key itself, for the values kept outside any section.
inline constexpr const char* kApplicationSection = "";

inline constexpr int kViewNotPlaced = -5000;
inline constexpr int kMaxViewBuffer = 15;

// The control panel's persistent values, as one table with their defaults.
// Loading clamps the view-buffer size to 1..15; everything else is kept as
// stored (the exposure means are clamped where they are used).
struct PanelSettings {
    int32_t ignoreDisconnectScanner = 0;
    int32_t frameX = 1, frameY = 1;
    int32_t viewX = kViewNotPlaced, viewY = kViewNotPlaced;
    int32_t viewWidth = 300, viewHeight = 300;
    int32_t currentImageType = 0;
    int32_t ditheringMethode = 1;
    int32_t currentUnits = 0;
    int32_t currentResX = 300, currentResY = 300;
    int32_t sameResolutions = 1;
    int32_t destResX = 300, destResY = 300;
    int32_t useAutoBright = 0;
    int32_t sonAcquisition = 1;
    int32_t previewOnLaunch = 0;
    int32_t useFileXfer = 0;
    int32_t showTwainUI = 0;
    int32_t nbrImagesFifo = 5;

    // The print values, owned by printing; loaded here, saved there.
    struct Print {
        int32_t position = 0;
        int32_t dimY = 297, dimX = 210;
        int32_t typeTaille = 0;
        int32_t echelle = 100;
        int32_t keepRatio = 1;
        int32_t contraste = 0, lumiere = 0;
        int32_t niveauRouge = 1000, niveauVert = 1000, niveauBleu = 1000;
        int32_t teinte = 0, saturation = 0;
        std::string gamma = "1.000";
    } print;

    int32_t checkNewVersion = 1;
    int32_t checkNVLastDate = 0;

    // Reads every value in the table's order ("IgnoreDisconnectScanner" first).
    static PanelSettings Load(const SettingsStore& store);

    // Writes the values the panel saves when the user quits, in their order.
    // The window positions are left alone when `withWindowPositions` is false
    // (the panel is minimised). Write failures are ignored.
    void Save(SettingsStore& store, bool withWindowPositions) const;
};

// The update check at start-up is due when it is switched on and the last
// check is strictly older than seven days.
bool IsUpdateCheckDue(int32_t checkNewVersion, int32_t lastCheck, int64_t now);

// The mean brightness or contrast stored for an image type (0..5), clamped to
// -100..100. `contrast` chooses which of the two.
int32_t LoadExposureMean(const SettingsStore& store, int imageType, bool contrast);

}  // namespace vlx
