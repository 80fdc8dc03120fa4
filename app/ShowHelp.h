#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace vlx {

// The help topics, one per dialog that answers F1.
namespace help {
inline constexpr const char* kControlPanel = "Cmdi";
inline constexpr const char* kApplyStyle = "CmdiAppstyle";
inline constexpr const char* kExternalPrograms = "MenuPrefCfgSoft";
inline constexpr const char* kSourceConfiguration = "MenuPrefCfgsrc";
inline constexpr const char* kImageBuffer = "MenuPrefBufimg";
inline constexpr const char* kExposureAverages = "MenuPrefMoyExp";
inline constexpr const char* kSourceInformation = "MenuFileInfsrc";
inline constexpr const char* kPrintParameters = "MenuFileParprn";
inline constexpr const char* kStackManagement = "MenuFileGestpile";
inline constexpr const char* kImageWindow = "Fwin";
inline constexpr const char* kLightContrast = "FwinTrtLumcon";
inline constexpr const char* kColourCorrection = "FwinTrtCrccol";
inline constexpr const char* kTransparentColour = "FwinTrtTrcol";
inline constexpr const char* kCrop = "FwinTrtCut";
}  // namespace help

// The help page address: <program folder>/Help/<page>, with "#topic" when the
// topic is not empty.
QUrl HelpUrl(const QString& programDir, const QString& page, const QString& topic);

// Opens the help page of the current resources at `topic` with the desktop's
// browser. The opener is replaceable so that tests see the address.
class HelpLauncher {
public:
    using Opener = std::function<bool(const QUrl&)>;

    HelpLauncher(QString programDir, std::function<QString()> pageName, Opener opener = {});

    bool ShowHelp(const QString& topic) const;

private:
    QString programDir_;
    std::function<QString()> pageName_;
    Opener opener_;
};

}  // namespace vlx
