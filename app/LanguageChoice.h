#pragma once
#include <filesystem>
#include <memory>

#include "platform/SettingsStore.h"
#include "resources/LanguageLibrary.h"

namespace vlx {

// The name that stands for the built-in French resources (compared exactly:
// "default" is a file name like any other).
inline constexpr const char* kDefaultLanguage = "Default";

// The language library named by "LanguageDLLName" in the program folder, when
// it loads and carries the program's key; null for the built-in resources.
// A name that reaches outside the program folder is not loaded.
std::unique_ptr<LanguageLibrary> ChooseLanguageLibrary(const SettingsStore& store,
                                                       const std::filesystem::path& programDir);

}  // namespace vlx
