#include "app/CPreviewDlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "resources/qt/QtResources.h"

namespace vlx {

CPreviewDlg::CPreviewDlg(const QtResources& resources, QWidget* panel)
    : QDialog(panel, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("162"));
    setWindowTitle(resources.Dialog(162));
    setModal(false);
    emptyBed_.loadFromData(resources.Bytes(ResourceKind::Picture, "224"));
}

void CPreviewDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(236, 240, 244));
    if (!emptyBed_.isNull()) {
        const QPoint at = rect().center() - emptyBed_.rect().center();
        painter.drawPixmap(at, emptyBed_);
    }
}

// F1 does nothing here, and Escape does not close the window: it lives as
// long as the panel.
void CPreviewDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 || event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

}  // namespace vlx
