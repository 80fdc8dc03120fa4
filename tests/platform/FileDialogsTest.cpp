/*
 * Checks ParseFilterText, which splits a bar-separated string-table text into description and
 * pattern pairs, and ScriptedFileDialogs, which hands back queued answers in order and records
 * every request it is shown.
 */
#include <gtest/gtest.h>

#include "platform/FileDialogs.h"

namespace vlx {
namespace {

TEST(FileDialogs, FilterTextsOfTheStringTable) {
    const auto filters = ParseFilterText(
        "Toutes les images|*.bmp;*.dib;*.png|Tous les fichiers (*.*)|*.*|");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "Toutes les images");
    EXPECT_EQ(filters[0].patterns, (std::vector<std::string>{"*.bmp", "*.dib", "*.png"}));
    EXPECT_EQ(filters[1].description, "Tous les fichiers (*.*)");
    EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*.*"}));

    // One save choice, several joined, and texts without the last bar.
    EXPECT_EQ(ParseFilterText("ZSoft (*.pcx)|*.pcx|").size(), 1u);
    // Pairs follow one another: each description is followed by its pattern list, and a final bar
    // is optional.
    EXPECT_EQ(ParseFilterText("A|*.a|B|*.b|").size(), 2u);
    EXPECT_EQ(ParseFilterText("A|*.a").size(), 1u);
    EXPECT_TRUE(ParseFilterText("").empty());
    // A description with no pattern list after it gives no filter.
    EXPECT_TRUE(ParseFilterText("Description only|").empty());
    // Empty patterns between semicolons are dropped, leaving two.
    EXPECT_EQ(ParseFilterText("A|*.a;;*.b|")[0].patterns.size(), 2u);
}

TEST(FileDialogs, ScriptedAnswersThenCancels) {
    ScriptedFileDialogs dialogs;
    dialogs.Answer(FileDialogResult{"/tmp/a.bmp", 2});
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    auto first = dialogs.Show(request);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, "/tmp/a.bmp");
    EXPECT_EQ(first->filterIndex, 2);
    // Once the queued answer is used, Show returns nothing, as a cancel. Both calls are still
    // recorded as requests.
    EXPECT_FALSE(dialogs.Show(request));
    EXPECT_EQ(dialogs.Requests().size(), 2u);
}

}  // namespace
}  // namespace vlx
