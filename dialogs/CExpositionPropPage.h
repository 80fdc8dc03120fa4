#pragma once
#include "dialogs/SourcePropPage.h"

namespace vlx {

// "Expo. Matérielle" (dialog 216): the exposure sent to the scanner when
// automatic exposure is off. Brightness edit 1020 with arrows 1078, contrast
// edit 1021 with arrows 1080 (-1000 .. 1000), gamma check box 1135 and its
// value in edit 1136.
class CExpositionPropPage : public SourcePropPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 216;

    CExpositionPropPage(SettingsStore& store, const std::string& section,
                        const QtResources& resources, QWidget* parent = nullptr);

protected:
    void LoadValues() override;
    void SaveValues() override;

private:
    ExposureRows exposure_;
    QCheckBox* useGamma_;
    QLineEdit* gamma_;
};

}  // namespace vlx
