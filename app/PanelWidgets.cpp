#include "app/PanelWidgets.h"

#include <QFocusEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vlx {

void PanelEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // After the press that gave the focus, which would place the caret.
    if (selectOnEntry_) QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void PanelEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A menu opening over the panel does not take the user out of the edit.
    if (event->reason() != Qt::PopupFocusReason) emit left();
}

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto makeArrow = [this, layout](Qt::ArrowType type, const char* name, int direction) {
        auto* arrow = new QToolButton(this);
        arrow->setObjectName(QString::fromLatin1(name));
        arrow->setArrowType(type);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setFixedSize(16, 11);
        connect(arrow, &QToolButton::clicked, this, [this, direction] { emit stepped(direction); });
        layout->addWidget(arrow);
        return arrow;
    };
    up_ = makeArrow(Qt::UpArrow, "up", 1);
    down_ = makeArrow(Qt::DownArrow, "down", -1);
}

}  // namespace vlx
