/*
 * Finds the palette index nearest, in squared RGB distance, to a colour. A search tree narrows a
 * colour to a range of palette entries through Scope, and Search scans that range. FillCell works
 * on one block of 4x4x4 colours instead: it appends to a shared pool every entry that could be
 * nearest anywhere in that block, then records the block's start and length. The block tables
 * exist only when the constructor is given cells.
 */
#include "image/NearestColour.h"

#include <algorithm>
#include <utility>

namespace vlx {

NearestColour::NearestColour(std::vector<SearchNode> tree, const RgbQuad* palette, uint32_t entries, bool cells)
    : tree_(std::move(tree)) {
    if (cells) {
        // One block for each set of 6 bits per channel; each block starts as unknown with length
        // 0.
        cellStart_.assign(size_t{1} << 18, kUnknown);
        cellLength_.assign(size_t{1} << 18, 0);
        pool_.reserve(size_t{1} << 16);
    }
    for (uint32_t i = 0; i < entries && i < 256; ++i) {
        red_[i] = palette[i].red;
        green_[i] = palette[i].green;
        blue_[i] = palette[i].blue;
    }
}

namespace {

// Squared distance from v to the nearest and farthest value of lo..lo+3.
inline void Span(int v, int lo, int& near, int& far) {
    const int hi = lo + 3;
    const int dn = v < lo ? lo - v : (v > hi ? v - hi : 0);
    // For example, v=10 and lo=4 give nearest 9 (from 7) and farthest 36 (from 4).
    const int df = std::max(v - lo < 0 ? lo - v : v - lo, hi - v < 0 ? v - hi : hi - v);
    near = dn * dn;
    far = df * df;
}

}  // namespace

// The subtree searched for a colour: that of the parent of the deepest node
// its bits 7 down to 1 reach.
const SearchNode& NearestColour::Scope(uint32_t r, uint32_t g, uint32_t b) const {
    uint32_t node = 0;
    for (int bit = 7; bit >= 1; --bit) {
        const uint32_t ci = ((r >> bit) & 1) * 4 + ((g >> bit) & 1) * 2 + ((b >> bit) & 1);
        const uint32_t c = tree_[node].child[ci];
        if (c == 0) break;
        node = c;
    }
    return tree_[tree_[node].parent];
}

uint8_t NearestColour::Search(uint32_t r, uint32_t g, uint32_t b) const {
    const SearchNode& scope = Scope(r, g, b);
    // 196608 is more than the largest distance, 3 x 255², so the first entry scanned always wins;
    // ties keep the earlier index.
    uint32_t best = 196608;
    uint32_t index = scope.first;
    for (uint32_t i = scope.first; i < scope.last; ++i) {
        const int dr = static_cast<int>(r) - red_[i];
        const int dg = static_cast<int>(g) - green_[i];
        const int db = static_cast<int>(b) - blue_[i];
        const uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (d < best) {
            best = d;
            index = i;
            if (d == 0) break;
        }
    }
    return static_cast<uint8_t>(index);
}

uint32_t NearestColour::FillCell(uint32_t cell) {
    // Cell 1 + 2x64 + 3x4096 is the block whose lowest corner is red 4, green 8, blue 12.
    const uint32_t r = (cell & 63) << 2, g = ((cell >> 6) & 63) << 2, b = (cell >> 12) << 2;
    const SearchNode& scope = Scope(r, g, b);

    int bound = 196608;
    for (uint32_t i = scope.first; i < scope.last; ++i) {
        int nr, fr, ng, fg, nb, fb;
        Span(red_[i], static_cast<int>(r), nr, fr);
        Span(green_[i], static_cast<int>(g), ng, fg);
        Span(blue_[i], static_cast<int>(b), nb, fb);
        // An entry's summed farthest spans bound its distance to every colour in the block, so
        // some entry always comes within the smallest bound.
        bound = std::min(bound, fr + fg + fb);
    }
    const uint32_t start = static_cast<uint32_t>(pool_.size());
    for (uint32_t i = scope.first; i < scope.last; ++i) {
        int nr, fr, ng, fg, nb, fb;
        Span(red_[i], static_cast<int>(r), nr, fr);
        Span(green_[i], static_cast<int>(g), ng, fg);
        Span(blue_[i], static_cast<int>(b), nb, fb);
        // An entry nearer to no point of the block than that bound can never win there.
        if (nr + ng + nb <= bound) pool_.push_back(static_cast<uint8_t>(i));
    }
    if (pool_.size() == start) pool_.push_back(0);  // an empty subtree cannot occur
    cellStart_[cell] = start;
    cellLength_[cell] = static_cast<uint16_t>(pool_.size() - start);
    return start;
}

}  // namespace vlx
