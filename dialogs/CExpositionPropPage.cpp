#include "dialogs/CExpositionPropPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <tuple>

#include "dialogs/UpDownControl.h"

namespace vlx {
namespace {
constexpr int kExposureLimit = 5;
constexpr int kExposureRange = 1000;
constexpr int kGammaColumns = 8;
}  // namespace

CExpositionPropPage::CExpositionPropPage(SettingsStore& store, const std::string& section,
                                         const QtResources& resources, QWidget* parent)
    : SourcePropPage(kDialogId, store, section, resources, parent) {
    brightness_ = MakeEdit(1020, kExposureLimit);
    brightnessArrows_ = MakeUpDown(1078, brightness_);
    contrast_ = MakeEdit(1021, kExposureLimit);
    contrastArrows_ = MakeUpDown(1080, contrast_);
    useGamma_ = MakeCheck(1135);
    gamma_ = MakeEdit(1136, kGammaColumns);

    QGroupBox* group = MakeGroup("group");
    auto* grid = new QGridLayout(group);
    grid->addWidget(MakeLabel("1020", brightness_), 0, 0);
    grid->addWidget(EditWithArrows(brightness_, brightnessArrows_), 0, 1);
    grid->addWidget(MakeLabel("range"), 0, 2);
    grid->addWidget(MakeLabel("1021", contrast_), 1, 0);
    grid->addWidget(EditWithArrows(contrast_, contrastArrows_), 1, 1);
    grid->addWidget(MakeLabel("range"), 1, 2);
    grid->addWidget(useGamma_, 2, 0);
    grid->addWidget(gamma_, 2, 1);
    grid->setColumnStretch(3, 1);

    QLabel* note = MakeLabel("note");
    note->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(note);
    layout->addStretch(1);
}

void CExpositionPropPage::LoadValues() {
    for (auto [edit, arrows, key] :
         {std::tuple{brightness_, brightnessArrows_, SourceKey::SourceBrightness},
          std::tuple{contrast_, contrastArrows_, SourceKey::SourceContrast}}) {
        edit->setMaxLength(kExposureLimit);
        arrows->SetRange(-kExposureRange, kExposureRange);
        arrows->SetPos(Settings().GetInt(key));
    }
    useGamma_->setChecked(Settings().GetFlag(SourceKey::UseGamma));
    gamma_->setText(RealText(SourceKey::GammaValue));
}

void CExpositionPropPage::SaveValues() {
    SaveEdit(SourceKey::SourceBrightness, brightness_);
    SaveEdit(SourceKey::SourceContrast, contrast_);
    Settings().SetFlag(SourceKey::UseGamma, useGamma_->isChecked());
    SaveEdit(SourceKey::GammaValue, gamma_);
}

}  // namespace vlx
