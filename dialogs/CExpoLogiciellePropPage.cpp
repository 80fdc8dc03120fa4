/*
 * Edits the software brightness and contrast through one ExposureRows set bound to the logical
 * adjust keys, with four-character edits and a range of 100 either way.
 */
#include "dialogs/CExpoLogiciellePropPage.h"

#include <QGridLayout>
#include <QGroupBox>

namespace vlx {
namespace {
constexpr int kAdjustLimit = 4;
constexpr int kAdjustRange = 100;
}  // namespace

CExpoLogiciellePropPage::CExpoLogiciellePropPage(SettingsStore& store, const std::string& section,
                                                 const QtResources& resources, QWidget* parent)
    : SourcePropPage(kDialogId, store, section, resources, parent),
      adjust_{SourceKey::LogicalBrightnessAdjust, SourceKey::LogicalContrastAdjust, kAdjustLimit, kAdjustRange} {
    // The rows' widgets are created here, before AddExposureRows places them in the grid.
    MakeExposureRows(adjust_);

    QGroupBox* group = MakeGroup("group");
    auto* grid = new QGridLayout(group);
    AddExposureRows(grid, adjust_);
    grid->setColumnStretch(3, 1);

    LayOutWithNote({group});
}

void CExpoLogiciellePropPage::LoadValues() { LoadExposureRows(adjust_); }

void CExpoLogiciellePropPage::SaveValues() { SaveExposureRows(adjust_); }

}  // namespace vlx
