/*
 * Builds the list of languages the choice dialog offers and picks the one to select first.
 * ScanLanguages makes entry 0 from the program's own resources. It then opens each library file in
 * the folder, keeps those that report a language name, and reads their caption, button texts,
 * note, flag and identifier through a ResourceModule. PickLanguageEntry matches a wanted
 * identifier against those entries, and UserLanguageId gives that identifier from the system
 * locale.
 */
#include "dialogs/LanguageEntries.h"

#include <QLocale>
#include <algorithm>
#include <charconv>

#include "resources/LanguageLibrary.h"
#include "resources/ResourceModule.h"

namespace vlx {
namespace {

// The entry keeps its own bytes, so the flag stays usable after the module that held them is
// destroyed, which happens at the end of each scan iteration.
std::vector<unsigned char> Copy(std::span<const unsigned char> data) {
    return {data.begin(), data.end()};
}

LanguageEntry MakeEntry(const ResourceModule& module, std::string fileName, std::string name,
                        bool fromMenu) {
    LanguageEntry entry;
    entry.fileName = std::move(fileName);
    entry.name = std::move(name);
    entry.flag = Copy(module.Data(ResourceKind::Bitmap, "127"));
    entry.caption = module.String(90);
    entry.okText = module.String(91);
    entry.cancelText = module.String(92);
    entry.note = module.String(fromMenu ? 93 : 94);
    entry.languageId = ParseLanguageId(module.String(95));
    return entry;
}

}  // namespace

uint16_t ParseLanguageId(const std::string& text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    // from_chars into an unsigned refuses a sign or a leading blank, but digits followed by other
    // text still count: "1036x" gives 1036, while "70000" exceeds 0xFFFF and gives 0.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr == text.data() || value > 0xFFFF) return 0;
    return static_cast<uint16_t>(value);
}

std::vector<LanguageEntry> ScanLanguages(const std::filesystem::path& folder, bool fromMenu) {
    std::vector<LanguageEntry> entries;
    entries.push_back(MakeEntry(ResourceModule(), "Default", "Français", fromMenu));

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // An error opening or advancing the directory, or checking a file's type, ends the scan
    // quietly and keeps the files found so far; a folder that cannot be read leaves French alone.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().extension() == ".so" && it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Sorting the paths makes the list order independent of the order the directory returns.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::unique_ptr<LanguageLibrary> library = LanguageLibrary::Open(file);
        // Files that fail to open or give no language name are skipped without a message.
        if (!library) continue;
        std::optional<std::string> name = library->Language();
        if (!name) continue;
        const std::string fileName = file.filename().string();
        // The entry's resources come from the library alone where it has
        // them, from the program otherwise; the module unloads it afterwards.
        ResourceModule module(std::move(library));
        entries.push_back(MakeEntry(module, fileName, *name, fromMenu));
    }
    return entries;
}

size_t PickLanguageEntry(const std::vector<LanguageEntry>& entries, uint16_t wanted) {
    const auto find = [&](auto predicate) -> std::optional<size_t> {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (predicate(entries[i].languageId)) return i;
        }
        return std::nullopt;
    };
    // Example: a wanted 0x080C with no exact match takes the first entry 0x040C through the low
    // byte 0x0C; failing that, the first entry with low byte 9; failing all, index 0. In each pass
    // the earliest entry wins.
    if (auto i = find([&](uint16_t id) { return id == wanted; })) return *i;
    if (auto i = find([&](uint16_t id) { return (id & 0xFF) == (wanted & 0xFF); })) return *i;
    if (auto i = find([](uint16_t id) { return (id & 0xFF) == 9; })) return *i;
    return 0;
}

uint16_t UserLanguageId() {
    struct Known {
        QLocale::Language language;
        uint16_t primary;
    };
    // Windows primary language numbers; the sub-language is the country's
    // usual one (1), which is what the system reports for a bare language.
    static constexpr Known kKnown[] = {
        {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02}, {QLocale::Catalan, 0x03},
        {QLocale::Chinese, 0x04},    {QLocale::Czech, 0x05},     {QLocale::Danish, 0x06},
        {QLocale::German, 0x07},     {QLocale::Greek, 0x08},     {QLocale::English, 0x09},
        {QLocale::Spanish, 0x0A},    {QLocale::Finnish, 0x0B},   {QLocale::French, 0x0C},
        {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E}, {QLocale::Icelandic, 0x0F},
        {QLocale::Italian, 0x10},    {QLocale::Japanese, 0x11},  {QLocale::Korean, 0x12},
        {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14}, {QLocale::Polish, 0x15},
        {QLocale::Portuguese, 0x16}, {QLocale::Romanian, 0x18},  {QLocale::Russian, 0x19},
        {QLocale::Croatian, 0x1A},   {QLocale::Slovak, 0x1B},    {QLocale::Swedish, 0x1D},
        {QLocale::Turkish, 0x1F},    {QLocale::Ukrainian, 0x22}, {QLocale::Slovenian, 0x24},
    };
    const QLocale::Language language = QLocale::system().language();
    for (const Known& known : kKnown) {
        // Sub-language 1 above the 10 primary bits gives 0x0400, so a French locale yields 0x040C;
        // the locale's country plays no part.
        if (known.language == language) return static_cast<uint16_t>(0x0400 | known.primary);
    }
    return 0;
}

}  // namespace vlx
