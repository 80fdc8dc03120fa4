/*
 * Reads the language name from the settings and opens that file from the program folder, unless
 * the name stands for the built-in resources or is not a bare file name.
 */
#include "app/LanguageChoice.h"

#include "app/AppSettings.h"

namespace vlx {

std::unique_ptr<LanguageLibrary> ChooseLanguageLibrary(const SettingsStore& store,
                                                       const std::filesystem::path& programDir) {
    const std::string name = store.GetString(kSettingsSection, "LanguageDLLName", kDefaultLanguage);
    if (name == kDefaultLanguage) return nullptr;
    // With a slash, "." or "..", the joined path would leave programDir or be the folder itself,
    // so such names are refused.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        return nullptr;
    }
    return LanguageLibrary::Open(programDir / name);
}

}  // namespace vlx
