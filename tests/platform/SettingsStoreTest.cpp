/*
 * Checks the settings-store rules through the in-memory store. Missing keys read as the caller's
 * default. Integers are 32-bit words that read back signed or unsigned. Stored text counts as a
 * number only when it is a whole decimal that fits in 32 bits. Sections stay apart, and a
 * read-only store fails each write. It also checks that section names escape to nonempty printable
 * text with no slash or backslash, that this text maps back to the original name, and that two
 * different names never share one escaped form.
 */
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <set>

namespace vlx {
namespace {

TEST(SettingsStore, MissingValuesReadAsTheirDefault) {
    MemorySettingsStore store;
    EXPECT_EQ(store.GetInt("Settings", "FrameX", -7), -7);
    EXPECT_EQ(store.GetUInt("Settings", "FrameX", 9u), 9u);
    EXPECT_EQ(store.GetString("Settings", "Name", "2.2"), "2.2");
    EXPECT_FALSE(store.Contains("Settings", "FrameX"));
}

// One stored word serves both getters: -1 read unsigned gives 0xFFFFFFFF, and 3000000000 read
// signed gives its two's-complement int32.
TEST(SettingsStore, IntegersAreThirtyTwoBitWords) {
    MemorySettingsStore store;
    ASSERT_TRUE(store.SetInt("S", "a", -1));
    EXPECT_EQ(store.GetInt("S", "a", 0), -1);
    EXPECT_EQ(store.GetUInt("S", "a", 0), 0xFFFFFFFFu);
    ASSERT_TRUE(store.SetUInt("S", "b", 3000000000u));
    EXPECT_EQ(store.GetUInt("S", "b", 0), 3000000000u);
    EXPECT_EQ(store.GetInt("S", "b", 0), static_cast<int32_t>(3000000000u));
    ASSERT_TRUE(store.SetInt("S", "c", INT32_MIN));
    EXPECT_EQ(store.GetInt("S", "c", 0), INT32_MIN);
}

TEST(SettingsStore, TextThatIsNoWholeNumberReadsAsTheDefault) {
    struct Case {
        const char* text;
        std::optional<uint32_t> word;
    };
    // The table serves as the spec for ParseSettingsWord: an optional sign and then decimal digits
    // only, accepted from -2147483648 (word 0x80000000) up to 4294967295. Anything out of range,
    // empty, spaced, fractional, hex-prefixed or double-signed gives nullopt.
    const Case cases[] = {
        {"0", 0u},
        {"+12", 12u},
        {"-2147483648", 0x80000000u},
        {"4294967295", 0xFFFFFFFFu},
        {"-2147483649", std::nullopt},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12abc", std::nullopt},
        {" 12", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
    };
    MemorySettingsStore store;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseSettingsWord(c.text), c.word);
        ASSERT_TRUE(store.SetString("S", "k", c.text));
        // Text stored with SetString goes through the same parse in GetUInt, so each refused case
        // falls back to 77.
        EXPECT_EQ(store.GetUInt("S", "k", 77u), c.word.value_or(77u));
    }
}

TEST(SettingsStore, SectionsAndRemovalStayApart) {
    MemorySettingsStore store;
    ASSERT_TRUE(store.SetString("Scanner A", "DimScanX", "8.5"));
    ASSERT_TRUE(store.SetString("Scanner B", "DimScanX", "11.0"));
    EXPECT_EQ(store.GetString("Scanner A", "DimScanX", ""), "8.5");
    EXPECT_EQ(store.GetString("Scanner B", "DimScanX", ""), "11.0");
    ASSERT_TRUE(store.Remove("Scanner A", "DimScanX"));
    EXPECT_FALSE(store.Contains("Scanner A", "DimScanX"));
    EXPECT_TRUE(store.Contains("Scanner B", "DimScanX"));
    // Removing a key that is not there still reports success.
    EXPECT_TRUE(store.Remove("Scanner A", "DimScanX"));  // already gone
}

TEST(SettingsStore, ReadOnlyStoreReportsEveryWriteAsFailed) {
    MemorySettingsStore store;
    ASSERT_TRUE(store.SetInt("S", "k", 1));
    // From here on every write returns false and the stored 1 stays unchanged.
    store.SetReadOnly(true);
    EXPECT_FALSE(store.SetInt("S", "k", 2));
    EXPECT_FALSE(store.SetString("S", "t", "x"));
    EXPECT_FALSE(store.Remove("S", "k"));
    EXPECT_EQ(store.GetInt("S", "k", 0), 1);
}

TEST(SectionName, EscapingIsOneToOneAndReversible) {
    const std::string names[] = {
        "",
        "%",
        "%25",
        "Flatbed 2400 (USB)",
        "HP ScanJet 5300C/5370C",
        "a\\b",
        "[General]",
        "General",
        "x=y;#z",
        std::string("nul\0byte", 8),
        "\xC3\xA9tude",  // UTF-8
        "\xFF\xFE",      // not UTF-8
    };
    // Collects the escaped forms; a duplicate would make the insert below fail, which shows that
    // distinct names never escape alike.
    std::set<std::string> seen;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        std::string escaped = EscapeSectionName(name);
        // Even the empty name escapes to nonempty text, which is why UnescapeSectionName refuses
        // an empty string.
        EXPECT_FALSE(escaped.empty());
        EXPECT_EQ(escaped.find('/'), std::string::npos);
        EXPECT_EQ(escaped.find('\\'), std::string::npos);
        for (unsigned char c : escaped) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
        EXPECT_EQ(UnescapeSectionName(escaped), name);
        EXPECT_TRUE(seen.insert(escaped).second);
    }
    // A slash becomes a percent sign followed by two uppercase hex digits, and letters and spaces
    // stay plain.
    EXPECT_EQ(EscapeSectionName("HP 5300C/5370C"), "HP 5300C%2F5370C");
}

TEST(SectionName, MalformedEscapesAreRefused) {
    // Refused in turn: empty input, an escape cut short, a non-hex escape, lowercase hex, an
    // escape of a character that needs none, a raw slash and a bare percent. Refusing lowercase
    // and needless escapes keeps one escaped form per name.
    for (const char* bad : {"", "%2", "%G0", "%2f", "%41", "a/b", "%%"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(UnescapeSectionName(bad), std::nullopt);
    }
}

}  // namespace
}  // namespace vlx
