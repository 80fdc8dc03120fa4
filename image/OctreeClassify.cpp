#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

#include "image/Octree.h"

// Classification builds per-leaf histograms first and the tree from them.
// A leaf of a depth-d tree is fixed by the top d bits of each channel; for
// every leaf the histogram counts each channel's remaining low bits. That
// is all the tree needs: the pixel count, the colour sums and, level by
// level, the distances to the cube centres are sums over those counts, so
// the tree comes out as if every pixel had walked down it.

namespace vlx {
namespace {

// Truncated distance of channel value v to the centre of its cube at level
// k (1..7): the cube spans s = 2^(8-k) values, its centre lies half-way.
constexpr int CentreDistance(int v, int k) {
    const int s = 1 << (8 - k);
    const int m = v & (s - 1);
    return m >= s / 2 ? m - s / 2 : m - s / 2 + 1;
}

struct CentreSquares {
    std::array<std::array<uint32_t, 256>, 8> table{};  // [level][value], level 1..7
    constexpr CentreSquares() {
        for (int k = 1; k < 8; ++k)
            for (int v = 0; v < 256; ++v) {
                const int d = CentreDistance(v, k);
                table[k][v] = static_cast<uint32_t>(d * d);
            }
    }
};
constexpr CentreSquares kCentreSquares;

// Index of the cube of a colour among the 8^level cubes of one level.
inline uint32_t CubeKey(uint32_t r, uint32_t g, uint32_t b, int level) {
    const int shift = 8 - level;
    return ((b >> shift) << (2 * level)) | ((g >> shift) << level) | (r >> shift);
}

uint64_t MaxNodes(int depth) {
    uint64_t total = 0, level = 1;
    for (int k = 0; k <= depth; ++k, level *= 8) total += level;
    return total;
}

// Histogram of one phase of classification: for every leaf cube, three runs
// (red, green, blue) of counts per low-bit value.
class LeafHistogram {
public:
    explicit LeafHistogram(int depth)
        : lowBits_(8 - depth), lowMask_((1u << lowBits_) - 1),
          counts_((size_t{3} << lowBits_) << (3 * depth)) {}

    void Add(uint32_t key, uint32_t r, uint32_t g, uint32_t b) {
        uint32_t* run = counts_.data() + static_cast<size_t>(key) * (3u << lowBits_);
        ++run[r & lowMask_];
        ++run[(1u << lowBits_) + (g & lowMask_)];
        ++run[(2u << lowBits_) + (b & lowMask_)];
    }
    std::vector<uint32_t>& Counts() { return counts_; }

private:
    int lowBits_;
    uint32_t lowMask_;
    std::vector<uint32_t> counts_;
};

// Which cubes of each level hold a node, and how many nodes there are.
class NodePresence {
public:
    explicit NodePresence(int depth) : seen_(depth + 1) {
        for (int k = 1; k <= depth; ++k) seen_[k].assign(size_t{1} << (3 * k), 0);
    }
    // Marks the path down to `level` for a colour; returns the number of new
    // nodes (0 when its cube at `level` already existed).
    uint32_t Mark(uint32_t r, uint32_t g, uint32_t b, int level) {
        uint32_t created = 0;
        for (int k = level; k >= 1; --k) {
            uint8_t& s = seen_[k][CubeKey(r, g, b, k)];
            if (s) break;
            s = 1;
            ++created;
        }
        return created;
    }
    bool Seen(uint32_t key, int level) const { return seen_[level][key] != 0; }

private:
    std::vector<std::vector<uint8_t>> seen_;
};

// Per-leaf histogram of rows [first, last) of a depth-`Depth` tree, laid
// out as LeafHistogram's.
template <int Depth>
void CountRows(const uint8_t* bits, size_t stride, int32_t width, int32_t first, int32_t last,
               uint32_t* counts) {
    constexpr int kLow = 8 - Depth;
    constexpr uint32_t kMask = (1u << kLow) - 1;
    for (int32_t row = first; row < last; ++row) {
        const uint8_t* p = bits + stride * static_cast<size_t>(row);
        for (int32_t x = 0; x < width; ++x, p += 3) {
            const uint32_t b = p[0], g = p[1], r = p[2];
            uint32_t* run = counts + static_cast<size_t>(CubeKey(r, g, b, Depth)) * (3u << kLow);
            ++run[r & kMask];
            ++run[(1u << kLow) + (g & kMask)];
            ++run[(2u << kLow) + (b & kMask)];
        }
    }
}

using CountRowsFn = void (*)(const uint8_t*, size_t, int32_t, int32_t, int32_t, uint32_t*);

// When the node limit cannot be reached, classification does not depend
// on the order of the pixels: the picture is counted in bands, one per
// core, each into its own histogram, and the histograms are added up.
bool CountPicture(const uint8_t* bits, size_t stride, int32_t width, int32_t height, int depth,
                  std::vector<uint32_t>& counts) {
    static constexpr CountRowsFn kCount[] = {nullptr, nullptr, CountRows<2>, CountRows<3>, CountRows<4>,
                                             CountRows<5>};
    if (depth < 2 || depth > 5) return false;
    const CountRowsFn count = kCount[depth];
    unsigned bands = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3 < (uint64_t{1} << 18) ||
        static_cast<uint32_t>(height) < bands)
        bands = 1;
    std::vector<std::vector<uint32_t>> extra(bands - 1, std::vector<uint32_t>(counts.size(), 0));
    std::vector<std::thread> helpers;
    helpers.reserve(bands - 1);  // nothing may throw once a helper runs
    const int64_t rows = height;
    for (unsigned i = 1; i < bands; ++i) {
        const auto first = static_cast<int32_t>(rows * i / bands), last = static_cast<int32_t>(rows * (i + 1) / bands);
        uint32_t* into = extra[i - 1].data();
        try {
            helpers.emplace_back([=] { count(bits, stride, width, first, last, into); });
        } catch (const std::system_error&) {
            count(bits, stride, width, first, last, into);  // no thread to be had
        }
    }
    count(bits, stride, width, 0, static_cast<int32_t>(rows / bands), counts.data());
    for (auto& t : helpers) t.join();
    for (const auto& e : extra)
        for (size_t i = 0; i < counts.size(); ++i) counts[i] += e[i];
    return true;
}

}  // namespace

bool Octree::NewNode(uint32_t parent, int childNumber, uint32_t& id) {
    if (allocated_ % kOctreeBlockNodes == 0) {
        MemoryBlock block = MemoryBlock::Allocate(kOctreeBlockNodes * sizeof(OctreeNode));
        if (!block) return false;
        blocks_.push_back(std::move(block));
    }
    id = allocated_++;
    OctreeNode& n = Node(id);  // zero-filled
    n.parent = parent;
    n.childNumber = static_cast<uint8_t>(childNumber);
    if (id != 0) {
        OctreeNode& p = Node(parent);
        n.level = static_cast<uint8_t>(p.level + 1);
        p.child[childNumber] = id;
        p.mask = static_cast<uint8_t>(p.mask | (1u << childNumber));
    }
    ++nodeCount_;
    return true;
}

// Walks every non-empty leaf cube of a histogram taken at `histDepth` down a
// tree of `treeDepth` levels: errors on every level passed, count and sums
// where the walk ends. A histogram deeper than the tree is how a merged
// level looks: its pixels end one level higher and its own errors are gone.
bool Octree::AddHistogram(const std::vector<uint32_t>& hist, int histDepth, int treeDepth) {
    const int lowBits = 8 - histDepth;
    const uint32_t values = 1u << lowBits;
    const uint32_t keyMask = (1u << histDepth) - 1;
    const int last = histDepth < treeDepth ? histDepth : treeDepth;
    const size_t keys = size_t{1} << (3 * histDepth);
    const auto& sq = kCentreSquares.table;
    for (size_t key = 0; key < keys; ++key) {
        const uint32_t* run = hist.data() + key * 3 * values;
        uint64_t count = 0;
        for (uint32_t v = 0; v < values; ++v) count += run[v];
        if (count == 0) continue;
        const uint32_t base[3] = {(static_cast<uint32_t>(key) & keyMask) << lowBits,
                                  ((static_cast<uint32_t>(key) >> histDepth) & keyMask) << lowBits,
                                  (static_cast<uint32_t>(key) >> (2 * histDepth)) << lowBits};
        uint64_t sums[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
            for (uint32_t v = 0; v < values; ++v) sums[c] += uint64_t{run[c * values + v]} * (base[c] + v);
        uint32_t node = 0;
        for (int k = 1; k <= last; ++k) {
            const int bit = 8 - k;
            const int ci = static_cast<int>(((base[0] >> bit) & 1) * 4 + ((base[1] >> bit) & 1) * 2 +
                                            ((base[2] >> bit) & 1));
            uint32_t next = Node(node).child[ci];
            if (next == 0 && !NewNode(node, ci, next)) return false;
            node = next;
            if (k < 8) {
                uint64_t e = 0;
                for (int c = 0; c < 3; ++c)
                    for (uint32_t v = 0; v < values; ++v)
                        e += uint64_t{run[c * values + v]} * sq[k][base[c] + v];
                Node(node).error += static_cast<double>(e);
            }
        }
        OctreeNode& leaf = Node(node);
        leaf.count += static_cast<uint32_t>(count);
        for (int c = 0; c < 3; ++c) leaf.sum[c] += sums[c];
    }
    return true;
}

bool Octree::Classify(const uint8_t* bits, size_t stride, int32_t width, int32_t height, int depth) {
    if (depth < 2 || depth > kMaxDepth || width <= 0 || height <= 0 || allocated_ != 0) return false;
    blocks_.reserve(MaxNodes(depth) / kOctreeBlockNodes + 1);
    uint32_t root;
    if (!NewNode(0, 0, root)) return false;
    rootError_ = width * 48768.75;  // 3 * 127.5^2 per column
    Node(root).error = rootError_;
    depth_ = depth;

    const bool limitReachable = MaxNodes(depth) > kOctreeMaxNodes;
    if (!limitReachable) {
        LeafHistogram all(depth);
        if (!CountPicture(bits, stride, width, height, depth, all.Counts())) return false;
        // The colours are the leaves that hold pixels.
        const uint32_t values = 1u << (8 - depth);
        const std::vector<uint32_t>& counts = all.Counts();
        uint32_t colours = 0;
        for (size_t run = 0; run < counts.size(); run += 3 * values)
            for (uint32_t v = 0; v < values; ++v)
                if (counts[run + v] != 0) {
                    ++colours;
                    break;
                }
        colours_ = colours;
        return AddHistogram(counts, depth, depth);
    }

    // Phase one at the full depth until the node limit is passed with pixels
    // still to come; phase two, one level higher, takes those pixels.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    NodePresence presence(depth);
    LeafHistogram first(depth);
    uint64_t nodes = 1;
    uint32_t colours = 0;
    uint64_t done = 0;  // pixels classified in phase one
    for (int32_t row = 0; row < height && done == 0; ++row) {
        const uint8_t* p = bits + stride * static_cast<size_t>(row);
        for (int32_t x = 0; x < width; ++x, p += 3) {
            const uint32_t b = p[0], g = p[1], r = p[2];
            const uint32_t key = CubeKey(r, g, b, depth);
            if (!presence.Seen(key, depth)) {
                nodes += presence.Mark(r, g, b, depth);
                ++colours;
            }
            first.Add(key, r, g, b);
            if (nodes > kOctreeMaxNodes) {
                done = static_cast<uint64_t>(row) * width + x + 1;
                break;
            }
        }
    }
    if (done == 0 || done == pixels) {
        colours_ = colours;
        return AddHistogram(first.Counts(), depth, depth);
    }

    const int upper = depth - 1;
    LeafHistogram second(upper);
    for (int32_t row = static_cast<int32_t>(done / width); row < height; ++row) {
        const int32_t x0 = row == static_cast<int32_t>(done / width) ? static_cast<int32_t>(done % width) : 0;
        const uint8_t* p = bits + stride * static_cast<size_t>(row) + 3 * static_cast<size_t>(x0);
        for (int32_t x = x0; x < width; ++x, p += 3) {
            const uint32_t b = p[0], g = p[1], r = p[2];
            const uint32_t key = CubeKey(r, g, b, upper);
            if (!presence.Seen(key, upper)) {
                presence.Mark(r, g, b, upper);
                ++colours;
            }
            second.Add(key, r, g, b);
        }
    }
    depth_ = upper;
    colours_ = colours;
    if (!AddHistogram(first.Counts(), depth, upper)) return false;
    std::vector<uint32_t>().swap(first.Counts());
    return AddHistogram(second.Counts(), upper, upper);
}

}  // namespace vlx
