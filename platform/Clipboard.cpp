/*
 * The in-memory clipboard refuses new contents while marked busy and keeps the old ones.
 */
#include "platform/Clipboard.h"

namespace vlx {

bool MemoryClipboard::SetContents(std::vector<uint8_t> dib, std::optional<std::string> text) {
    if (busy_) return false;
    dib_ = std::move(dib);
    text_ = std::move(text);
    return true;
}

}  // namespace vlx
