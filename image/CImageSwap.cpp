// Moving a picture's pixels to a temporary file and back, and the stream
// format both directions share.
//
// Stream: a 32-bit block size N (0 = no picture). With bit 31 set, tagged
// records follow before the block: tag byte, 16-bit length, that many bytes;
// tag 0 carries the transparent colour word, tag 1 (no length) ends the list.
// Then the N bytes of the packed bitmap.
#include <cstdio>

#include "image/Archive.h"
#include "image/CImage.h"
#include "platform/TempFile.h"

namespace vlx {

namespace {

constexpr uint32_t kHasRecords = 0x80000000u;
constexpr uint8_t kTagTransparent = 0;
constexpr uint8_t kTagEnd = 1;

// Reads the records up to the end tag; `transparent` gets the word of the
// last transparent-colour record. Unknown tags are skipped by their length.
bool ReadRecords(Archive& archive, uint32_t& transparent) {
    for (;;) {
        uint8_t tag = 0;
        if (!archive.ReadU8(tag)) return false;
        if (tag == kTagEnd) return true;
        uint16_t length = 0;
        if (!archive.ReadU16(length)) return false;
        if (tag == kTagTransparent) {
            if (length < 4 || !archive.ReadU32(transparent)) return false;
            length = static_cast<uint16_t>(length - 4);
        }
        if (!archive.Skip(length)) return false;
    }
}

}  // namespace

bool CImage::Serialize(Archive& archive) {
    if (archive.IsStoring()) {
        // A swapped picture is not empty: writing it as one would lose it.
        if (swapped_) return false;
        if (!HasImage()) return archive.WriteU32(0);
        const uint32_t size = static_cast<uint32_t>(dib_.size());  // at most kMaxSize
        if (!(transparent_ & kTransparentDefined))
            return archive.WriteU32(size) && archive.Write(dib_.data(), dib_.size());
        return archive.WriteU32(size | kHasRecords) && archive.WriteU8(kTagTransparent) &&
               archive.WriteU16(4) && archive.WriteU32(transparent_) &&
               archive.WriteU8(kTagEnd) && archive.Write(dib_.data(), dib_.size());
    }

    // Loading builds the new picture aside and installs it only once it has
    // been read whole and found sound; on any failure this one stays as it is.
    uint32_t count = 0;
    if (!archive.ReadU32(count)) return false;
    if (count == 0) {
        Reset();
        return true;
    }
    uint32_t transparent = 0;
    if ((count & kHasRecords) && !ReadRecords(archive, transparent)) return false;
    const uint32_t size = count & ~kHasRecords;
    if (size < kInfoHeaderSize) return false;
    if (auto remaining = archive.Remaining(); remaining && *remaining < size) return false;
    MemoryBlock block = MemoryBlock::Allocate(size);
    if (!block || !archive.Read(block.data(), size)) return false;
    if (!ValidateDib(block.data(), block.size())) return false;
    Reset();
    dib_ = std::move(block);
    colourType_ = ColourUnknown;
    transparent_ = transparent;
    return true;
}

bool CImage::SwapOut() {
    if (swapped_) return true;
    if (!HasImage()) return false;
    auto path = CreateUniqueTempFile("img");
    if (!path) return false;
    std::FILE* file = std::fopen(path->c_str(), "wb");
    if (!file) {
        std::remove(path->c_str());
        return false;
    }
    bool written;
    {
        Archive archive(file, Archive::Storing);
        written = Serialize(archive) && archive.Flush();
    }
    // The pixels go only once the file holds all of them.
    if (std::fclose(file) != 0) written = false;
    if (!written) {
        std::remove(path->c_str());
        return false;
    }
    dib_.Reset();
    swapPath_ = std::move(*path);
    swapped_ = true;
    return true;
}

bool CImage::SwapIn() {
    if (!swapped_) return true;
    if (swapPath_.empty()) return false;
    std::FILE* file = std::fopen(swapPath_.c_str(), "rb");
    if (!file) return false;
    CImage loaded;
    bool read;
    {
        Archive archive(file, Archive::Loading);
        read = loaded.Serialize(archive) && loaded.HasImage();
    }
    std::fclose(file);
    // A file that cannot be read back is kept: the picture stays swapped
    // rather than losing its pixels.
    if (!read) return false;
    std::remove(swapPath_.c_str());
    swapPath_.clear();
    swapped_ = false;
    dib_ = loaded.DetachDib();
    // The object's own attributes win over what the stream carried.
    return true;
}

}  // namespace vlx
