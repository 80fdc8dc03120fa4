#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/MessageLoop.h"

namespace vlx {

// The scanner session's modal wait on Qt's event loop: each message is one
// pass of the loop, which delivers the program's own events first. A pass
// ends when events arrive or after a short tick, so that a source signalling
// through the passes is never left waiting. Quitting the application ends
// the wait.
class QtMessageLoop final : public QObject, public MessageLoop {
public:
    static constexpr int kTickMs = 10;

    explicit QtMessageLoop(QObject* parent = nullptr);

    bool GetMessage(LoopMessage& message) override;
    // Qt has already delivered its events during the pass: nothing is left.
    void DispatchMessage(const LoopMessage&) override {}
    void EnableWindow(WindowHandle window, bool enabled) override;
    WindowHandle MainWindow() const override { return mainWindow_.data(); }

    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    // Makes the waits report quit from now on.
    void Quit() { quit_ = true; }

private:
    QTimer tick_;
    QPointer<QWidget> mainWindow_;
    bool quit_ = false;
};

}  // namespace vlx
