#pragma once
#include "dialogs/SourcePropPage.h"

namespace vlx {

// "Couleurs" (dialog 219): the software colour corrections applied to every
// scan. Invert check box 1099; colour gains in thousandths, red 1009/1010,
// green 1011/1012, blue 1013/1014 (edit/arrows, 0 .. 32767); hue 1137/1138
// and saturation 1139/1140 (-100 .. 100); gamma 1141 with arrows 1142.
class CCouleursPropPage : public SourcePropPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 219;

    CCouleursPropPage(SettingsStore& store, const std::string& section,
                      const QtResources& resources, QWidget* parent = nullptr);

    // One click of the gamma arrows: the edit's value plus or minus 0.1,
    // written with three decimals unless it would fall below 0.
    void StepGamma(int delta);

protected:
    void LoadValues() override;
    void SaveValues() override;

private:
    struct Gain {
        QLineEdit* edit;
        UpDownControl* arrows;
        SourceKey key;
    };

    QCheckBox* invert_;
    Gain gains_[3]{};
    QLineEdit* hue_;
    UpDownControl* hueArrows_;
    QLineEdit* saturation_;
    UpDownControl* saturationArrows_;
    QLineEdit* gamma_;
    UpDownControl* gammaArrows_;
};

}  // namespace vlx
