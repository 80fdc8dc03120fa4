/*
 * Draws a push button from four pixmaps looked up by the base name plus a suffix letter. The
 * button's size is fixed once to the size of the up bitmap. On every paint, Face() picks a letter
 * from the enabled, pressed or checked, and focus state, and paintEvent draws the matching pixmap.
 * A missing face falls back to the up bitmap.
 */
#include "app/BitmapButton.h"

#include <QPainter>
#include <string>

#include "resources/qt/QtResources.h"

namespace vlx {

BitmapButton::BitmapButton(const QtResources& resources, const char* base, QWidget* parent)
    : QAbstractButton(parent) {
    const std::string name(base);
    up_ = resources.Bitmap(name + "U");
    down_ = resources.Bitmap(name + "D");
    focused_ = resources.Bitmap(name + "F");
    disabled_ = resources.Bitmap(name + "X");
    setFocusPolicy(Qt::StrongFocus);
    // sizeHint reads up_, so the bitmaps must be loaded before this line. The size is not
    // recomputed later.
    setFixedSize(sizeHint());
}

QSize BitmapButton::sizeHint() const {
    // With no up bitmap the button gets a 24x22 default.
    return up_.isNull() ? QSize(24, 22) : up_.deviceIndependentSize().toSize();
}

char BitmapButton::Face() const {
    // The order of the tests is the priority: disabled beats pressed, and pressed beats focused.
    if (!isEnabled()) return 'X';
    if (isDown() || isChecked()) return 'D';
    if (hasFocus()) return 'F';
    return 'U';
}

void BitmapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap* face = &up_;
    switch (Face()) {
        case 'X': face = &disabled_; break;
        case 'D': face = &down_; break;
        case 'F': face = &focused_; break;
        default: break;
    }
    // A face whose bitmap failed to load is drawn with the up bitmap instead.
    if (face->isNull()) face = &up_;
    painter.drawPixmap(rect(), *face);
}

}  // namespace vlx
