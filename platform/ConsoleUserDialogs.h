#pragma once
#include <iosfwd>

#include "platform/UserDialogs.h"

namespace vlx {

// Message boxes on a terminal, for the command-line tools: the text and the
// numbered buttons go to `out`, the answer is read from `in` as the button's
// number. An empty line or the end of the input picks the default button, so
// a run without a person goes on as a box left to its default would.
class ConsoleUserDialogs final : public UserDialogs {
public:
    ConsoleUserDialogs(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

    MessageAnswer ShowMessage(const MessageRequest& request) override;

private:
    std::istream& in_;
    std::ostream& out_;
};

// The French label of a button.
const char* ButtonLabel(MessageAnswer answer);

}  // namespace vlx
