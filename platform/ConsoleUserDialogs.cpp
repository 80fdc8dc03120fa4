/*
 * Prints a message, then its buttons numbered with their French labels and the default in
 * brackets. It reads lines until one picks a button; an empty line or the end of input returns the
 * default answer.
 */
#include "platform/ConsoleUserDialogs.h"

#include <istream>
#include <ostream>
#include <string>

namespace vlx {

const char* ButtonLabel(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok: return "OK";
    case MessageAnswer::Cancel: return "Annuler";
    case MessageAnswer::Yes: return "Oui";
    case MessageAnswer::No: return "Non";
    case MessageAnswer::Retry: return "Recommencer";
    case MessageAnswer::Abort: return "Abandonner";
    case MessageAnswer::Ignore: return "Ignorer";
    }
    return "";
}

MessageAnswer ConsoleUserDialogs::ShowMessage(const MessageRequest& request) {
    const auto buttons = ButtonsOf(request.buttons);
    const MessageAnswer fallback = DefaultAnswer(request);
    out_ << request.text << '\n';
    std::string line;
    for (;;) {
        size_t defaultNumber = 1;
        for (size_t i = 0; i < buttons.size(); ++i) {
            out_ << (i ? "  " : "") << i + 1 << ") " << ButtonLabel(buttons[i]);
            // If the default answer is not among the buttons, the bracketed number stays 1, yet an
            // empty line still returns fallback.
            if (buttons[i] == fallback) defaultNumber = i + 1;
        }
        out_ << "  [" << defaultNumber << "] " << std::flush;
        if (!std::getline(in_, line)) {
            out_ << '\n';
            return fallback;
        }
        if (line.empty()) return fallback;
        // Only a single digit from 1 to the button count is accepted, so at most nine buttons can
        // be picked; any other line loops and prints the buttons again.
        if (line.size() == 1 && line[0] >= '1' && static_cast<size_t>(line[0] - '0') <= buttons.size())
            return buttons[static_cast<size_t>(line[0] - '1')];
    }
}

}  // namespace vlx
