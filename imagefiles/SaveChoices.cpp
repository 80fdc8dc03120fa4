/*
 * Holds the fifteen save-dialog entries in one constant table and answers questions about it: the
 * entry at a position, which entries a colour type may offer (a mask of '1' and '0' characters in
 * table order), the dialog's filter string built from the offered entries, and the entry for a
 * file extension. No function keeps state.
 */
#include "imagefiles/SaveChoices.h"

#include <cctype>

namespace vlx {

namespace {

// Each row's position equals its index and its string id is 1300 plus that position; SaveChoiceAt
// relies on the first.
constexpr std::array<SaveChoice, kSaveChoiceCount> kChoices{{
    {0, 1300, ".bmp", 0, 0, "Bitmap Windows (*.bmp)|*.bmp|"},
    {1, 1301, ".bmp", 1, 0, "Bitmap OS/2 (*.bmp)|*.bmp|"},
    {2, 1302, ".rle", 2, 0, "Windows compressé (*.rle)|*.rle|"},
    {3, 1303, ".pcx", 3, 0, "ZSoft (*.pcx)|*.pcx|"},
    {4, 1304, ".tga", 7, 0, "Targa non compressé (*.tga)|*.tga|"},
    {5, 1305, ".tga", 7, 1, "Targa compressé RLE (*.tga)|*.tga|"},
    {6, 1306, ".gif", 4, 0, "Compuserve GIF (*.gif)|*.gif|"},
    {7, 1307, ".jpg", 5, 80, "Fichier JPEG (*.jpg)|*.jpg|"},
    {8, 1308, ".tif", 6, 0, "TIFF non compressé (*.tif)|*.tif|"},
    {9, 1309, ".tif", 6, 1, "TIFF compressé Packbits (*.tif)|*.tif|"},
    {10, 1310, ".tif", 6, 2, "TIFF compressé LZW (*.tif)|*.tif|"},
    {11, 1311, ".tif", 6, 3, "TIFF compressé JPEG (*.tif)|*.tif|"},
    {12, 1312, ".tif", 6, 4, "TIFF compressé CCITT FAX3 (*.tif)|*.tif|"},
    {13, 1313, ".tif", 6, 5, "TIFF compressé CCITT FAX4 (*.tif)|*.tif|"},
    {14, 1314, ".png", 8, 0, "Portable Network Graphics (*.png)|*.png|"},
}};

// Indexed by ColourType 0..5; the last entry is for any other type.
constexpr std::array<std::string_view, 7> kMasks{
    "110111011111001",  // 24-bit colour
    "111111101110001",  // 256 colours
    "111100101110001",  // 16 colours
    "111111111111001",  // 256 greys
    "111100101110001",  // 16 greys
    "110100101110111",  // black and white
    "111111111111111",  // unknown
};

}  // namespace

const std::array<SaveChoice, kSaveChoiceCount>& SaveChoices() { return kChoices; }

std::optional<SaveChoice> SaveChoiceAt(int position) {
    if (position < 0 || position >= kSaveChoiceCount) return std::nullopt;
    return kChoices[static_cast<size_t>(position)];
}

std::string_view AvailabilityMask(int colourType) {
    // Out-of-range colour types, say 9 or -1, get the last mask, which offers every choice.
    if (colourType < 0 || colourType > 5) return kMasks[6];
    return kMasks[static_cast<size_t>(colourType)];
}

bool IsSaveChoiceAvailable(int colourType, int position) {
    // Checked before indexing, since each mask holds exactly fifteen characters.
    if (position < 0 || position >= kSaveChoiceCount) return false;
    return AvailabilityMask(colourType)[static_cast<size_t>(position)] == '1';
}

std::string BuildFilterList(int colourType) {
    std::string list;
    // Table order is kept, so an entry's place in the filter list falls behind its position
    // whenever an earlier choice is left out.
    for (const SaveChoice& choice : kChoices)
        if (IsSaveChoiceAvailable(colourType, choice.position)) list += choice.filterText;
    return list;
}

std::optional<SaveChoice> SaveChoiceForExtension(std::string_view extension) {
    // "JPEG" and ".JPEG" both become ".jpeg", then ".jpg", matching position 7; ".tif" gives
    // position 8, the uncompressed row, because the first match wins; an empty string becomes "."
    // and finds nothing.
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    std::string ext(".");
    for (char c : extension) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".jpeg") ext = ".jpg";
    if (ext == ".tiff") ext = ".tif";
    for (const SaveChoice& choice : kChoices)
        if (choice.extension == ext) return choice;
    return std::nullopt;
}

}  // namespace vlx
