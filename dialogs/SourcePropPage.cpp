/*
 * Holds what the sheet's pages share. Builders create controls named after their resource ids and
 * place them in grids. Open calls the page's LoadValues once, and Apply calls SaveValues only
 * after that. The brightness and contrast helpers pair each edit with an UpDownControl: they load
 * through the arrows and save from the edit's text. Values pass through the SourceSettings of the
 * page's section, except in RealText, which reads the raw stored text from the store.
 */
#include "dialogs/SourcePropPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "dialogs/UpDownControl.h"
#include "resources/qt/QtResources.h"

namespace vlx {

SourcePropPage::SourcePropPage(int dialogId, SettingsStore& store, const std::string& section,
                               const QtResources& resources, QWidget* parent)
    : QWidget(parent), dialogId_(dialogId), store_(store), settings_(store, section),
      resources_(resources) {
    setObjectName(QString::number(dialogId));
}

QString SourcePropPage::Title() const { return resources_.Dialog(dialogId_); }

QString SourcePropPage::Text(std::string_view control) const {
    return resources_.Dialog(dialogId_, control);
}

void SourcePropPage::Open() {
    // Loading only once keeps what the user typed when they leave the tab and come back.
    if (open_) return;
    open_ = true;
    LoadValues();
}

void SourcePropPage::Apply() {
    if (open_) SaveValues();
}

QLineEdit* SourcePropPage::MakeEdit(int id, int columns) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    const QMargins margins = edit->textMargins() + edit->contentsMargins();
    // The width is the advance of one more zero than `columns`, plus the edit's text and content
    // margins and 8 pixels; with columns 3 it measures "0000".
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(columns + 1, QChar('0'))) +
                        margins.left() + margins.right() + 8);
    return edit;
}

QCheckBox* SourcePropPage::MakeCheck(int id) {
    auto* check = new QCheckBox(Text(std::to_string(id)), this);
    check->setObjectName(QString::number(id));
    return check;
}

UpDownControl* SourcePropPage::MakeUpDown(int id, QLineEdit* buddy) {
    auto* arrows = new UpDownControl(buddy, this);
    arrows->setObjectName(QString::number(id));
    return arrows;
}

QLabel* SourcePropPage::MakeLabel(std::string_view control, QWidget* buddy) {
    auto* label = new QLabel(Text(control), this);
    if (buddy) label->setBuddy(buddy);
    return label;
}

QGroupBox* SourcePropPage::MakeGroup(std::string_view control) {
    return new QGroupBox(Text(control), this);
}

QWidget* SourcePropPage::EditWithArrows(QLineEdit* edit, UpDownControl* arrows) {
    auto* pair = new QWidget(this);
    auto* layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit);
    layout->addWidget(arrows);
    layout->addStretch(1);
    return pair;
}

void SourcePropPage::AddEditRow(QGridLayout* grid, int row, QLineEdit* edit, std::string_view after,
                                QWidget* field) {
    // The label's text is the static named after the edit's id. The edit stays the label's buddy
    // even when `field` wraps it, so the mnemonic still lands in the edit.
    grid->addWidget(MakeLabel(edit->objectName().toStdString(), edit), row, 0);
    grid->addWidget(field ? field : edit, row, 1);
    if (!after.empty()) grid->addWidget(MakeLabel(after), row, 2);
}

void SourcePropPage::MakeExposureRows(ExposureRows& rows) {
    rows.brightness = MakeEdit(1020, rows.limit);
    rows.brightnessArrows = MakeUpDown(1078, rows.brightness);
    rows.contrast = MakeEdit(1021, rows.limit);
    rows.contrastArrows = MakeUpDown(1080, rows.contrast);
}

void SourcePropPage::AddExposureRows(QGridLayout* grid, const ExposureRows& rows) {
    AddEditRow(grid, 0, rows.brightness, "range", EditWithArrows(rows.brightness, rows.brightnessArrows));
    AddEditRow(grid, 1, rows.contrast, "range", EditWithArrows(rows.contrast, rows.contrastArrows));
}

void SourcePropPage::LoadExposureRows(const ExposureRows& rows) {
    for (auto [edit, arrows, key] : {std::tuple{rows.brightness, rows.brightnessArrows, rows.brightnessKey},
                                     std::tuple{rows.contrast, rows.contrastArrows, rows.contrastKey}}) {
        // The range is set before the position because SetPos clamps into the current range; the
        // other order would clamp the stored value to the old bounds.
        edit->setMaxLength(rows.limit);
        arrows->SetRange(-rows.range, rows.range);
        arrows->SetPos(Settings().GetInt(key));
    }
}

void SourcePropPage::SaveExposureRows(const ExposureRows& rows) {
    // The edits' text is saved, not the arrows' position, so a typed value outside the arrows'
    // range still goes to the key's check.
    SaveEdit(rows.brightnessKey, rows.brightness);
    SaveEdit(rows.contrastKey, rows.contrast);
}

void SourcePropPage::LayOutWithNote(std::initializer_list<QWidget*> groups) {
    QLabel* note = MakeLabel("note");
    note->setWordWrap(true);
    // The layout is installed on the page itself; a widget holds one layout, so this is called
    // once while the page is built.
    auto* layout = new QVBoxLayout(this);
    for (QWidget* group : groups) layout->addWidget(group);
    layout->addWidget(note);
    layout->addStretch(1);
}

void SourcePropPage::SetLimitedText(QLineEdit* edit, int limit, const QString& text) {
    // Example: limit 4 with text "12345" sets a maximum of 5, because QLineEdit cuts off text
    // longer than its maximum length.
    edit->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    edit->setText(text);
}

QString SourcePropPage::RealText(SourceKey key) const {
    const SourceKeyInfo& info = InfoOf(key);
    const std::string text = store_.GetString(settings_.Section(), info.name, info.defaultText);
    const auto value = ParseSettingsReal(text);
    // A text that parses and is accepted is returned as stored, only trimmed, not rewritten from
    // the parsed number.
    if (!value || !AcceptsValue(key, *value)) return QString::fromLatin1(info.defaultText);
    return QString::fromStdString(text).trimmed();
}

QString SourcePropPage::IntegerText(SourceKey key) const {
    if (InfoOf(key).kind == SourceKeyKind::Unsigned)
        return QString::number(settings_.GetUnsigned(key));
    return QString::number(settings_.GetInt(key));
}

bool SourcePropPage::SaveEdit(SourceKey key, const QLineEdit* edit) {
    return settings_.SetText(key, edit->text().toStdString());
}

}  // namespace vlx
