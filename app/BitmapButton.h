#pragma once
#include <QAbstractButton>
#include <QPixmap>

namespace vlx {

class QtResources;

// A push button drawn with four bitmaps of the resource module, named
// <base>U (up), <base>D (down or checked), <base>F (focused) and <base>X
// (disabled).
class BitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    BitmapButton(const QtResources& resources, const char* base, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The bitmap drawn in the current state: 'U', 'D', 'F' or 'X'.
    char Face() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap up_, down_, focused_, disabled_;
};

}  // namespace vlx
