#pragma once
#include "image/CImage.h"
#include "platform/MemoryBlock.h"

namespace vlx::reference {

// Plain, step-by-step versions of the palette and black-and-white
// reductions, written for clarity and nothing else: pointer nodes, the
// whole tree walked on every reduction pass, the Hilbert curve walked
// position by position. The fast versions must give the same bytes.

// The block Quantize(n, dither) gives for a 24-bit picture (n = 256 or 16).
// The picture is not changed.
MemoryBlock Quantize(const CImage& image, int n, int dither);

// The block Quantize(2, dither) gives for a 24-bit picture.
MemoryBlock ToBlackWhite(const CImage& image, int dither);

// The depth the classification of Quantize(n, dither) ends with.
int ClassificationDepth(const CImage& image, int n, int dither);

}  // namespace vlx::reference
