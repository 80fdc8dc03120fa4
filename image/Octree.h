#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/MemoryBlock.h"
#include "platform/PackedBitmap.h"

namespace vlx {

// A node of the adaptive colour tree. Each level splits the colour cube in
// eight by one more bit of red, green and blue (child index = red bit * 4 +
// green bit * 2 + blue bit, bit 7 first). A node keeps the pixels that end in
// it (count and colour sums) and the squared distance to its cube centre of
// every pixel that passed through it (error).
//
// Sums and errors are sums of integers, so they are held exactly: the sums
// in 64-bit integers, the errors in doubles that stay far below 2^53.
struct OctreeNode {
    uint64_t sum[3];       // red, green, blue
    double error;
    uint32_t count;        // pixels that ended here
    uint32_t index;        // palette index, once the palette is built
    uint32_t parent;       // the root is its own parent
    uint32_t child[8];     // 0 = none (the root is never a child)
    uint8_t childNumber;
    uint8_t level;         // 0 = root
    uint8_t mask;          // bit i set = child i exists
};

// More nodes than this in use during classification lower the tree depth.
constexpr uint32_t kOctreeMaxNodes = 266817;
// Nodes are taken from blocks of this many and freed all together.
constexpr uint32_t kOctreeBlockNodes = 2048;

// The tree as the colour search walks it. Palette indices are given in tree
// order, children first, so every subtree holds a contiguous range of them.
struct SearchNode {
    uint32_t child[8];     // 0 = none
    uint32_t parent;       // the root is its own parent
    uint32_t first;        // first palette index in the subtree
    uint32_t last;         // one past the last
};

// The octree quantizer's tree: classification of a 24-bit picture, error
// reduction down to a colour budget, and the palette.
class Octree {
public:
    // Classification keeps per-leaf histograms; deeper trees are never asked for.
    static constexpr int kMaxDepth = 6;

    // Classifies every pixel of a 24-bit picture, rows in memory order, in a
    // tree of `depth` levels (2..6). When more than kOctreeMaxNodes nodes are
    // in use before a pixel, the deepest level is merged into its parents
    // and the depth lowered by one. False when memory runs out.
    bool Classify(const uint8_t* bits, size_t stride, int32_t width, int32_t height, int depth);
    // After classification: the leaves created at the depth then in force.
    // After Reduce: the colours counted by its last pass.
    uint32_t Colours() const { return colours_; }
    int Depth() const { return depth_; }
    uint32_t NodeCount() const { return nodeCount_; }

    // Merges the nodes of smallest error into their parents, pass after
    // pass, until at most `maxColours` colours remain. The root is never
    // merged.
    bool Reduce(uint32_t maxColours);

    // Gives every node holding pixels the next palette index, children first,
    // and writes its mean colour to `palette`. Returns the number of entries,
    // 0 when they would exceed `capacity`.
    uint32_t BuildPalette(RgbQuad* palette, uint32_t capacity);

    // The tree after BuildPalette, node 0 being the root.
    std::vector<SearchNode> SearchTree() const;

private:
    OctreeNode& Node(uint32_t i) { return BlockNodes(i / kOctreeBlockNodes)[i % kOctreeBlockNodes]; }
    const OctreeNode& Node(uint32_t i) const {
        return const_cast<Octree*>(this)->Node(i);
    }
    OctreeNode* BlockNodes(size_t block) { return reinterpret_cast<OctreeNode*>(blocks_[block].data()); }
    bool NewNode(uint32_t parent, int childNumber, uint32_t& id);
    bool AddHistogram(const std::vector<uint32_t>& hist, int histDepth, int treeDepth);

    std::vector<MemoryBlock> blocks_;
    uint32_t allocated_ = 0;   // node ids handed out; id 0 is the root
    uint32_t nodeCount_ = 0;   // nodes in the tree
    uint32_t colours_ = 0;
    int depth_ = 0;
    double rootError_ = 0;
};

}  // namespace vlx
