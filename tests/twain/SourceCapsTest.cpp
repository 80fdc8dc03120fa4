/*
 * Checks the defaults of a fresh SourceCaps record, the key=value text FormatSourceCaps writes
 * from it, and the text SourceStatusText gives each status id.
 */
#include "twain/SourceCaps.h"

#include <gtest/gtest.h>

namespace vlx {
namespace {

TEST(SourceCaps, ResetRecordAndItsText) {
    SourceCaps caps;
    EXPECT_EQ(caps.statusId, 2000);
    EXPECT_EQ(caps.statusText, "Aucune");
    EXPECT_EQ(caps.corrections.gammaValue, 2.2);

    // The newline comes out as \x0A, so the name stays on its own line of the text.
    caps.productName = "Flat\nbed";
    caps.valid = true;
    caps.bedWidth = 8.499;
    caps.bedHeight = 11.6889;
    caps.xMin = 50;
    std::string text = FormatSourceCaps(caps);
    EXPECT_EQ(text.substr(0, 61),
              "productName=Flat\\x0Abed\nproductFamily=\nmanufacturer=\nvalid=1\n");
    EXPECT_NE(text.find("\nxMin=50\n"), std::string::npos);
    // bedHeight 11.6889 is written with three decimals as 11.689; 8.499 is already three.
    EXPECT_NE(text.find("\nbedWidth=8.499\nbedHeight=11.689\n"), std::string::npos);
    EXPECT_NE(text.find("\nGammaValue=2.200\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 24), "LogicalContrastAdjust=0\n");
}

TEST(SourceCaps, EveryStatusHasItsText) {
    for (int id : {2000, 2001, 2002, 2003, 2004, 2006, 2007, 2008, 2009})
        EXPECT_STRNE(SourceStatusText(id), "") << id;
    // 2005 is the only id in the range tried that has no text.
    EXPECT_STREQ(SourceStatusText(2005), "");
    EXPECT_STREQ(SourceStatusText(2002), "La source est éteinte ou non connectée");
}

}  // namespace
}  // namespace vlx
