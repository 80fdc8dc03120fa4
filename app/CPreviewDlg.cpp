/*
 * A modeless window, titled from dialog 162, that paints a light background with the empty-bed
 * picture centred on it. The picture comes from picture resource "224" when the window is built.
 * Key presses for F1 and Escape are swallowed, and all other keys go to QDialog.
 */
#include "app/CPreviewDlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "platform/qt/QtDeviceContext.h"
#include "resources/qt/QtResources.h"

namespace vlx {

CPreviewDlg::CPreviewDlg(const QtResources& resources, QWidget* panel)
    : QDialog(panel, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("162"));
    setWindowTitle(resources.Dialog(162));
    setModal(false);
    constexpr int kGifFormat = 4;
    // The format number tells the image loader how to decode the resource bytes.
    emptyBed_.LoadFromResource(resources.Module().Data(ResourceKind::Picture, "224"), kGifFormat);
}

void CPreviewDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(236, 240, 244));
    const int32_t w = emptyBed_.GetWidth();
    const int32_t h = emptyBed_.GetHeight();
    // A picture that failed to load has no size, so only the background is painted.
    if (w > 0 && h > 0) {
        QtDeviceContext dc(painter);
        // For example, a 400-wide window and a 300-wide picture give left = 50. A picture wider
        // than the window gets a negative offset and is cut evenly on both sides.
        const int32_t left = (width() - w) / 2;
        const int32_t top = (height() - h) / 2;
        emptyBed_.Draw(dc, Rect{left, top, left + w, top + h}, DRAW_USE_GDI);
    }
}

// F1 does nothing here, and Escape does not close the window: it lives as
// long as the panel.
void CPreviewDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 || event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

}  // namespace vlx
