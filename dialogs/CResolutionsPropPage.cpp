/*
 * Edits manual resolution ranges for both axes, with one Axis record each holding the check box,
 * the minimum and maximum edits and their setting keys. The constructor fills the keys, then
 * MakeAxis builds each group's widgets. LoadValues and SaveValues run the same steps over both
 * axes, showing the limits as integers capped at six characters.
 */
#include "dialogs/CResolutionsPropPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

namespace vlx {
namespace {
constexpr int kResolutionLimit = 6;
}

CResolutionsPropPage::CResolutionsPropPage(SettingsStore& store, const std::string& section,
                                           const QtResources& resources, QWidget* parent)
    : SourcePropPage(kDialogId, store, section, resources, parent) {
    horizontal_.manualKey = SourceKey::UseManualResX;
    horizontal_.minimumKey = SourceKey::SrcMinResX;
    horizontal_.maximumKey = SourceKey::SrcMaxResX;
    vertical_.manualKey = SourceKey::UseManualResY;
    vertical_.minimumKey = SourceKey::SrcMinResY;
    vertical_.maximumKey = SourceKey::SrcMaxResY;

    // MakeAxis takes the maximum's id after the minimum's, so the horizontal minimum is 1102 and
    // its maximum 1101.
    LayOutWithNote({MakeAxis(horizontal_, "horizontal", 1100, 1102, 1101),
                    MakeAxis(vertical_, "vertical", 1103, 1105, 1104)});
}

QGroupBox* CResolutionsPropPage::MakeAxis(Axis& axis, std::string_view title, int check,
                                          int minimum, int maximum) {
    axis.manual = MakeCheck(check);
    axis.minimum = MakeEdit(minimum, kResolutionLimit);
    axis.maximum = MakeEdit(maximum, kResolutionLimit);

    QGroupBox* group = MakeGroup(title);
    auto* grid = new QGridLayout(group);
    // The check box spans the four columns of row 0; the minimum and maximum rows follow it.
    grid->addWidget(axis.manual, 0, 0, 1, 4);
    AddEditRow(grid, 1, axis.minimum, "unit");
    AddEditRow(grid, 2, axis.maximum, "unit");
    grid->setColumnStretch(3, 1);
    return group;
}

void CResolutionsPropPage::LoadValues() {
    for (Axis* axis : {&horizontal_, &vertical_}) {
        axis->manual->setChecked(Settings().GetFlag(axis->manualKey));
        SetLimitedText(axis->minimum, kResolutionLimit, IntegerText(axis->minimumKey));
        SetLimitedText(axis->maximum, kResolutionLimit, IntegerText(axis->maximumKey));
    }
}

void CResolutionsPropPage::SaveValues() {
    for (Axis* axis : {&horizontal_, &vertical_}) {
        Settings().SetFlag(axis->manualKey, axis->manual->isChecked());
        SaveEdit(axis->minimumKey, axis->minimum);
        SaveEdit(axis->maximumKey, axis->maximum);
    }
}

}  // namespace vlx
