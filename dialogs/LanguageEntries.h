#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vlx {

// One language the user can choose: entry 0 is the built-in French, the
// others are the valid language libraries found beside the program.
struct LanguageEntry {
    std::string fileName;  // "Default" for the built-in French
    std::string name;      // shown in the list
    std::vector<unsigned char> flag;  // bitmap 127, an image file
    std::string caption, okText, cancelText, note;  // strings 90, 91, 92, 93 or 94
    uint16_t languageId = 0;  // string 95
};

// Entry 0 followed by every "*.so" in `folder` (in name order) that loads,
// carries the program's key and gives a language name. Each library is
// unloaded again at once. `fromMenu` chooses the note: string 93 (the change
// waits for the next start) from the menu, string 94 (the invitation to
// translate) at first use.
std::vector<LanguageEntry> ScanLanguages(const std::filesystem::path& folder, bool fromMenu);

// The entry to select for a wanted language identifier: the first with that
// identifier, else the first with the same low byte, else the first English
// one (low byte 9), else entry 0.
size_t PickLanguageEntry(const std::vector<LanguageEntry>& entries, uint16_t wanted);

// String 95 read as a decimal number (0 when it is not one).
uint16_t ParseLanguageId(const std::string& text);

// The user's language as a Windows language identifier (primary language in
// the low 10 bits, sub-language above); 0 when the language is not known.
uint16_t UserLanguageId();

}  // namespace vlx
