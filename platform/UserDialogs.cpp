/*
 * Maps each button set to its answers and lets ScriptedUserDialogs answer message boxes from a
 * queue, falling back to each box's default button.
 */
#include "platform/UserDialogs.h"

namespace vlx {

std::vector<MessageAnswer> ButtonsOf(MessageButtons buttons) {
    using A = MessageAnswer;
    switch (buttons) {
    case MessageButtons::Ok: return {A::Ok};
    case MessageButtons::OkCancel: return {A::Ok, A::Cancel};
    case MessageButtons::YesNo: return {A::Yes, A::No};
    case MessageButtons::YesNoCancel: return {A::Yes, A::No, A::Cancel};
    case MessageButtons::RetryCancel: return {A::Retry, A::Cancel};
    case MessageButtons::AbortRetryIgnore: return {A::Abort, A::Retry, A::Ignore};
    }
    // Reached only for a value outside the enumerators, which then counts as a single Ok button.
    return {A::Ok};
}

MessageAnswer DefaultAnswer(const MessageRequest& request) {
    auto buttons = ButtonsOf(request.buttons);
    if (request.defaultButton < 0 || static_cast<size_t>(request.defaultButton) >= buttons.size())
        return buttons.front();
    return buttons[static_cast<size_t>(request.defaultButton)];
}

MessageAnswer ScriptedUserDialogs::ShowMessage(const MessageRequest& request) {
    // Every request is recorded, scripted or not; queued answers are then taken first in, first
    // out.
    requests_.push_back(request);
    if (answers_.empty()) return DefaultAnswer(request);
    MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

}  // namespace vlx
