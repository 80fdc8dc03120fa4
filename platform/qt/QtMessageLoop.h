#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/MessageLoop.h"

namespace vlx {

// Qt's event loop as the modal loop of a scanner acquisition: each message
// is one pass of the loop, which has already delivered Qt's own events.
// Passes come at least every few milliseconds, so the source is offered the
// loop even when the user does nothing. The loop reports quit once the
// application is asked to quit.
class QtMessageLoop final : public MessageLoop, private QObject {
public:
    // `mainWindow`: the parent of the source's windows when none is given
    // (else the active window).
    explicit QtMessageLoop(QWidget* mainWindow = nullptr);
    ~QtMessageLoop() override;

    bool GetMessage(LoopMessage& message) override;
    void DispatchMessage(const LoopMessage&) override {}
    void EnableWindow(WindowHandle window, bool enabled) override;
    WindowHandle MainWindow() const override;

    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    // Makes the waits report quit from now on.
    void Quit() { quit_ = true; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> mainWindow_;
    QTimer tick_;
    bool quit_ = false;
};

}  // namespace vlx
