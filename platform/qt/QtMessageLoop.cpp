/*
 * Runs one pass of Qt's event loop per GetMessage, for a caller that drives its own modal loop. A
 * 5 ms timer keeps WaitForMoreEvents from blocking for long. An application-wide event filter
 * turns a Quit event into the quit_ flag, which ends the passes.
 */
#include "platform/qt/QtMessageLoop.h"

#include <QApplication>
#include <QEvent>

namespace vlx {

namespace {
constexpr int kPassMs = 5;
}

QtMessageLoop::QtMessageLoop(QWidget* mainWindow) : mainWindow_(mainWindow) {
    tick_.setInterval(kPassMs);
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

QtMessageLoop::~QtMessageLoop() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool QtMessageLoop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) quit_ = true;
    // Returning false leaves the Quit event for Qt to handle as usual.
    return false;
}

bool QtMessageLoop::GetMessage(LoopMessage& message) {
    if (quit_ || !QCoreApplication::instance() || QCoreApplication::closingDown()) return false;
    // The timer has no slot; its timeouts only wake the waiting loop.
    if (!tick_.isActive()) tick_.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The message carries nothing, because the pass has already delivered Qt's events.
    message = LoopMessage{};
    return !quit_;
}

void QtMessageLoop::EnableWindow(WindowHandle window, bool enabled) {
    if (window) static_cast<QWidget*>(window)->setEnabled(enabled);
}

WindowHandle QtMessageLoop::MainWindow() const {
    if (mainWindow_) return mainWindow_.data();
    return QApplication::activeWindow();
}

}  // namespace vlx
