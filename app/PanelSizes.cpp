// The control panel's sizes, resolutions and proportion lock.
#include <QCheckBox>
#include <cmath>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/BitmapButton.h"
#include "app/CVellumixDlg.h"
#include "app/PanelRules.h"
#include "app/PanelWidgets.h"
#include "resources/qt/QtResources.h"

namespace vlx {
namespace {

// PanelEdit pointers are passed here, so the panel's edits are QLineEdits. The text then goes
// through ParseNumber or ParseResolution.
std::string TextOf(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

// The resolutions are not stored apart from the edits. Each call parses the current text, so an
// empty or non-numeric edit reads as 0.
int32_t CVellumixDlg::ResX() const { return ParseResolution(TextOf(controls_.resX)); }
int32_t CVellumixDlg::ResY() const { return ParseResolution(TextOf(controls_.resY)); }
int32_t CVellumixDlg::DestResX() const { return ParseResolution(TextOf(controls_.destResX)); }
int32_t CVellumixDlg::DestResY() const { return ParseResolution(TextOf(controls_.destResY)); }

void CVellumixDlg::SetText(PanelEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(text));
}

// Refills the size or resolution edits from the selection in one of three ways. Unlocked, the
// sizes follow the selection at the typed resolutions. Locked in real units, the sizes follow and
// the resolutions change so the destination size stays. Locked in pixels, the typed pixel counts
// stay and the resolutions change. Without a valid source only the buttons are updated.
void CVellumixDlg::RecomputeSizes() {
    if (sourceValid_) {
        const PanelControls& c = controls_;
        const CImage& image = scan_.previewImage;
        const int32_t w = scan_.selection.Width();
        const int32_t h = scan_.selection.Height();
        const int32_t ppmX = image.GetXPelsPerMeter();
        const int32_t ppmY = image.GetYPelsPerMeter();
        // A lock needs a selection to hold: its ratio and resolutions divide by it.
        if (locked_ && (w <= 0 || h <= 0)) SetLocked(false);
        if (!locked_) {
            SetText(c.width, FormatSize(units_, PixelsToUnits(units_, w, ppmX, ResX())));
            SetText(c.height, FormatSize(units_, PixelsToUnits(units_, h, ppmY, ResY())));
            UpdateDestinationSizes();
        } else if (units_ != kUnitPixels) {
            // Resolution 0 is passed because it is read only for pixel units.
            const double width = PixelsToUnits(units_, w, ppmX, 0);
            const double height = PixelsToUnits(units_, h, ppmY, 0);
            SetText(c.width, FormatSize(units_, width));
            SetText(c.height, FormatSize(units_, height));
            // Example: the selection shrinks to 4 inches with 8 inches locked at destination 150,
            // so resolution X becomes 300.
            const int32_t resX = LockedResolution(DestResX(), lockedDestWidth_, width);
            const int32_t resY = LockedResolution(DestResY(), lockedDestHeight_, height);
            c.resX->setText(QString::number(resX));
            c.resY->setText(QString::number(resY));
        } else {
            // The typed numbers of pixels hold; the resolutions follow the selection.
            const double inchesX = PixelsToUnits(kUnitInches, w, ppmX, 0);
            const double inchesY = PixelsToUnits(kUnitInches, h, ppmY, 0);
            // A typed width of 600 pixels over a 2-inch selection gives 600 / 2 + 0.05, cut to
            // 300.
            const int32_t resX = LockedPixelResolution(ParseNumber(TextOf(c.width)), inchesX, 0.05);
            const int32_t resY = LockedPixelResolution(ParseNumber(TextOf(c.height)), inchesY, 0.5);
            c.resX->setText(QString::number(resX));
            c.resY->setText(QString::number(resY));
        }
        // Runs after the resolutions are rewritten, since the byte count reads them from the
        // edits.
        UpdateMemorySize();
    }
    UpdateButtons();
}

void CVellumixDlg::UpdateButtons() {
    const PanelControls& c = controls_;
    const QtResources& res = context_.resources;
    const bool preview = scan_.HasPreview();
    // Zoom and final accept a selection of any nonzero extent, including negative, but the lock
    // below needs a positive width and height.
    const bool selection = scan_.selection.Width() != 0 && scan_.selection.Height() != 0;
    c.refresh->setEnabled(preview);
    c.zoom->setEnabled(preview && selection);
    c.final->setEnabled(preview && selection);
    // A tip shows only on a disabled button.
    const QString tip = res.String(preview ? 1050 : 1049);
    for (QPushButton* button : {c.zoom, c.final, c.refresh})
        button->setToolTip(button->isEnabled() ? QString() : tip);
    c.lock->setEnabled(scan_.selection.Width() > 0 && scan_.selection.Height() > 0);
}

void CVellumixDlg::UpdateDestinationSizes() {
    const PanelControls& c = controls_;
    // In pixel units the destination shows the typed pixel counts unchanged, and the destination
    // resolution does not scale them.
    if (units_ == kUnitPixels) {
        c.destWidth->setText(c.width->text());
        c.destHeight->setText(c.height->text());
        return;
    }
    // In other units the size scales by the scan resolution over the destination resolution. A
    // zero destination resolution shows 0.
    SetText(c.destWidth,
            FormatSize(units_, DestinationSize(ParseNumber(TextOf(c.width)), ResX(), DestResX())));
    SetText(c.destHeight,
            FormatSize(units_, DestinationSize(ParseNumber(TextOf(c.height)), ResY(), DestResY())));
}

void CVellumixDlg::UpdateMemorySize() {
    const PanelControls& c = controls_;
    const double bytes = MemoryBytes(c.imageType->currentIndex(), units_, ParseNumber(TextOf(c.width)),
                                     ParseNumber(TextOf(c.height)), ResX(), ResY());
    c.memory->setText(QString::fromStdString(
        FormatMemory(bytes, context_.resources.String(1018).toStdString(),
                     context_.resources.String(1026).toStdString())));
}

// The size typed in the width and height edits becomes the selection's, if
// it fits the preview image from the selection's top-left corner.
bool CVellumixDlg::ApplyTypedSize() {
    const CImage& image = scan_.previewImage;
    if (!scan_.HasPreview()) return false;
    // A size whose text is not a number converts to 0 pixels, which gives an empty extent on that
    // axis rather than a failure.
    const int32_t w = UnitsToPixels(units_, ParseNumber(TextOf(controls_.width)),
                                    image.GetXPelsPerMeter(), ResX());
    const int32_t h = UnitsToPixels(units_, ParseNumber(TextOf(controls_.height)),
                                    image.GetYPelsPerMeter(), ResY());
    // A negative size is refused, as is one reaching past the image from the current top-left
    // corner. In both cases the selection stays as it was.
    if (w < 0 || h < 0 ||
        !SelectionFits(scan_.selection, w, h, image.GetWidth(), image.GetHeight()))
        return false;
    scan_.selection.right = scan_.selection.left + w;
    scan_.selection.bottom = scan_.selection.top + h;
    RepaintPreview();
    UpdateDestinationSizes();
    UpdateMemorySize();
    UpdateButtons();
    return true;
}

// Leaving a size edit with a size that does not fit stretches the selection
// to the image's last column (or row).
void CVellumixDlg::OnSizeLeft(bool width) {
    if (!sourceValid_ || !scan_.HasPreview()) return;
    // For a size that does not fit, the selection runs to the last column or row (width - 1), and
    // RecomputeSizes then rewrites the edit to match.
    if (!ApplyTypedSize()) {
        if (width)
            scan_.selection.right = scan_.previewImage.GetWidth() - 1;
        else
            scan_.selection.bottom = scan_.previewImage.GetHeight() - 1;
    }
    RecomputeSizes();
    RepaintPreview();
}

void CVellumixDlg::OnResolutionChanged(bool x) {
    // With the box checked, X's text is copied to Y. A change to Y alone is not copied back.
    if (x && controls_.sameRes->isChecked()) controls_.resY->setText(controls_.resX->text());
    if (sourceValid_) {
        UpdateDestinationSizes();
        UpdateMemorySize();
    }
}

// Leaving a resolution edit brings it within the source's limits and applies
// the typed size at that resolution.
void CVellumixDlg::OnResolutionLeft(bool x) {
    if (!sourceValid_) return;
    PanelEdit* edit = x ? controls_.resX : controls_.resY;
    const int32_t clamped = x ? ClampResolution(ResX(), caps_.xMin, caps_.xMax)
                              : ClampResolution(ResY(), caps_.yMin, caps_.yMax);
    // The edit is rewritten only when its number differs from the clamped one or when it is empty.
    // An empty edit reads as 0, so it becomes the minimum whenever the minimum is positive.
    if (ParseResolution(TextOf(edit)) != clamped || edit->text().isEmpty())
        edit->setText(QString::number(clamped));
    // When the typed size no longer fits, only the right edge is stretched to the last column,
    // whichever axis changed.
    if (scan_.HasPreview() && !ApplyTypedSize()) {
        scan_.selection.right = scan_.previewImage.GetWidth() - 1;
        RecomputeSizes();
        RepaintPreview();
    }
}

void CVellumixDlg::OnDestResolutionChanged(bool x) {
    if (x && controls_.sameRes->isChecked())
        controls_.destResY->setText(controls_.destResX->text());
    if (sourceValid_) UpdateDestinationSizes();
}

// A destination size typed in: the scan size that gives it.
void CVellumixDlg::OnDestSizeEdited(bool width) {
    const PanelControls& c = controls_;
    const double dest = ParseNumber(TextOf(width ? c.destWidth : c.destHeight));
    // In pixel units the destination size is the typed size itself.
    const double size = units_ == kUnitPixels
                            ? dest
                            : SizeFromDestination(dest, width ? ResX() : ResY(),
                                                  width ? DestResX() : DestResY());
    SetText(width ? c.width : c.height, FormatSize(units_, size));
    // The result is not checked. A size that does not fit leaves the selection unchanged while the
    // edit keeps the new text.
    ApplyTypedSize();
}

void CVellumixDlg::ApplySameResolutionsRule() {
    if (controls_.sameRes->isChecked()) {
        controls_.resY->setText(controls_.resX->text());
        controls_.destResY->setText(controls_.destResX->text());
    }
    UpdateResolutionEnabling();
}

// Which resolution and size controls the user may change, from the box
// "R&ésol. H/V identiques", the lock and the units.
void CVellumixDlg::UpdateResolutionEnabling() {
    const PanelControls& c = controls_;
    const bool same = c.sameRes->isChecked();
    const bool pixels = units_ == kUnitPixels;
    // Under the lock, every size edit, its arrows, the destination X resolution and the units
    // button are disabled.
    for (QWidget* widget : std::initializer_list<QWidget*>{c.width, c.height, c.widthArrows,
                                                           c.heightArrows, c.destWidth,
                                                           c.destHeight, c.destResX, c.unitsButton})
        widget->setEnabled(!locked_);
    c.destResY->setEnabled(!locked_ && !same);
    // With the box checked, the Y edits are always disabled because they copy X.
    c.resX->setEnabled(pixels || !locked_);
    c.resXArrows->setEnabled(pixels || !locked_);
    c.resY->setEnabled(!same && (pixels || !locked_));
    c.resYArrows->setEnabled(!same && (pixels || !locked_));
}

void CVellumixDlg::StepResolutionArrow(bool x, int direction) {
    if (!sourceValid_) return;
    const PanelControls& c = controls_;
    // Both resolutions and both sizes are saved, since a step can change all four and is undone as
    // a whole.
    const QString saved[] = {c.resX->text(), c.resY->text(), c.width->text(), c.height->text()};
    const int32_t oldX = ResX(), oldY = ResY();
    int32_t res = x ? oldX : oldY;
    // A step that would leave the source's range, or one that is not positive, changes nothing.
    if (!StepResolution(res, x ? caps_.xStep : caps_.yStep, direction > 0, x ? caps_.xMin : caps_.yMin,
                        x ? caps_.xMax : caps_.yMax))
        return;
    (x ? c.resX : c.resY)->setText(QString::number(res));  // with the box, Y follows
    // Unlocked in pixel units, the pixel counts scale with the resolution so the selection's
    // physical size stays the same: 600 pixels at 300 become 1200 at 600.
    if (units_ == kUnitPixels && !locked_) {
        auto scale = [this](PanelEdit* edit, int32_t from, int32_t to) {
            if (from == 0) return;
            SetText(edit, FormatSize(kUnitPixels, std::floor(ParseNumber(TextOf(edit)) * to / from + 0.5)));
        };
        if (x || !c.sameRes->isChecked()) scale(x ? c.width : c.height, x ? oldX : oldY, res);
        // With the box checked, resY has already followed resX, so the height scales from the old
        // Y to the new one.
        if (x && c.sameRes->isChecked()) scale(c.height, oldY, ResY());
    }
    // If the new size does not fit the preview, all four edits return to their saved text.
    if (!ApplyTypedSize() && scan_.HasPreview()) {
        c.resX->setText(saved[0]);
        c.resY->setText(saved[1]);
        c.width->setText(saved[2]);
        c.height->setText(saved[3]);
    }
    UpdateDestinationSizes();
    UpdateMemorySize();
}

void CVellumixDlg::StepSizeArrow(bool width, int direction) {
    PanelEdit* edit = width ? controls_.width : controls_.height;
    double value = ParseNumber(TextOf(edit));
    // Decreasing from zero or below does nothing. A result that converts to a negative pixel
    // count, or no longer fits, is refused by ApplyTypedSize, and the old text comes back.
    if (direction > 0)
        value += SizeStep(units_);
    else if (value > 0)
        value -= SizeStep(units_);
    else
        return;
    const QString saved = edit->text();
    SetText(edit, FormatSize(units_, value));
    if (!ApplyTypedSize()) edit->setText(saved);
}

void CVellumixDlg::OnLockClicked() {
    // Without a selection of positive size, the click only forces the lock off.
    if (scan_.selection.Width() <= 0 || scan_.selection.Height() <= 0) {
        SetLocked(false);
        return;
    }
    SetLocked(!locked_);
}

void CVellumixDlg::SetLocked(bool on) {
    // The ratio below divides by the height, so the lock is refused without a selection of
    // positive size.
    if (on && (scan_.selection.Width() <= 0 || scan_.selection.Height() <= 0)) on = false;
    locked_ = on;
    if (on) {
        lockRatio_ = static_cast<double>(scan_.selection.Width()) / scan_.selection.Height();
        // The destination sizes are captured in the current units, which is why changing units
        // ends the lock.
        lockedDestWidth_ = ParseNumber(TextOf(controls_.destWidth));
        lockedDestHeight_ = ParseNumber(TextOf(controls_.destHeight));
    }
    controls_.lock->setChecked(on);
    UpdateResolutionEnabling();
}

// New units: the lock's destination sizes were in the old ones, so it ends.
void CVellumixDlg::SetUnits(int units) {
    if (units < 0 || units >= kUnitCount) return;
    if (units != units_) SetLocked(false);
    units_ = units;
    controls_.unitsLabel->setText(context_.resources.String(1003 + units));
    UpdateResolutionEnabling();
    RecomputeSizes();
}

}  // namespace vlx
