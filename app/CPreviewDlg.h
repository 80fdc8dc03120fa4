#pragma once
#include <QDialog>
#include <QPixmap>

namespace vlx {

class QtResources;

// The preview window (dialog 162), modeless and owned by the control panel.
// Until a preview exists it shows the empty-bed picture 224.
class CPreviewDlg : public QDialog {
    Q_OBJECT
public:
    CPreviewDlg(const QtResources& resources, QWidget* panel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap emptyBed_;
};

}  // namespace vlx
