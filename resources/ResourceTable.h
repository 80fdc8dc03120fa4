#pragma once
// The resource tables shared by the program and its language libraries.
//
// A resource is found by its kind and its name. Numbered resources are named
// by their id in decimal ("1047"); the bitmap-button states keep their names
// ("REGLAUTOU"). Dialog texts are named "<dialog>" for the caption and
// "<dialog>.<control>" for a control; menu texts are named by command id, and
// a menu's pop-up titles by "<menu>.<position>" ("128.0", "128.2.1" for a
// nested pop-up). Texts are UTF-8 without a terminating zero in `size`.
//
// Binary formats: bitmaps, icons and pictures are image files (PNG, or GIF for
// pictures); a cursor is two little-endian 16-bit words, the hot spot x and y,
// followed by a PNG; a sound is a WAV file.
#include <cstdint>
#include <span>
#include <string_view>

namespace vlx {

enum class ResourceKind : uint16_t {
    String = 1,
    DialogText = 2,
    MenuText = 3,
    Bitmap = 4,
    Icon = 5,
    Cursor = 6,
    Sound = 7,
    Picture = 8,
};

struct ResourceEntry {
    ResourceKind kind;
    const char* name;
    const unsigned char* data;
    uint32_t size;
};

// An entry of a text table, written as source text.
struct TextEntry {
    ResourceKind kind;
    const char* name;
    const char* text;
};

// The first entry of `table` with that kind and name, or null.
const ResourceEntry* FindResource(std::span<const ResourceEntry> table, ResourceKind kind,
                                  std::string_view name);
const TextEntry* FindText(std::span<const TextEntry> table, ResourceKind kind,
                          std::string_view name);

// The built-in French resources of the program.
std::span<const TextEntry> BuiltinTexts();
std::span<const ResourceEntry> BuiltinArt();

// The key every language library must return from GetModuleKey.
inline constexpr std::string_view kLanguageModuleKey = "Vellumix Language DLL #1.13";

}  // namespace vlx

// The three exports of a language library. GetModuleResource returns 1 and
// sets `data` and `size` when the library carries the resource, else 0; the
// data stays valid while the library is loaded.
extern "C" {
using VlxGetModuleKeyFn = const char* (*)();
using VlxGetLanguageFn = const char* (*)();
using VlxGetModuleResourceFn = int (*)(unsigned kind, const char* name,
                                       const unsigned char** data, unsigned* size);
}
