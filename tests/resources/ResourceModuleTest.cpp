/*
 * Tests the resource module, which serves texts, bitmaps, icons, cursors, sounds and pictures by
 * kind and name. It is checked first on its built-in contents and then with a language library
 * loaded from a shared object. A loaded library replaces the entries it carries, and lookups of
 * anything it lacks fall back to the built-in ones. LanguageLibrary::Open is also checked to
 * refuse files that are not language libraries with the expected key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/LanguageLibrary.h"
#include "resources/ResourceModule.h"

namespace vlx {
namespace {

// Both folders come from build definitions: the program folder for the shipped English library and
// a folder of test libraries.
const std::filesystem::path kProgramDir = VLX_PROGRAM_DIR;
const std::filesystem::path kTestLangDir = VLX_TEST_LANG_DIR;

// Copies resource bytes into a string so that spans can be compared and sliced.
std::string Bytes(std::span<const unsigned char> data) {
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(std::span<const unsigned char> png) {
    // Width and height are big-endian 32-bit numbers at offsets 16 and 20, where the PNG IHDR
    // chunk keeps them.
    auto be32 = [&](size_t at) {
        return int(png[at]) << 24 | int(png[at + 1]) << 16 | int(png[at + 2]) << 8 | int(png[at + 3]);
    };
    return {be32(16), be32(20)};
}

bool IsPng(std::span<const unsigned char> data) {
    // Requires the fixed eight-byte PNG signature and more than 24 bytes, so PngSize's reads up to
    // offset 23 stay in range.
    return data.size() > 24 && std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

TEST(ResourceModule, BuiltinTextsAreTheQuotedFrench) {
    const ResourceModule module;
    struct Case {
        ResourceKind kind;
        const char* name;
        const char* text;
    };
    // Names are per kind: dialog texts are named by the dialog id, a dot and then the control id,
    // as in 102.1076.
    const Case cases[] = {
        {ResourceKind::String, "57344", "Vellumix"},
        {ResourceKind::String, "50", "VellumixFrench.html"},
        {ResourceKind::String, "95", "1036"},
        {ResourceKind::String, "101", "&A propos de Vellumix..."},
        {ResourceKind::String, "1000", "Gestionnaire de sources Twain non trouvé."},
        {ResourceKind::String, "1015", "(Source non valide)"},
        {ResourceKind::String, "1002", " (Source non valide)"},
        {ResourceKind::String, "1047", "Vous allez quitter Vellumix..."},
        {ResourceKind::String, "1049", "Faîtes une prévisualisation"},
        {ResourceKind::String, "1026", "%.02f ko"},
        {ResourceKind::String, "83",
         "Aucune connexion Internet n'est disponible.\nVoulez-vous désactiver la vérification "
         "automatique des mises à jour?"},
        {ResourceKind::String, "1120", "Filtre: Réduction des impuretés"},
        {ResourceKind::String, "2009", "Impossible de déterminer les résolutions du scanner"},
        {ResourceKind::DialogText, "102", "Vellumix"},
        {ResourceKind::DialogText, "102.1076", "R&ésol. H/V identiques"},
        {ResourceKind::DialogText, "130.5003",
         "N'oubliez pas de fermer l'application avant d'installer la nouvelle version"},
        {ResourceKind::MenuText, "57665", "&Quitter"},
        {ResourceKind::MenuText, "32877", "Afficher interface T&wain (indicateur)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(module.Text(c.kind, c.name), c.text) << c.name;
    }
    // An unknown id gives an empty string rather than failing.
    EXPECT_EQ(module.String(999), "");
    // A dialog text is not a string: ids are per kind.
    EXPECT_EQ(module.Text(ResourceKind::String, "102.1076"), "");
}

TEST(ResourceModule, BuiltinArtIsComplete) {
    const ResourceModule module;
    for (const char* name : {"127", "201", "REGLAUTOU", "REGLAUTOD", "REGLAUTOF", "REGLAUTOX",
                             "VERRU", "VERRD", "VERRF", "VERRX"}) {
        EXPECT_TRUE(IsPng(module.Data(ResourceKind::Bitmap, name))) << name;
    }
    EXPECT_EQ(PngSize(module.Data(ResourceKind::Bitmap, "127")), std::make_pair(200, 18));
    EXPECT_TRUE(IsPng(module.Data(ResourceKind::Icon, "128")));

    // Each cursor holds a little-endian hotspot x and y in four bytes and then a PNG; the hotspot
    // must fall inside the image.
    for (int id : {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 231, 234, 238}) {
        std::span<const unsigned char> cursor = module.Data(ResourceKind::Cursor, std::to_string(id));
        ASSERT_GT(cursor.size(), 4u) << id;
        const int hotX = cursor[0] | cursor[1] << 8;
        const int hotY = cursor[2] | cursor[3] << 8;
        std::span<const unsigned char> png = cursor.subspan(4);
        ASSERT_TRUE(IsPng(png)) << id;
        const auto [w, h] = PngSize(png);
        EXPECT_LT(hotX, w) << id;
        EXPECT_LT(hotY, h) << id;
    }
    // Sounds are RIFF/WAVE files and the picture is a GIF, checked by their leading bytes.
    EXPECT_EQ(Bytes(module.Data(ResourceKind::Sound, "202")).substr(0, 4), "RIFF");
    EXPECT_EQ(Bytes(module.Data(ResourceKind::Sound, "202")).substr(8, 4), "WAVE");
    EXPECT_EQ(Bytes(module.Data(ResourceKind::Picture, "224")).substr(0, 3), "GIF");
}

TEST(LanguageLibrary, EnglishReplacesTextsAndFlagAndFallsBackForTheRest) {
    auto library = LanguageLibrary::Open(kProgramDir / "VellumixEnglish.so");
    ASSERT_TRUE(library);
    EXPECT_EQ(library->Language(), "English");
    const ResourceModule builtin;
    // The module takes over the library by move, while builtin stays without one for comparison.
    const ResourceModule english(std::move(library));

    EXPECT_EQ(english.String(1047), "You are about to quit Vellumix...");
    // Ids 50 and 95 are ordinary strings and are replaced like any other.
    EXPECT_EQ(english.String(50), "VellumixEnglish.html");
    EXPECT_EQ(english.String(95), "1033");
    EXPECT_EQ(english.Dialog(102, "1014"), "&Preview");
    EXPECT_EQ(english.Menu(57665), "&Quit");

    // Bitmap 127 becomes a different PNG taken from the library.
    const std::string flag = Bytes(english.Data(ResourceKind::Bitmap, "127"));
    EXPECT_TRUE(IsPng(english.Data(ResourceKind::Bitmap, "127")));
    EXPECT_NE(flag, Bytes(builtin.Data(ResourceKind::Bitmap, "127")));
    // The library carries no splash or cursors: the program's own are used.
    EXPECT_EQ(Bytes(english.Data(ResourceKind::Bitmap, "201")),
              Bytes(builtin.Data(ResourceKind::Bitmap, "201")));
    EXPECT_EQ(Bytes(english.Data(ResourceKind::Cursor, "211")),
              Bytes(builtin.Data(ResourceKind::Cursor, "211")));
}

TEST(LanguageLibrary, EnglishTranslatesEveryBuiltinText) {
    auto library = LanguageLibrary::Open(kProgramDir / "VellumixEnglish.so");
    ASSERT_TRUE(library);
    // Every entry in BuiltinTexts needs a translation of the same kind and name, so none falls
    // back to the built-in text.
    for (const TextEntry& entry : BuiltinTexts()) {
        EXPECT_TRUE(library->Find(entry.kind, entry.name).has_value())
            << "kind " << static_cast<int>(entry.kind) << " name " << entry.name;
    }
}

TEST(LanguageLibrary, RefusesWhatIsNotALanguageLibraryOfThisVersion) {
    // A library with the wrong key and a missing file both fail to open.
    EXPECT_FALSE(LanguageLibrary::Open(kTestLangDir / "WrongKey.so"));
    EXPECT_FALSE(LanguageLibrary::Open(kTestLangDir / "Missing.so"));

    const std::filesystem::path fake =
        std::filesystem::temp_directory_path() / "vellumix-not-a-library.so";
    // A plain text file named .so must be refused by Open.
    std::ofstream(fake) << "not a shared library";
    EXPECT_FALSE(LanguageLibrary::Open(fake));
    std::filesystem::remove(fake);

    // The right key without a language name loads, but names nothing.
    auto nameless = LanguageLibrary::Open(kTestLangDir / "NoName.so");
    ASSERT_TRUE(nameless);
    // Language() is empty when the library's name function returns null.
    EXPECT_FALSE(nameless->Language().has_value());
}

}  // namespace
}  // namespace vlx
