#include "platform/qt/QtMessageLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace vlx {

QtMessageLoop::QtMessageLoop(QObject* parent) : QObject(parent) {
    tick_.setInterval(kTickMs);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { quit_ = true; });
    }
}

bool QtMessageLoop::GetMessage(LoopMessage& message) {
    if (quit_ || QCoreApplication::closingDown()) return false;
    // The tick wakes a pass that has no event to deliver.
    if (!tick_.isActive()) tick_.start();
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    message = LoopMessage{};
    return !quit_;
}

void QtMessageLoop::EnableWindow(WindowHandle window, bool enabled) {
    if (window != nullptr) static_cast<QWidget*>(window)->setEnabled(enabled);
}

}  // namespace vlx
