#include "dialogs/CExpoLogiciellePropPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <tuple>

#include "dialogs/UpDownControl.h"

namespace vlx {
namespace {
constexpr int kAdjustLimit = 4;
constexpr int kAdjustRange = 100;
}  // namespace

CExpoLogiciellePropPage::CExpoLogiciellePropPage(SettingsStore& store, const std::string& section,
                                                 const QtResources& resources, QWidget* parent)
    : SourcePropPage(kDialogId, store, section, resources, parent) {
    brightness_ = MakeEdit(1020, kAdjustLimit);
    brightnessArrows_ = MakeUpDown(1078, brightness_);
    contrast_ = MakeEdit(1021, kAdjustLimit);
    contrastArrows_ = MakeUpDown(1080, contrast_);

    QGroupBox* group = MakeGroup("group");
    auto* grid = new QGridLayout(group);
    grid->addWidget(MakeLabel("1020", brightness_), 0, 0);
    grid->addWidget(EditWithArrows(brightness_, brightnessArrows_), 0, 1);
    grid->addWidget(MakeLabel("range"), 0, 2);
    grid->addWidget(MakeLabel("1021", contrast_), 1, 0);
    grid->addWidget(EditWithArrows(contrast_, contrastArrows_), 1, 1);
    grid->addWidget(MakeLabel("range"), 1, 2);
    grid->setColumnStretch(3, 1);

    QLabel* note = MakeLabel("note");
    note->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(note);
    layout->addStretch(1);
}

void CExpoLogiciellePropPage::LoadValues() {
    for (auto [edit, arrows, key] :
         {std::tuple{brightness_, brightnessArrows_, SourceKey::LogicalBrightnessAdjust},
          std::tuple{contrast_, contrastArrows_, SourceKey::LogicalContrastAdjust}}) {
        edit->setMaxLength(kAdjustLimit);
        arrows->SetRange(-kAdjustRange, kAdjustRange);
        arrows->SetPos(Settings().GetInt(key));
    }
}

void CExpoLogiciellePropPage::SaveValues() {
    SaveEdit(SourceKey::LogicalBrightnessAdjust, brightness_);
    SaveEdit(SourceKey::LogicalContrastAdjust, contrast_);
}

}  // namespace vlx
