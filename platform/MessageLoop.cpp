/*
 * Each message of the idle loop is an idle pass. The loop reports quit once Quit is called, or
 * once the time limit, counted from construction or the last Restart, has run out.
 */
#include "platform/MessageLoop.h"

#include <thread>

namespace vlx {

bool IdleMessageLoop::GetMessage(LoopMessage& message) {
    if (quit_) return false;
    if (limit_.count() > 0 && std::chrono::steady_clock::now() - start_ > limit_) return false;
    message = LoopMessage{};
    return true;
}

void IdleMessageLoop::DispatchMessage(const LoopMessage&) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

void IdleMessageLoop::Restart() {
    quit_ = false;
    start_ = std::chrono::steady_clock::now();
}

}  // namespace vlx
