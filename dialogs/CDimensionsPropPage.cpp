/*
 * Edits the fallback bed size and its force flag. LoadValues shows the stored width and height as
 * reals capped at ten characters, along with the flag's state, and SaveValues writes the edits
 * back through SaveEdit and stores the check box.
 */
#include "dialogs/CDimensionsPropPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

namespace vlx {
namespace {
constexpr int kSizeLimit = 10;
}

CDimensionsPropPage::CDimensionsPropPage(SettingsStore& store, const std::string& section,
                                         const QtResources& resources, QWidget* parent)
    : SourcePropPage(kDialogId, store, section, resources, parent) {
    width_ = MakeEdit(1007, kSizeLimit);
    height_ = MakeEdit(1008, kSizeLimit);
    force_ = MakeCheck(1194);

    QGroupBox* group = MakeGroup("group");
    auto* grid = new QGridLayout(group);
    AddEditRow(grid, 0, width_, "unit");
    AddEditRow(grid, 1, height_, "unit");
    grid->setColumnStretch(3, 1);
    // The force check box spans all four columns of row 2, under the width and height rows.
    grid->addWidget(force_, 2, 0, 1, 4);

    LayOutWithNote({group});
}

void CDimensionsPropPage::LoadValues() {
    SetLimitedText(width_, kSizeLimit, RealText(SourceKey::DimScanX));
    SetLimitedText(height_, kSizeLimit, RealText(SourceKey::DimScanY));
    force_->setChecked(Settings().GetFlag(SourceKey::DimScanForceManual));
}

void CDimensionsPropPage::SaveValues() {
    SaveEdit(SourceKey::DimScanX, width_);
    SaveEdit(SourceKey::DimScanY, height_);
    Settings().SetFlag(SourceKey::DimScanForceManual, force_->isChecked());
}

}  // namespace vlx
