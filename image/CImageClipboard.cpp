// Copying a picture to the clipboard and pasting it back. Beside the packed
// bitmap a text item carries what the bitmap cannot: "##CIMAGE?EXTRAINFOS#"
// followed by "}"-terminated pieces, of which "T<decimal>" is the
// transparent colour.
#include <charconv>
#include <new>
#include <string>
#include <string_view>

#include "image/CImage.h"
#include "platform/Clipboard.h"

namespace vlx {

namespace {

constexpr std::string_view kExtraInfoMarker = "##CIMAGE?EXTRAINFOS#";
constexpr size_t kExtraInfoMaxChars = 100;

// The transparent colour word the text item sets, if it sets one.
std::optional<uint32_t> TransparentFromText(std::string_view text) {
    if (!text.starts_with(kExtraInfoMarker)) return std::nullopt;
    text.remove_prefix(kExtraInfoMarker.size());
    text = text.substr(0, kExtraInfoMaxChars);
    std::optional<uint32_t> word;
    while (!text.empty()) {
        const size_t end = text.find('}');
        const std::string_view piece = text.substr(0, end);
        if (piece.starts_with('T')) {
            uint32_t value = 0;
            const char* first = piece.data() + 1;
            const char* last = piece.data() + piece.size();
            // A piece without digits or with a number past 32 bits says nothing.
            if (auto [ptr, ec] = std::from_chars(first, last, value);
                ec == std::errc() && ptr != first)
                word = value | kTransparentDefined;
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return word;
}

}  // namespace

bool CImage::CopyToClipboard(Clipboard& clipboard) const {
    if (!HasImage()) return false;
    try {
        std::vector<uint8_t> dib(dib_.data(), dib_.data() + dib_.size());
        std::optional<std::string> text;
        uint32_t value = 0;
        if (GetTransparentColour(value))
            text = std::string(kExtraInfoMarker) + "T" + std::to_string(value) + "}";
        return clipboard.SetContents(std::move(dib), std::move(text));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CImage::CanPaste(const Clipboard& clipboard) {
    const auto dib = clipboard.GetDib();
    if (!dib) return false;
    // Beyond the header fields that make a picture, the block must hold all
    // the pixels its header announces.
    const auto layout = ValidateDib(dib->data(), dib->size());
    if (!layout) return false;
    switch (layout->bitCount) {
        case 1:
        case 4:
        case 8:
        case 24: return true;
        default: return false;
    }
}

bool CImage::PasteFromClipboard(const Clipboard& clipboard) {
    const auto dib = clipboard.GetDib();
    if (!dib || !SetFromDibCopy(dib->data(), dib->size())) return false;
    if (const auto text = clipboard.GetText()) {
        if (const auto word = TransparentFromText(*text)) transparent_ = *word;
    }
    return true;
}

}  // namespace vlx
