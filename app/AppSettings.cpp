/*
 * Loads and saves the control panel's values in the "Settings" section of the settings store. A
 * key that is missing falls back to the field's default in the struct. Load reads every field,
 * including the print values and the update-check fields. Save writes only the window positions,
 * the scan values and the panel options, so the print values and the update-check fields are left
 * as stored. Two free helpers decide whether an update check is due and read the stored exposure
 * mean for an image type.
 */
#include "app/AppSettings.h"

#include <algorithm>

namespace vlx {

PanelSettings PanelSettings::Load(const SettingsStore& store) {
    PanelSettings s;
    // Every read goes through this lambda, so all keys come from one section. Each call passes the
    // field's current value as the fallback, so an absent key keeps the struct default.
    const auto get = [&](const char* key, int32_t fallback) {
        return store.GetInt(kSettingsSection, key, fallback);
    };
    s.ignoreDisconnectScanner = get("IgnoreDisconnectScanner", s.ignoreDisconnectScanner);
    s.frameX = get("FrameX", s.frameX);
    s.frameY = get("FrameY", s.frameY);
    s.viewX = get("ViewX", s.viewX);
    s.viewY = get("ViewY", s.viewY);
    s.viewWidth = get("ViewWidth", s.viewWidth);
    s.viewHeight = get("ViewHeight", s.viewHeight);
    s.currentImageType = get("CurrentImageType", s.currentImageType);
    s.ditheringMethode = get("DitheringMethode", s.ditheringMethode);
    s.currentUnits = get("CurrentUnits", s.currentUnits);
    s.currentResX = get("CurrentResX", s.currentResX);
    s.currentResY = get("CurrentResY", s.currentResY);
    s.sameResolutions = get("SameResolutions", s.sameResolutions);
    s.destResX = get("DestResX", s.destResX);
    s.destResY = get("DestResY", s.destResY);
    s.useAutoBright = get("UseAutoBright", s.useAutoBright);
    s.sonAcquisition = get("SonAcquisition", s.sonAcquisition);
    s.previewOnLaunch = get("PreviewOnLaunch", s.previewOnLaunch);
    s.useFileXfer = get("UseFileXfer", s.useFileXfer);
    s.showTwainUI = get("ShowTwainUI", s.showTwainUI);
    // Only this field is range-checked on load: a stored 0 becomes 1, and a stored 40 becomes
    // kMaxViewBuffer (15).
    s.nbrImagesFifo = std::clamp(get("NbrImagesFifo", s.nbrImagesFifo), 1, kMaxViewBuffer);
    Print& p = s.print;
    p.position = get("ImpressionPosition", p.position);
    p.dimY = get("ImpressionDimY", p.dimY);
    p.dimX = get("ImpressionDimX", p.dimX);
    p.typeTaille = get("ImpressionTypeTaille", p.typeTaille);
    p.echelle = get("ImpressionEchelle", p.echelle);
    p.keepRatio = get("ImpressionKeepRatio", p.keepRatio);
    p.contraste = get("ImpressionContraste", p.contraste);
    p.lumiere = get("ImpressionLumiere", p.lumiere);
    p.niveauRouge = get("ImpressionNiveauRouge", p.niveauRouge);
    p.niveauVert = get("ImpressionNiveauVert", p.niveauVert);
    p.niveauBleu = get("ImpressionNiveauBleu", p.niveauBleu);
    p.teinte = get("ImpressionTeinte", p.teinte);
    p.saturation = get("ImpressionSaturation", p.saturation);
    // The gamma is kept as text, not as an integer, so it is read with GetString and falls back to
    // "1.000".
    p.gamma = store.GetString(kSettingsSection, "ImpressionGamma", p.gamma);
    s.checkNewVersion = get("CheckNewVersion", s.checkNewVersion);
    s.checkNVLastDate = get("CheckNVLastDate", s.checkNVLastDate);
    return s;
}

void PanelSettings::Save(SettingsStore& store, bool withWindowPositions) const {
    const auto set = [&](const char* key, int32_t value) {
        store.SetInt(kSettingsSection, key, value);
    };
    // When this is false the six position keys are not touched, so the stored ones from an earlier
    // save survive.
    if (withWindowPositions) {
        set("ViewX", viewX);
        set("ViewY", viewY);
        set("ViewWidth", viewWidth);
        set("ViewHeight", viewHeight);
        set("FrameX", frameX);
        set("FrameY", frameY);
    }
    set("CurrentImageType", currentImageType);
    set("DitheringMethode", ditheringMethode);
    // The resolution edits hold unsigned numbers.
    store.SetUInt(kSettingsSection, "CurrentResX", static_cast<uint32_t>(currentResX));
    store.SetUInt(kSettingsSection, "CurrentResY", static_cast<uint32_t>(currentResY));
    set("SameResolutions", sameResolutions);
    store.SetUInt(kSettingsSection, "DestResX", static_cast<uint32_t>(destResX));
    store.SetUInt(kSettingsSection, "DestResY", static_cast<uint32_t>(destResY));
    set("CurrentUnits", currentUnits);
    set("UseAutoBright", useAutoBright);
    set("IgnoreDisconnectScanner", ignoreDisconnectScanner);
    set("SonAcquisition", sonAcquisition);
    set("PreviewOnLaunch", previewOnLaunch);
    set("UseFileXfer", useFileXfer);
    set("ShowTwainUI", showTwainUI);
    set("NbrImagesFifo", nbrImagesFifo);
}

bool IsUpdateCheckDue(int32_t checkNewVersion, int32_t lastCheck, int64_t now) {
    constexpr int64_t kSevenDays = 7 * 86400;
    // lastCheck is widened to 64 bits before the compare. With now = 1,000,000 the limit is
    // 395,200: a lastCheck of 395,199 is due, while 395,200 is not. A checkNewVersion of 0 is
    // never due.
    return checkNewVersion != 0 && static_cast<int64_t>(lastCheck) < now - kSevenDays;
}

int32_t LoadExposureMean(const SettingsStore& store, int imageType, bool contrast) {
    // These are indexed by imageType 0..5. For example, contrast with type 3 builds the key
    // "ContrasteMoyen256NG".
    static constexpr const char* kSuffix[] = {"24", "256col", "16col", "256NG", "16NG", "NB"};
    // An out-of-range type returns 0 before the array is indexed, and it reads nothing from the
    // store.
    if (imageType < 0 || imageType > 5) return 0;
    std::string key = contrast ? "ContrasteMoyen" : "LumiereMoyenne";
    key += kSuffix[imageType];
    // A missing key reads as 0. A stored 250 returns 100, and -300 returns -100.
    return std::clamp(store.GetInt(kSettingsSection, key, 0), -100, 100);
}

}  // namespace vlx
