#pragma once
#include "platform/Clipboard.h"

namespace vlx {

// The desktop clipboard through Qt. A packed bitmap is offered as
// "image/bmp" (the bitmap behind a BMP file header) and as an image any
// program can take; the text item as plain text. A picture another program
// left there is read from "image/bmp" when that holds a plain packed bitmap,
// otherwise converted from the image Qt offers to a 24-bit bitmap.
//
// A QGuiApplication must exist while this is used.
class QtClipboard final : public Clipboard {
public:
    bool SetContents(std::vector<uint8_t> dib, std::optional<std::string> text) override;
    std::optional<std::vector<uint8_t>> GetDib() const override;
    std::optional<std::string> GetText() const override;
};

}  // namespace vlx
