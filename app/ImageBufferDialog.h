#pragma once
#include <QDialog>

class QSpinBox;

namespace vlx {

class HelpLauncher;
class QtResources;

// Dialog 213 "Tampon d'images": how many views the previous/next commands
// keep, 1 to 15.
class ImageBufferDialog : public QDialog {
    Q_OBJECT
public:
    ImageBufferDialog(const QtResources& resources, const HelpLauncher& help, int bufferSize,
                      QWidget* parent = nullptr);

    // The chosen size (the arrows' position, always 1..15).
    int BufferSize() const;
    QSpinBox* SizeBox() const { return size_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    const HelpLauncher& help_;
    QSpinBox* size_;
};

}  // namespace vlx
