/*
 * Builds the colour-correction property page and moves its values between the widgets and the
 * source's settings. The constructor creates the invert check box, three gain rows from a table of
 * control ids and setting keys, and hue, saturation and gamma rows; LoadValues fills them from
 * Settings() and SaveValues writes them back. Gains, hue and saturation are integer arrows bound
 * to their edits, while gamma is a real whose arrows step it through StepGamma.
 */
#include "dialogs/CCouleursPropPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>
#include <string>
#include <tuple>

#include "dialogs/UpDownControl.h"

namespace vlx {
namespace {

constexpr int kGainLimit = 5;
constexpr int kGainMaximum = 32767;
constexpr int kPercentLimit = 4;
constexpr int kPercentRange = 100;
constexpr int kGammaLimit = 8;

// The edit read as a real the way the C library reads one: leading blanks,
// the longest number that follows, 0 when none does.
double LeadingReal(const QString& text) {
    // from_chars neither skips blanks nor accepts a leading '+', so both are stripped first.
    const std::string s = text.trimmed().toStdString();
    std::string_view digits = s;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    // from_chars reads the longest number it can: "1.5x" gives 1.5, while "abc" fails and gives 0;
    // a result that is out of range or infinite also gives 0.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

}  // namespace

CCouleursPropPage::CCouleursPropPage(SettingsStore& store, const std::string& section,
                                     const QtResources& resources, QWidget* parent)
    : SourcePropPage(kDialogId, store, section, resources, parent) {
    invert_ = MakeCheck(1099);

    // Each gain's edit id, arrows id and setting key, in red, green, blue order.
    const std::tuple<int, int, SourceKey> gainIds[3] = {
        {1009, 1010, SourceKey::SourceCorrectColorRouge},
        {1011, 1012, SourceKey::SourceCorrectColorVert},
        {1013, 1014, SourceKey::SourceCorrectColorBleu}};
    QGroupBox* balance = MakeGroup("balance");
    auto* balanceGrid = new QGridLayout(balance);
    for (int i = 0; i < 3; ++i) {
        const auto [editId, arrowsId, key] = gainIds[i];
        Gain& gain = gains_[i];
        gain.edit = MakeEdit(editId, kGainLimit);
        gain.arrows = MakeUpDown(arrowsId, gain.edit);
        gain.key = key;
        AddEditRow(balanceGrid, i, gain.edit, {}, EditWithArrows(gain.edit, gain.arrows));
    }
    balanceGrid->setColumnStretch(2, 1);
    // Row 3, below the three gain rows, takes the spare height so the rows stay at the top.
    balanceGrid->setRowStretch(3, 1);

    hue_ = MakeEdit(1137, kPercentLimit);
    hueArrows_ = MakeUpDown(1138, hue_);
    saturation_ = MakeEdit(1139, kPercentLimit);
    saturationArrows_ = MakeUpDown(1140, saturation_);
    gamma_ = MakeEdit(1141, kGammaLimit);
    gammaArrows_ = MakeUpDown(1142, gamma_);
    // The gamma edit holds a real, so the arrows' integer buddy mode is turned off and each step
    // is handled by StepGamma.
    gammaArrows_->SetBuddyInteger(false);
    connect(gammaArrows_, &UpDownControl::stepped, this, &CCouleursPropPage::StepGamma);

    QGroupBox* corrections = MakeGroup("corrections");
    auto* grid = new QGridLayout(corrections);
    AddEditRow(grid, 0, hue_, "hueunit", EditWithArrows(hue_, hueArrows_));
    AddEditRow(grid, 1, saturation_, "saturationunit", EditWithArrows(saturation_, saturationArrows_));
    AddEditRow(grid, 2, gamma_, {}, EditWithArrows(gamma_, gammaArrows_));
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(balance);
    groups->addWidget(corrections);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(invert_);
    layout->addLayout(groups);
    layout->addStretch(1);
}

void CCouleursPropPage::StepGamma(int delta) {
    // Steps by tenths on whatever the edit holds: "1.000" with one step up gives "1.100"; "0.050"
    // with one step down gives -0.05, so the edit is left unchanged.
    const double next = LeadingReal(gamma_->text()) + 0.1 * delta;
    if (next >= 0) SetLimitedText(gamma_, kGammaLimit, QString::number(next, 'f', 3));
}

void CCouleursPropPage::LoadValues() {
    invert_->setChecked(Settings().GetFlag(SourceKey::InverseScannerColors));
    for (Gain& gain : gains_) {
        // The edit length and arrow range are set again on every load, before the position, so the
        // range is in force when the stored position is set.
        gain.edit->setMaxLength(kGainLimit);
        gain.arrows->SetRange(0, kGainMaximum);
        gain.arrows->SetPos(Settings().GetInt(gain.key));
    }
    for (auto [edit, arrows, key] :
         {std::tuple{hue_, hueArrows_, SourceKey::HueCorrection},
          std::tuple{saturation_, saturationArrows_, SourceKey::SaturationCorrection}}) {
        edit->setMaxLength(kPercentLimit);
        arrows->SetRange(-kPercentRange, kPercentRange);
        arrows->SetPos(Settings().GetInt(key));
    }
    SetLimitedText(gamma_, kGammaLimit, RealText(SourceKey::LogicalGammaCorrection));
}

void CCouleursPropPage::SaveValues() {
    Settings().SetFlag(SourceKey::InverseScannerColors, invert_->isChecked());
    // The gains are the arrows' positions; hue, saturation and gamma are
    // whatever their edits hold, checked.
    for (const Gain& gain : gains_) Settings().SetInt(gain.key, gain.arrows->Pos());
    SaveEdit(SourceKey::HueCorrection, hue_);
    SaveEdit(SourceKey::SaturationCorrection, saturation_);
    SaveEdit(SourceKey::LogicalGammaCorrection, gamma_);
}

}  // namespace vlx
