// The exports of a language library, shared by every library.
#include <cstring>

#include "resources/lang/LanguageExports.h"

// C linkage and default visibility let dlsym find the plain names even when the library hides its
// other symbols.
#define VLX_EXPORT extern "C" __attribute__((visibility("default")))

VLX_EXPORT const char* GetModuleKey() { return vlx::LanguageKey(); }

VLX_EXPORT const char* GetLanguage() { return vlx::LanguageName(); }

VLX_EXPORT int GetModuleResource(unsigned kind, const char* name, const unsigned char** data,
                                 unsigned* size) {
    // Null arguments report the resource as absent rather than being written through.
    if (name == nullptr || data == nullptr || size == nullptr) return 0;
    const auto k = static_cast<vlx::ResourceKind>(kind);
    // Texts are searched before art, so a text entry hides an art entry of the same kind and name.
    // The text size leaves out the terminating zero.
    if (const vlx::TextEntry* text = vlx::FindText(vlx::LanguageTexts(), k, name)) {
        *data = reinterpret_cast<const unsigned char*>(text->text);
        *size = static_cast<unsigned>(std::strlen(text->text));
        return 1;
    }
    if (const vlx::ResourceEntry* entry = vlx::FindResource(vlx::LanguageArt(), k, name)) {
        *data = entry->data;
        *size = entry->size;
        return 1;
    }
    return 0;
}
