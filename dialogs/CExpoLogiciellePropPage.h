#pragma once
#include "dialogs/SourcePropPage.h"

namespace vlx {

// "Expo. Logicielle" (dialog 223): the brightness and contrast the program
// applies to every scan after the colour corrections. Brightness edit 1020
// with arrows 1078, contrast edit 1021 with arrows 1080 (-100 .. 100).
class CExpoLogiciellePropPage : public SourcePropPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 223;

    CExpoLogiciellePropPage(SettingsStore& store, const std::string& section,
                            const QtResources& resources, QWidget* parent = nullptr);

protected:
    void LoadValues() override;
    void SaveValues() override;

private:
    ExposureRows adjust_;
};

}  // namespace vlx
