/*
 * Keeps a count of the override cursors it pushed, so that Pop undoes only its own pushes and
 * never one too many.
 */
#include "platform/qt/QtCursorStack.h"

#include <QGuiApplication>

namespace vlx {

void QtCursorStack::Push(int cursorId) {
    QGuiApplication::setOverrideCursor(cursorOf_ ? cursorOf_(cursorId) : QCursor(Qt::WaitCursor));
    ++depth_;
}

void QtCursorStack::Pop() {
    if (depth_ == 0) return;
    --depth_;
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace vlx
