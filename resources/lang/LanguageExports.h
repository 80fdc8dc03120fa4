#pragma once
// What each language library defines; LanguageExports.cpp turns it into the
// library's three exports.
#include <span>

#include "resources/ResourceTable.h"

namespace vlx {

std::span<const TextEntry> LanguageTexts();
std::span<const ResourceEntry> LanguageArt();
// The display name returned by GetLanguage; null for none.
const char* LanguageName();
// The key returned by GetModuleKey.
const char* LanguageKey();

}  // namespace vlx
