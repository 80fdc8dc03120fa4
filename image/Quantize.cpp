/*
 * Turns a 24-bit picture into a 16- or 256-colour palette picture, with two colours handed to the
 * black-and-white path. The octree classifies the pixels at a depth chosen from the colour count,
 * is reduced to at most n colours, and writes its palette straight into the new bitmap's colour
 * table; its search tree is then the only thing kept. Pixels are then mapped either through
 * Hilbert-order error diffusion or to their nearest palette colour, and the new bitmap replaces
 * the old.
 */
#include <new>

#include "image/BlackWhite.h"
#include "image/CImage.h"
#include "image/HilbertDither.h"
#include "image/NearestColour.h"
#include "image/Octree.h"

namespace vlx {
namespace {

// Tree depth for a palette of n colours: one more than the times n can be
// shifted right by 2 before reaching 0 (256 -> 6, 16 -> 4), one less when
// dithering.
int TreeDepth(uint32_t n, bool dither) {
    // Worked example: n = 256 shifts through 256, 64, 16, 4, 1 for depth 6 (5 with dither); n = 16
    // gives 4 (3).
    int depth = 1;
    for (uint32_t v = n; v != 0; v >>= 2) ++depth;
    if (dither) --depth;
    return depth < 2 ? 2 : (depth > 8 ? 8 : depth);
}

bool QuantizePalette(CImage& image, uint32_t n, int dither) {
    const auto layout = image.GetLayout();
    const uint8_t* src = image.GetDib() + layout->bitsOffset;

    MemoryBlock block;
    uint32_t entries = 0;
    uint32_t classified = 0;
    std::vector<SearchNode> searchTree;
    {
        Octree tree;
        if (!tree.Classify(src, layout->stride, layout->width, layout->height, TreeDepth(n, dither == 1)))
            return false;
        classified = tree.Colours();
        if (classified > n && !tree.Reduce(n)) return false;

        // Each index takes 8 bits for 256 colours and 4 bits for 16.
        const int bitCount = n == 256 ? 8 : 4;
        auto out = ComputeDibLayout(layout->width, layout->height, bitCount, n);
        if (!out) return false;
        block = MemoryBlock::Allocate(out->totalBytes);
        if (!block) return false;
        BitmapInfoHeader h = ReadInfoHeader(image.GetDib());
        h.bitCount = static_cast<uint16_t>(bitCount);
        h.clrUsed = h.clrImportant = n;
        h.sizeImage = static_cast<uint32_t>(out->imageBytes);
        WriteInfoHeader(block.data(), h);
        // Zero means the tree held more coloured nodes than the n colour-table slots.
        entries = tree.BuildPalette(DibPalette(block.data()), n);
        if (entries == 0) return false;
        searchTree = tree.SearchTree();
    }  // the tree's node blocks go here

    const auto out = ValidateDib(block.data(), block.size());
    const RgbQuad* palette = DibPalette(block.data());
    // Diffusion needs at least twice n classified colours, so 32 for n = 16; otherwise plain
    // mapping runs and NearestColour builds its per-cell tables.
    const bool diffuse = dither == 1 && classified / 2 >= n;
    NearestColour nearest(std::move(searchTree), palette, entries, !diffuse);
    const IndexTarget target{block.data() + out->bitsOffset, out->stride, out->bitCount};
    if (diffuse) {
        if (!DitherHilbert(src, layout->stride, layout->width, layout->height, target, palette, entries,
                           nearest))
            return false;
    } else {
        MapNearest(src, layout->stride, layout->width, layout->height, target, nearest);
    }
    return image.ReplaceDib(std::move(block));
}

}  // namespace

bool CImage::Quantize(int colours, int dither) {
    if (dither != 0 && dither != 1) return false;
    const auto layout = GetLayout();
    if (!layout || layout->bitCount != 24) return false;
    if (colours == 2) return QuantizeBlackWhite(*this, dither);
    if (colours != 256 && colours != 16) return false;
    try {
        return QuantizePalette(*this, static_cast<uint32_t>(colours), dither);
    } catch (const std::bad_alloc&) {
        return false;  // every table is released on the way out
    }
}

}  // namespace vlx
