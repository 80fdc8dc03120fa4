/*
 * Tests how SourceSettings reads and writes one scanner source's keys through a settings store.
 * Reading a missing key yields its default and writes nothing. Text from SetText is checked
 * against the key's range and either stored in a fixed form or refused, leaving the old value.
 * Typed setters refuse a key of another kind, and stored text is checked again on read, falling
 * back to the default. Reals are written with a point under any numeric locale, and each source
 * name keeps its own section.
 */
#include "twain/SourceSettings.h"

#include <gtest/gtest.h>

#include <clocale>

namespace vlx {
namespace {

using K = SourceKey;

TEST(SourceSettings, EveryKeyReadsItsDefaultWhenMissing) {
    MemorySettingsStore store;
    SourceSettings s(store, "Flatbed");
    // SourceKeyTable lists every key with its kind, so a key added there is covered here without
    // changing the loop; flags must read false and unsigned keys 0, while signed and real keys
    // read the table's own default.
    for (const SourceKeyInfo& info : SourceKeyTable()) {
        SCOPED_TRACE(info.name);
        switch (info.kind) {
        case SourceKeyKind::Flag:
            EXPECT_FALSE(s.GetFlag(info.key));
            break;
        case SourceKeyKind::Unsigned:
            EXPECT_EQ(s.GetUnsigned(info.key), 0u);
            break;
        case SourceKeyKind::Signed:
            EXPECT_EQ(s.GetInt(info.key), info.defaultInt);
            break;
        case SourceKeyKind::Real:
            EXPECT_EQ(s.GetReal(info.key), *ParseSettingsReal(info.defaultText));
            break;
        }
    }
    // LoadCorrections gathers several keys at once; with nothing stored it must give the same
    // defaults, such as gain 1000 and gamma 2.2.
    SourceCorrections c = s.LoadCorrections();
    EXPECT_EQ(c.gainRed, 1000);
    EXPECT_EQ(c.gammaValue, 2.2);
    EXPECT_EQ(c.logicalGamma, 1.0);
    EXPECT_EQ(store.SectionCount(), 0u);  // reading wrote nothing
}

// What an edit box's text does to each key: stored (with the stored form) or
// refused, the old value staying.
TEST(SourceSettings, ValuesOutsideTheirRangeAreNotWritten) {
    struct Case {
        SourceKey key;
        const char* text;
        const char* stored;  // nullptr: refused
    };
    // The cases show these ranges: flags take only 0 or 1, and unsigned keys take 0 to 4294967295.
    // Brightness and contrast take -1000 to 1000, colour corrections 0 to 32767, and reals must be
    // finite and not negative. The logical gamma must stay above zero once rounded to three
    // decimals.
    const Case cases[] = {
        {K::UseManualResX, "1", "1"},
        {K::UseManualResX, "0", "0"},
        {K::UseManualResX, "2", nullptr},
        {K::SrcMinResX, "0", "0"},
        {K::SrcMaxResX, "4294967295", "4294967295"},
        {K::SrcMaxResX, "4294967296", nullptr},
        {K::SrcMinResY, "-1", nullptr},
        {K::SrcMaxResY, "12a", nullptr},
        {K::DimScanX, "8.5", "8.500000"},
        {K::DimScanX, "0", "0.000000"},
        {K::DimScanX, "-0.5", nullptr},
        {K::DimScanY, "abc", nullptr},
        {K::DimScanY, "inf", nullptr},
        {K::DimScanY, "nan", nullptr},
        {K::SourceBrightness, "-1000", "-1000"},
        {K::SourceBrightness, "1001", nullptr},
        {K::SourceContrast, "1000", "1000"},
        {K::SourceContrast, "-1001", nullptr},
        {K::GammaValue, "0", "0.000000"},
        {K::GammaValue, "-0.1", nullptr},
        {K::SourceCorrectColorRouge, "32767", "32767"},
        {K::SourceCorrectColorVert, "32768", nullptr},
        {K::SourceCorrectColorBleu, "-1", nullptr},
        {K::HueCorrection, "-100", "-100"},
        {K::HueCorrection, "150", nullptr},
        {K::SaturationCorrection, "100", "100"},
        {K::SaturationCorrection, "-101", nullptr},
        {K::LogicalGammaCorrection, "1.2345", "1.234"},
        {K::LogicalGammaCorrection, "0.001", "0.001"},
        {K::LogicalGammaCorrection, "0", nullptr},
        {K::LogicalGammaCorrection, "0.0004", nullptr},  // would be stored as 0.000
        {K::LogicalBrightnessAdjust, "-100", "-100"},
        {K::LogicalContrastAdjust, "101", nullptr},
        {K::LogicalContrastAdjust, "99999999999999999999", nullptr},
    };
    // Each case gets a fresh store seeded with "old" under the key, so a refused write shows as
    // that text left in place. An accepted write shows its stored form, e.g. DimScanX "8.5"
    // becomes "8.500000" and LogicalGammaCorrection "1.2345" becomes "1.234".
    for (const Case& c : cases) {
        const char* name = InfoOf(c.key).name;
        SCOPED_TRACE(std::string(name) + " <- " + c.text);
        MemorySettingsStore store;
        ASSERT_TRUE(store.SetString("Flatbed", name, "old"));
        SourceSettings s(store, "Flatbed");
        EXPECT_EQ(s.SetText(c.key, c.text), c.stored != nullptr);
        EXPECT_EQ(store.GetString("Flatbed", name, ""), c.stored ? c.stored : "old");
    }
}

TEST(SourceSettings, TypedWritesMatchTheKeysKind) {
    MemorySettingsStore store;
    SourceSettings s(store, "Flatbed");
    // SrcMaxResX is unsigned yet takes SetInt, DimScanX takes SetReal and UseManualResX takes
    // SetFlag; each value reads back through the matching getter.
    EXPECT_TRUE(s.SetInt(K::SrcMaxResX, 4800));
    EXPECT_TRUE(s.SetFlag(K::UseManualResX, true));
    EXPECT_TRUE(s.SetReal(K::DimScanX, 8.5));
    EXPECT_EQ(s.GetUnsigned(K::SrcMaxResX), 4800u);
    EXPECT_TRUE(s.GetFlag(K::UseManualResX));
    EXPECT_EQ(s.GetReal(K::DimScanX), 8.5);
    // Wrong kind: nothing written.
    EXPECT_FALSE(s.SetReal(K::HueCorrection, 5));
    EXPECT_FALSE(s.SetInt(K::DimScanY, 5));
    EXPECT_FALSE(s.SetFlag(K::SourceBrightness, true));
    // Contains shows that the refused writes left no entry at all, not even an empty one.
    EXPECT_FALSE(store.Contains("Flatbed", "HueCorrection"));
    EXPECT_FALSE(store.Contains("Flatbed", "DimScanY"));
    EXPECT_FALSE(store.Contains("Flatbed", "SourceBrightness"));
}

TEST(SourceSettings, StoredValuesReadWithTheKeysSignAndChecks) {
    MemorySettingsStore store;
    SourceSettings s(store, "Flatbed");
    store.SetString("Flatbed", "SrcMaxResX", "-1");
    // The unsigned getter takes "-1" as its 32-bit pattern and reads 4294967295, while the signed
    // SourceBrightness keeps -40; any non-zero flag text such as "7" reads true.
    EXPECT_EQ(s.GetUnsigned(K::SrcMaxResX), 4294967295u);
    store.SetString("Flatbed", "SourceBrightness", "-40");
    EXPECT_EQ(s.GetInt(K::SourceBrightness), -40);
    store.SetString("Flatbed", "UseGamma", "7");
    EXPECT_TRUE(s.GetFlag(K::UseGamma));
    // Hand-edited values the checks would refuse read as the default.
    store.SetString("Flatbed", "HueCorrection", "5000");
    EXPECT_EQ(s.GetInt(K::HueCorrection), 0);
    store.SetString("Flatbed", "GammaValue", "-3");
    EXPECT_EQ(s.GetReal(K::GammaValue), 2.2);
    store.SetString("Flatbed", "LogicalGammaCorrection", "0.000");
    EXPECT_EQ(s.GetReal(K::LogicalGammaCorrection), 1.0);
    // Spaces around the number are ignored, so " 8.25 " still reads 8.25.
    store.SetString("Flatbed", "DimScanX", " 8.25 ");
    EXPECT_EQ(s.GetReal(K::DimScanX), 8.25);
}

TEST(SourceSettings, RealsAreWrittenWithAPointWhateverTheLocale) {
    // In this locale the decimal separator is a comma, yet the stored text must be "1.800000" and
    // must read back as 1.8. If the locale is not installed, setlocale returns null and the test
    // runs in the current locale.
    const char* french = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    MemorySettingsStore store;
    SourceSettings s(store, "Flatbed");
    EXPECT_TRUE(s.SetReal(K::GammaValue, 1.8));
    EXPECT_EQ(store.GetString("Flatbed", "GammaValue", ""), "1.800000");
    EXPECT_EQ(s.GetReal(K::GammaValue), 1.8);
    // The C locale is restored only when it was changed, so later tests format and parse with a
    // point.
    if (french) std::setlocale(LC_NUMERIC, "C");
}

TEST(SourceSettings, SourcesKeepSeparateSections) {
    MemorySettingsStore store;
    // Settings are keyed by the section name given at construction: a and a2 share "Scanner A",
    // and b has its own.
    SourceSettings a(store, "Scanner A"), b(store, "Scanner B"), a2(store, "Scanner A");
    ASSERT_TRUE(a.SetInt(K::HueCorrection, 20));
    EXPECT_EQ(b.GetInt(K::HueCorrection), 0);
    EXPECT_EQ(a2.GetInt(K::HueCorrection), 20);  // same model, same settings
}

}  // namespace
}  // namespace vlx
