#pragma once
#include <chrono>
#include <cstdint>

namespace vlx {

// Opaque handle of a top-level window (a QWidget* in the program).
using WindowHandle = void*;

// One message of the program's event loop as the scanner session sees it.
// With an event-driven toolkit a message is one pass of its loop: the pass
// has already delivered the toolkit's own events, and the session offers it
// to the scanner source, which uses the pass to signal its own events.
struct LoopMessage {
    uint32_t kind = 0;    // kIdlePass, or a toolkit-defined kind
    uintptr_t param = 0;
    static constexpr uint32_t kIdlePass = 0;
};

// The event loop a modal wait (a scanner acquisition) runs on. The core
// drives it; the program plugs in the toolkit's loop.
class MessageLoop {
public:
    virtual ~MessageLoop() = default;
    // Waits for the next message; false once the program is asked to quit.
    virtual bool GetMessage(LoopMessage& message) = 0;
    // Hands a message that nobody claimed to its usual destination.
    virtual void DispatchMessage(const LoopMessage& message) = 0;
    // Enables or disables user input to a window.
    virtual void EnableWindow(WindowHandle window, bool enabled) = 0;
    // The application's main window; null when there is none.
    virtual WindowHandle MainWindow() const = 0;
};

// A loop with no toolkit behind it (command-line tools, tests): every message
// is an idle pass. An unclaimed pass waits a little so that waiting on a slow
// source does not spin. An optional time limit makes the loop report quit, so
// a source that never answers cannot hang a script.
class IdleMessageLoop final : public MessageLoop {
public:
    IdleMessageLoop() = default;
    explicit IdleMessageLoop(std::chrono::milliseconds timeLimit) : limit_(timeLimit) {}

    bool GetMessage(LoopMessage& message) override;
    void DispatchMessage(const LoopMessage& message) override;
    void EnableWindow(WindowHandle, bool) override {}
    WindowHandle MainWindow() const override { return nullptr; }

    // Makes the next GetMessage report quit.
    void Quit() { quit_ = true; }
    // Restarts the time limit (each modal wait starts it afresh).
    void Restart();

private:
    std::chrono::milliseconds limit_{0};  // 0: no limit
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool quit_ = false;
};

}  // namespace vlx
