/*
 * Edits the hardware brightness and contrast through an ExposureRows set bound to the source keys
 * (five-character edits, range 1000 either way), plus a gamma flag and its real value. Load and
 * Save handle the exposure rows first, then the gamma flag and edit.
 */
#include "dialogs/CExpositionPropPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

namespace vlx {
namespace {
constexpr int kExposureLimit = 5;
constexpr int kExposureRange = 1000;
constexpr int kGammaColumns = 8;
}  // namespace

CExpositionPropPage::CExpositionPropPage(SettingsStore& store, const std::string& section,
                                         const QtResources& resources, QWidget* parent)
    : SourcePropPage(kDialogId, store, section, resources, parent),
      exposure_{SourceKey::SourceBrightness, SourceKey::SourceContrast, kExposureLimit, kExposureRange} {
    MakeExposureRows(exposure_);
    useGamma_ = MakeCheck(1135);
    gamma_ = MakeEdit(1136, kGammaColumns);

    QGroupBox* group = MakeGroup("group");
    auto* grid = new QGridLayout(group);
    AddExposureRows(grid, exposure_);
    // The gamma check box and its edit share row 2, under the two exposure rows.
    grid->addWidget(useGamma_, 2, 0);
    grid->addWidget(gamma_, 2, 1);
    grid->setColumnStretch(3, 1);

    LayOutWithNote({group});
}

void CExpositionPropPage::LoadValues() {
    LoadExposureRows(exposure_);
    useGamma_->setChecked(Settings().GetFlag(SourceKey::UseGamma));
    gamma_->setText(RealText(SourceKey::GammaValue));
}

void CExpositionPropPage::SaveValues() {
    SaveExposureRows(exposure_);
    Settings().SetFlag(SourceKey::UseGamma, useGamma_->isChecked());
    SaveEdit(SourceKey::GammaValue, gamma_);
}

}  // namespace vlx
