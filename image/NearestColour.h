#pragma once
#include <cstdint>
#include <vector>

#include "image/Octree.h"
#include "platform/PackedBitmap.h"

namespace vlx {

// The palette index a colour maps to: descend the tree with bits 7 down to 1
// of the colour as far as children exist, then take, within the subtree of
// the parent of the node reached, the palette colour of smallest squared
// distance, the first one in palette order on a tie.
//
// The answer depends on the colour alone. The tree is at most six levels
// deep, so the subtree searched depends only on the top six bits of each
// channel; for each such 4 x 4 x 4 cell the candidates that can win for
// some colour of the cell are kept (a colour whose nearest distance to the
// cell exceeds another's farthest never wins, not even a tie), and a pixel
// compares against those few.
class NearestColour {
public:
    // `tree` from Octree::SearchTree, `palette` its `entries` colours.
    // Without `cells` only Search may be used: the per-cell tables (1.5 MiB)
    // are not made.
    NearestColour(std::vector<SearchNode> tree, const RgbQuad* palette, uint32_t entries, bool cells = true);

    uint8_t Find(uint32_t r, uint32_t g, uint32_t b) {
        const uint32_t cell = CellKey(r, g, b);
        uint32_t start = cellStart_[cell];
        if (start == kUnknown) start = FillCell(cell);
        const uint8_t* cand = pool_.data() + start;
        const uint32_t n = cellLength_[cell];
        if (n == 1) return cand[0];
        uint32_t best = 196608;
        uint8_t index = cand[0];
        for (uint32_t i = 0; i < n; ++i) {
            const int dr = static_cast<int>(r) - red_[cand[i]];
            const int dg = static_cast<int>(g) - green_[cand[i]];
            const int db = static_cast<int>(b) - blue_[cand[i]];
            const uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
            if (d < best) {
                best = d;
                index = cand[i];
                if (d == 0) break;
            }
        }
        return index;
    }

    // The same answer without the per-cell candidates: for colours looked
    // up once each, as the dithering cache does.
    uint8_t Search(uint32_t r, uint32_t g, uint32_t b) const;

    // The cell of a colour: 6 bits per channel, blue highest.
    static uint32_t CellKey(uint32_t r, uint32_t g, uint32_t b) {
        return ((b >> 2) << 12) | ((g >> 2) << 6) | (r >> 2);
    }

private:
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    uint32_t FillCell(uint32_t cell);
    const SearchNode& Scope(uint32_t r, uint32_t g, uint32_t b) const;

    std::vector<SearchNode> tree_;
    int red_[256] = {}, green_[256] = {}, blue_[256] = {};
    std::vector<uint32_t> cellStart_;
    std::vector<uint16_t> cellLength_;
    std::vector<uint8_t> pool_;
};

}  // namespace vlx
