// A language library made for another version of the program.
#include "resources/lang/LanguageExports.h"

namespace vlx {
namespace {
constexpr TextEntry kTexts[] = {{ResourceKind::String, "1047", "Wrong version"}};
}
std::span<const TextEntry> LanguageTexts() { return kTexts; }
const char* LanguageName() { return "Wrongish"; }
const char* LanguageKey() { return "Vellumix Language DLL #1.12"; }
}  // namespace vlx
