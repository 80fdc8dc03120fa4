/*
 * Turns a probe record into text and maps status ids to built-in French messages. FormatSourceCaps
 * feeds each field of SourceCaps, then each of its corrections, through a small line builder that
 * writes one "field=value" line per call. The builder escapes control characters in texts that
 * come from the source, and it writes reals with std::to_chars so the decimal separator never
 * depends on the locale.
 */
#include "twain/SourceCaps.h"

#include <charconv>

namespace vlx {

const char* SourceStatusText(int statusId) {
    // An id with no case here, such as 2005, falls through to the empty string.
    switch (statusId) {
    case kStatusNone: return "Aucune";
    case kStatusBadIdentity: return "Identité source non valide";
    case kStatusOffline: return "La source est éteinte ou non connectée";
    case kStatusNotCompatible: return "La source n'est pas compatible Twain 1.6";
    case kStatusNoPixelType: return "Aucune profondeur de couleur disponible";
    case kStatusNoBedSize: return "Les dimensions physiques du scanner sont nulles";
    case kStatusBadResolutionsX: return "Les résolutions horizontales du scanner sont aberrantes";
    case kStatusBadResolutionsY: return "Les résolutions verticales du scanner sont aberrantes";
    case kStatusResolutionsUnknown: return "Impossible de déterminer les résolutions du scanner";
    }
    return "";
}

namespace {

// Accumulates the record's text; each Add call appends exactly one line, so the order of the calls
// is the order of the output.
class Lines {
public:
    void Add(const char* field, const std::string& value) {
        text_ += field;
        text_ += '=';
        text_ += value;
        text_ += '\n';
    }
    // Texts come from the source: a control character in one would break
    // the one-line-per-field shape.
    void AddText(const char* field, const std::string& value) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string safe;
        for (char ch : value) {
            auto c = static_cast<unsigned char>(ch);
            // Bytes below 0x20 and DEL become a four-character escape, so a tab (0x09) becomes
            // "\x09"; bytes from 0x80 up pass unchanged, so multi-byte UTF-8 text is kept.
            if (c < 0x20 || c == 0x7F) {
                safe += "\\x";
                safe += kHex[c >> 4];
                safe += kHex[c & 0xF];
            } else {
                safe += ch;
            }
        }
        Add(field, safe);
    }
    // Booleans are written as 1 and 0.
    void Add(const char* field, bool value) { Add(field, std::string(value ? "1" : "0")); }
    void Add(const char* field, int32_t value) { Add(field, std::to_string(value)); }
    // std::to_chars with fixed format and precision 3 ignores the locale: 8.5 gives "8.500" and
    // -0.001 gives "-0.001". The 400-byte buffer holds the widest fixed form of a double, and a
    // conversion error is written as "nan".
    void Add(const char* field, double value) {
        char buffer[400];
        auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
        Add(field, ec == std::errc() ? std::string(buffer, end) : std::string("nan"));
    }
    // Moves the text out, so the builder is read once, at the end.
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

}  // namespace

// Texts go through AddText, while numbers and flags go through the typed Add overloads, each
// chosen by the field's type.
std::string FormatSourceCaps(const SourceCaps& caps) {
    Lines out;
    out.AddText("productName", caps.productName);
    out.AddText("productFamily", caps.productFamily);
    out.AddText("manufacturer", caps.manufacturer);
    out.Add("valid", caps.valid);
    out.AddText("statusText", caps.statusText);
    out.Add("statusId", caps.statusId);
    out.Add("xMin", caps.xMin);
    out.Add("xMax", caps.xMax);
    out.Add("xStep", caps.xStep);
    out.Add("yMin", caps.yMin);
    out.Add("yMax", caps.yMax);
    out.Add("yStep", caps.yStep);
    out.Add("manualResX", caps.manualResX);
    out.Add("manualResY", caps.manualResY);
    out.Add("bedWidth", caps.bedWidth);
    out.Add("bedHeight", caps.bedHeight);
    out.Add("sizeFromSource", caps.sizeFromSource);
    out.Add("pixelFlavourSet", caps.pixelFlavourSet);
    out.Add("uiControllable", caps.uiControllable);
    out.Add("autoBrightSupported", caps.autoBrightSupported);
    out.Add("bmpFileTransfer", caps.bmpFileTransfer);
    out.Add("hasRgb", caps.hasRgb);
    out.Add("hasPalette", caps.hasPalette);
    out.Add("hasGrey", caps.hasGrey);
    out.Add("hasBlackWhite", caps.hasBlackWhite);
    // The correction lines use the settings key names of SourceSettings, in the order of the
    // fields of SourceCorrections.
    const SourceCorrections& c = caps.corrections;
    out.Add("InverseScannerColors", c.inverseScannerColors);
    out.Add("SourceBrightness", c.sourceBrightness);
    out.Add("SourceContrast", c.sourceContrast);
    out.Add("UseGamma", c.useGamma);
    out.Add("GammaValue", c.gammaValue);
    out.Add("SourceCorrectColorRouge", c.gainRed);
    out.Add("SourceCorrectColorVert", c.gainGreen);
    out.Add("SourceCorrectColorBleu", c.gainBlue);
    out.Add("HueCorrection", c.hue);
    out.Add("SaturationCorrection", c.saturation);
    out.Add("LogicalGammaCorrection", c.logicalGamma);
    out.Add("LogicalBrightnessAdjust", c.logicalBrightness);
    out.Add("LogicalContrastAdjust", c.logicalContrast);
    return out.Take();
}

}  // namespace vlx
