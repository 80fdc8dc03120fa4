#pragma once
#include <deque>
#include <string>
#include <vector>

namespace vlx {

enum class MessageIcon { None, Information, Warning, Question, Error };

// The button sets of a message box, buttons in the order given.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class MessageAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    std::string text;          // already translated, '\n' breaks lines
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    int defaultButton = 0;     // index into the button set
    std::string title;         // empty: the program's name
};

// The buttons of a set, in order.
std::vector<MessageAnswer> ButtonsOf(MessageButtons buttons);
// The answer of the default button (the first one when the index is out of
// range).
MessageAnswer DefaultAnswer(const MessageRequest& request);

// Every question the program puts to the user goes through here, so that the
// program shows a real box and tests answer it without a person.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Shows the box modally and returns the button pressed, always one of
    // the set's answers (closing the box counts as Cancel where the set has
    // it, else as the default button).
    virtual MessageAnswer ShowMessage(const MessageRequest& request) = 0;
};

// Answers from a list given beforehand and keeps every request, for tests and
// for runs without a person. When the list is used up, each further box gets
// its default button.
class ScriptedUserDialogs final : public UserDialogs {
public:
    explicit ScriptedUserDialogs(std::deque<MessageAnswer> answers = {})
        : answers_(std::move(answers)) {}

    MessageAnswer ShowMessage(const MessageRequest& request) override;

    void Answer(MessageAnswer answer) { answers_.push_back(answer); }
    const std::vector<MessageRequest>& Requests() const { return requests_; }
    size_t PendingAnswers() const { return answers_.size(); }

private:
    std::deque<MessageAnswer> answers_;
    std::vector<MessageRequest> requests_;
};

}  // namespace vlx
