/*
 * Builds the control panel's widgets and returns them in a PanelControls of pointers, adding them
 * top to bottom to the given vertical layout: the scan buttons, the image, scanner and destination
 * groups, then the source line. Each widget's parent is the panel or a group box, so Qt deletes
 * them with it. Object names are the numeric resource ids, and texts come from dialog 102's
 * resources, keyed by the same ids.
 */
#include "app/PanelControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <string>

#include "app/BitmapButton.h"
#include "app/PanelWidgets.h"
#include "resources/qt/QtResources.h"

namespace vlx {
namespace {

// Both groups use these fixed widths, so their edit columns line up.
constexpr int kResolutionEditWidth = 52;
constexpr int kSizeEditWidth = 64;

// Sets the object name to the id in decimal and returns the same pointer, so it can wrap a new
// expression.
template <typename W>
W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// The resource key is the id as a decimal string, e.g. 1005 gives "1005".
QString Text(const QtResources& res, int id) { return res.Dialog(102, std::to_string(id)); }

// A label whose accelerator moves the focus to `buddy`.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The destination edits repeat the scanner captions without accelerators.
QLabel* PlainCaption(const QString& text, QWidget* parent) {
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return new QLabel(plain, parent);
}

PanelEdit* NumberEdit(int id, QWidget* parent) {
    auto* edit = Named(new PanelEdit(parent), id);
    // Accepts zero to six digits, so an edit can be emptied while typing but takes no sign, point
    // or letters.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), edit));
    edit->setFixedWidth(kResolutionEditWidth);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

PanelEdit* SizeEdit(int id, QWidget* parent) {
    auto* edit = Named(new PanelEdit(parent), id);
    // Size edits have no validator, only the 12-character limit, so unit text and decimals can be
    // typed.
    edit->SetSelectOnEntry(true);
    edit->setMaxLength(12);
    edit->setFixedWidth(kSizeEditWidth);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

QScrollBar* ExposureBar(int id, QWidget* parent) {
    auto* bar = Named(new QScrollBar(Qt::Horizontal, parent), id);
    // The range -100..100 matches the widest value label "(-100)"; arrows step by 1, paging by 5,
    // and the bar starts at 0.
    bar->setRange(-100, 100);
    bar->setSingleStep(1);
    bar->setPageStep(5);
    bar->setValue(0);
    bar->setMinimumWidth(120);
    return bar;
}

QLabel* ValueLabel(int id, QWidget* parent) {
    auto* label = Named(new QLabel(QStringLiteral("(0)"), parent), id);
    // The width is measured on "(-100)", so the label keeps one width as the value changes.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("(-100)")));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

void BuildScanButtons(PanelControls& c, QWidget* panel, QBoxLayout* layout,
                      const QtResources& res) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    // Looping over member addresses fills the four pointers; the id is chosen by comparing
    // addresses, and the loop order is the buttons' left-to-right order.
    for (QPushButton** button : {&c.preview, &c.zoom, &c.refresh, &c.final}) {
        const int id = button == &c.preview ? 1014
                       : button == &c.zoom  ? 1015
                       : button == &c.refresh ? 1185
                                              : 1016;
        *button = Named(new QPushButton(Text(res, id), panel), id);
        (*button)->setAutoDefault(false);
        row->addWidget(*button);
    }
    layout->addLayout(row);
}

void BuildImageGroup(PanelControls& c, QWidget* panel, QBoxLayout* layout,
                     const QtResources& res) {
    auto* group = new QGroupBox(res.Dialog(102, "image"), panel);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    c.imageType = Named(new QComboBox(group), 1000);
    // Six item texts keyed "1000.0" to "1000.5"; the combo's index follows this order.
    for (int i = 0; i < 6; ++i) c.imageType->addItem(res.Dialog(102, "1000." + std::to_string(i)));
    grid->addWidget(Caption(Text(res, 1000), c.imageType, group), 0, 0);
    grid->addWidget(c.imageType, 0, 1, 1, 3);

    c.drawing = Named(new QRadioButton(Text(res, 1122), group), 1122);
    c.photo = Named(new QRadioButton(Text(res, 1123), group), 1123);
    c.applyStyle = Named(new QPushButton(Text(res, 1028), group), 1028);
    c.applyStyle->setAutoDefault(false);
    auto* options = new QHBoxLayout;
    options->addWidget(c.drawing);
    options->addWidget(c.photo);
    options->addStretch(1);
    options->addWidget(c.applyStyle);
    grid->addLayout(options, 1, 1, 1, 3);

    c.brightness = ExposureBar(1020, group);
    c.contrast = ExposureBar(1021, group);
    c.brightnessValue = ValueLabel(1023, group);
    c.contrastValue = ValueLabel(1024, group);
    c.autoAdjust = Named(new BitmapButton(res, "REGLAUTO", group), 1013);
    grid->addWidget(Caption(Text(res, 1020), c.brightness, group), 2, 0);
    grid->addWidget(c.brightness, 2, 1, 1, 1);
    grid->addWidget(c.brightnessValue, 2, 2);
    grid->addWidget(Caption(Text(res, 1021), c.contrast, group), 3, 0);
    grid->addWidget(c.contrast, 3, 1, 1, 1);
    grid->addWidget(c.contrastValue, 3, 2);
    // The auto-adjust button spans rows 2 and 3 in column 3, beside both bars.
    grid->addWidget(c.autoAdjust, 2, 3, 2, 1, Qt::AlignCenter);
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
}

// One row of a resolution and a size: caption, edit, arrows on each side.
void AddPair(QGridLayout* grid, int row, QLabel* leftCaption, QWidget* leftEdit,
             QWidget* leftArrows, QLabel* rightCaption, QWidget* rightEdit, QWidget* rightArrows) {
    // Columns 0 to 2 hold the left pair, column 3 is the stretching gap, 4 to 6 hold the right
    // pair, and column 7 holds the lock; a null arrow widget leaves its column empty.
    grid->addWidget(leftCaption, row, 0);
    grid->addWidget(leftEdit, row, 1);
    if (leftArrows) grid->addWidget(leftArrows, row, 2);
    grid->addWidget(rightCaption, row, 4);
    grid->addWidget(rightEdit, row, 5);
    if (rightArrows) grid->addWidget(rightArrows, row, 6);
}

void BuildScannerGroup(PanelControls& c, QWidget* panel, QBoxLayout* layout,
                       const QtResources& res) {
    auto* group = new QGroupBox(res.Dialog(102, "scanner"), panel);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    c.resX = NumberEdit(1005, group);
    c.resY = NumberEdit(1006, group);
    c.resXArrows = Named(new UpDownArrows(group), 1074);
    c.resYArrows = Named(new UpDownArrows(group), 1075);
    c.width = SizeEdit(1007, group);
    c.height = SizeEdit(1008, group);
    c.widthArrows = Named(new UpDownArrows(group), 1009);
    c.heightArrows = Named(new UpDownArrows(group), 1010);
    AddPair(grid, 0, Caption(Text(res, 1005), c.resX, group), c.resX, c.resXArrows,
            Caption(Text(res, 1007), c.width, group), c.width, c.widthArrows);
    AddPair(grid, 1, Caption(Text(res, 1006), c.resY, group), c.resY, c.resYArrows,
            Caption(Text(res, 1008), c.height, group), c.height, c.heightArrows);
    c.lock = Named(new BitmapButton(res, "VERR", group), 1018);
    c.lock->setCheckable(true);
    // The lock spans both rows in column 7 and is checkable, so it shows whether it is on.
    grid->addWidget(c.lock, 0, 7, 2, 1, Qt::AlignCenter);

    c.sameRes = Named(new QCheckBox(Text(res, 1076), group), 1076);
    grid->addWidget(c.sameRes, 2, 0, 1, 4);
    // The units label starts with string 1003 and takes the row's extra width.
    c.unitsLabel = Named(new QLabel(res.String(1003), group), 1025);
    c.unitsButton = Named(new QPushButton(Text(res, 1131), group), 1131);
    c.unitsButton->setAutoDefault(false);
    auto* units = new QHBoxLayout;
    units->addWidget(c.unitsLabel, 1);
    units->addWidget(c.unitsButton);
    grid->addLayout(units, 2, 4, 1, 4);
    grid->setColumnMinimumWidth(3, 10);
    grid->setColumnStretch(3, 1);
    layout->addWidget(group);
}

void BuildDestinationGroup(PanelControls& c, QWidget* panel, QBoxLayout* layout,
                           const QtResources& res) {
    auto* group = new QGroupBox(res.Dialog(102, "destination"), panel);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    c.destResX = NumberEdit(1011, group);
    c.destResY = NumberEdit(1012, group);
    c.destWidth = SizeEdit(1017, group);
    c.destHeight = SizeEdit(1019, group);
    // The arrows' column of the scanner group, kept so that both groups align.
    auto arrowSpace = [group] {
        auto* space = new QWidget(group);
        space->setFixedWidth(16);
        return space;
    };
    AddPair(grid, 0, PlainCaption(Text(res, 1005), group), c.destResX, arrowSpace(),
            PlainCaption(Text(res, 1007), group), c.destWidth, arrowSpace());
    AddPair(grid, 1, PlainCaption(Text(res, 1006), group), c.destResY, arrowSpace(),
            PlainCaption(Text(res, 1008), group), c.destHeight, arrowSpace());
    // Column 7 is reserved at the lock's width, so the destination columns align with the scanner
    // group's.
    auto* lockSpace = new QWidget(group);
    lockSpace->setFixedWidth(24);
    grid->addWidget(lockSpace, 0, 7);
    grid->setColumnMinimumWidth(3, 10);
    grid->setColumnStretch(3, 1);

    c.memory = Named(new QLabel(group), 1026);
    grid->addWidget(new QLabel(Text(res, 1026), group), 2, 0);
    grid->addWidget(c.memory, 2, 1, 1, 7);

    c.destination = Named(new QComboBox(group), 1022);
    // Seven item texts keyed "1022.0" to "1022.6".
    for (int i = 0; i < 7; ++i)
        c.destination->addItem(res.Dialog(102, "1022." + std::to_string(i)));
    grid->addWidget(Caption(Text(res, 1022), c.destination, group), 3, 0);
    grid->addWidget(c.destination, 3, 1, 1, 7);
    c.program = Named(new QComboBox(group), 1163);
    // The program combo starts disabled and with no items.
    c.program->setEnabled(false);
    grid->addWidget(c.program, 4, 1, 1, 7);
    layout->addWidget(group);
}

}  // namespace

// The order of these calls is the order of the groups down the panel.
PanelControls BuildPanelControls(QWidget* panel, QBoxLayout* layout, const QtResources& res) {
    PanelControls c;
    BuildScanButtons(c, panel, layout, res);
    BuildImageGroup(c, panel, layout, res);
    BuildScannerGroup(c, panel, layout, res);
    BuildDestinationGroup(c, panel, layout, res);

    auto* source = new QHBoxLayout;
    source->addWidget(new QLabel(Text(res, 1027), panel));
    // The source label starts with string 1015, the same text SelectSource shows when there is no
    // valid source, and can be selected with the mouse.
    c.source = Named(new QLabel(res.String(1015), panel), 1027);
    c.source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    source->addWidget(c.source, 1);
    layout->addLayout(source);
    return c;
}

}  // namespace vlx
