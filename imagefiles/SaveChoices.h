#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vlx {

// One entry of the save dialog's list: the string-table id of its filter
// text, the default extension, and the format code and parameter handed to
// CImage::SaveToFile. The same table serves the external-program formats.
struct SaveChoice {
    int position;
    int stringId;
    std::string_view extension;   // with its dot
    int formatCode;
    int parameter;
    std::string_view filterText;  // built-in French text of `stringId`
};

constexpr int kSaveChoiceCount = 15;
constexpr int kSaveChoiceStringBase = 1300;

const std::array<SaveChoice, kSaveChoiceCount>& SaveChoices();

// Nothing for a position outside 0..14.
std::optional<SaveChoice> SaveChoiceAt(int position);

// Fifteen characters, one per position: '1' offers the choice. Any colour
// type outside 0..5 gets the all-offering mask.
std::string_view AvailabilityMask(int colourType);
bool IsSaveChoiceAvailable(int colourType, int position);

// The offered filter texts joined one after the other, as the save dialog's
// filter list.
std::string BuildFilterList(int colourType);

// The first choice whose default extension matches `extension` (with or
// without its dot, letters in any case; ".jpeg" and ".tiff" count as ".jpg"
// and ".tif"). Nothing when no choice has it.
std::optional<SaveChoice> SaveChoiceForExtension(std::string_view extension);

}  // namespace vlx
