/*
 * Checks that ScriptedUserDialogs gives out its scripted answers in order and then falls back to
 * the request's default button while logging each request. It also checks that DefaultAnswer takes
 * the zero-based default button, or the first button when the index is out of range.
 */
#include "platform/UserDialogs.h"

#include <gtest/gtest.h>

namespace vlx {
namespace {

TEST(UserDialogs, ScriptedAnswersThenDefaultButton) {
    ScriptedUserDialogs dialogs({MessageAnswer::Retry});
    MessageRequest box{"Le scanner choisi n'est pas disponible.", MessageButtons::AbortRetryIgnore,
                       MessageIcon::Warning, 2, {}};
    EXPECT_EQ(dialogs.ShowMessage(box), MessageAnswer::Retry);
    // The script is used up, so default button 2 of Abort, Retry, Ignore answers Ignore.
    EXPECT_EQ(dialogs.ShowMessage(box), MessageAnswer::Ignore);
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[0].text, box.text);

    box.defaultButton = 7;  // out of range: the first button
    EXPECT_EQ(DefaultAnswer(box), MessageAnswer::Abort);
    box.buttons = MessageButtons::YesNo;
    box.defaultButton = 1;
    EXPECT_EQ(DefaultAnswer(box), MessageAnswer::No);
}

}  // namespace
}  // namespace vlx
