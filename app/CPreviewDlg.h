#pragma once
#include <QDialog>

#include "image/CImage.h"

namespace vlx {

class QtResources;

// The preview window (dialog 162), modeless and owned by the control panel.
// Until a preview exists it shows the empty-bed picture 224.
class CPreviewDlg : public QDialog {
    Q_OBJECT
public:
    CPreviewDlg(const QtResources& resources, QWidget* panel);

    // The picture shown while there is no preview: the GIF picture 224.
    const CImage& EmptyBed() const { return emptyBed_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CImage emptyBed_;
};

}  // namespace vlx
