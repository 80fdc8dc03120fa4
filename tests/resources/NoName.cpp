// A language library with the right key whose GetLanguage gives no name.
#include "resources/lang/LanguageExports.h"

namespace vlx {
namespace {
constexpr TextEntry kTexts[] = {{ResourceKind::String, "1047", "Nameless"}};
}
std::span<const TextEntry> LanguageTexts() { return kTexts; }
const char* LanguageName() { return nullptr; }
const char* LanguageKey() { return kLanguageModuleKey.data(); }
}  // namespace vlx
