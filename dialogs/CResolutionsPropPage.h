#pragma once
#include "dialogs/SourcePropPage.h"

namespace vlx {

// "Résolutions" (dialog 218): manual resolution ranges that replace what the
// source reports. Horizontal: check box 1100, minimum 1102, maximum 1101;
// vertical: check box 1103, minimum 1105, maximum 1104 (dpi).
class CResolutionsPropPage : public SourcePropPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 218;

    CResolutionsPropPage(SettingsStore& store, const std::string& section,
                         const QtResources& resources, QWidget* parent = nullptr);

protected:
    void LoadValues() override;
    void SaveValues() override;

private:
    struct Axis {
        QCheckBox* manual;
        QLineEdit* minimum;
        QLineEdit* maximum;
        SourceKey manualKey, minimumKey, maximumKey;
    };
    QGroupBox* MakeAxis(Axis& axis, std::string_view title, int check, int minimum, int maximum);

    Axis horizontal_{};
    Axis vertical_{};
};

}  // namespace vlx
