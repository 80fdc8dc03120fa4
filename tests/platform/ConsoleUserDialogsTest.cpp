/*
 * Checks ConsoleUserDialogs' ShowMessage with scripted input: the box text and numbered French
 * button labels are printed with the default in brackets, and the input decides which button is
 * answered.
 */
#include "platform/ConsoleUserDialogs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vlx {
namespace {

TEST(ConsoleUserDialogs, AnswersByNumberOrDefault) {
    // The 2 makes the third button, Ignore, the default, shown as [3] in the prompt.
    const MessageRequest box{"Scanner absent", MessageButtons::AbortRetryIgnore,
                             MessageIcon::Warning, 2, {}};
    struct Case {
        const char* input;
        MessageAnswer answer;
    };
    // An empty line or end of input gives the default. Numbers outside 1 to 3 and non-numbers are
    // refused and the question is asked again.
    const Case cases[] = {
        {"1\n", MessageAnswer::Abort},
        {"2\n", MessageAnswer::Retry},
        {"\n", MessageAnswer::Ignore},
        {"", MessageAnswer::Ignore},          // end of input
        {"9\nx\n1\n", MessageAnswer::Abort},  // asked again until a button
        {"0\n", MessageAnswer::Ignore},       // refused, then end of input
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::ostringstream out;
        ConsoleUserDialogs dialogs(in, out);
        EXPECT_EQ(dialogs.ShowMessage(box), c.answer);
        EXPECT_NE(out.str().find("Scanner absent\n1) Abandonner  2) Recommencer  3) Ignorer  [3]"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace vlx
