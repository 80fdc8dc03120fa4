// The control panel's image type, dithering and exposure bars.
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>

#include "app/CVellumixDlg.h"

namespace vlx {

// The image type decides how the bars follow the thumb: live for 24-bit
// colour, on release for the others.
void CVellumixDlg::OnImageTypeChanged() {
    const bool live = controls_.imageType->currentIndex() == 0;
    controls_.brightness->setTracking(live);
    controls_.contrast->setTracking(live);
    if (sourceValid_) UpdateMemorySize();
    RunDisplayPipeline();
}

// While the thumb is dragged the label shows where it is.
void CVellumixDlg::OnBarMoved(bool brightness, int position) {
    (brightness ? controls_.brightnessValue : controls_.contrastValue)
        ->setText(QStringLiteral("(%1)").arg(position));
}

void CVellumixDlg::OnBarChanged(bool brightness, int value) {
    OnBarMoved(brightness, value);
    (brightness ? options_.brightness : options_.contrast) = value;
    RunDisplayPipeline();
}

// The mean exposure stored for the current image type.
void CVellumixDlg::AutoAdjust() {
    const int type = controls_.imageType->currentIndex();
    const int32_t brightness = LoadExposureMean(context_.store, type, false);
    const int32_t contrast = LoadExposureMean(context_.store, type, true);
    for (auto [bar, value] : {std::pair{controls_.brightness, brightness}, {controls_.contrast, contrast}}) {
        const QSignalBlocker quiet(bar);
        bar->setValue(value);
    }
    OnBarMoved(true, brightness);
    OnBarMoved(false, contrast);
    options_.brightness = brightness;
    options_.contrast = contrast;
    RunDisplayPipeline();
}

void CVellumixDlg::RunDisplayPipeline() { RunHook(hooks_.displayPipeline); }

}  // namespace vlx
