#include <algorithm>

#include "image/Octree.h"

// Reduction, pass after pass: a pass with threshold T walks the tree children
// first and merges every node whose error is at most T into its parent
// (with its whole subtree); every other node counts as a colour when it then
// holds pixels, and the smallest error among them is the next threshold.
//
// Walking the whole tree on every pass costs passes * nodes, and a large
// photograph needs thousands of passes. The passes are replayed here from
// the nodes sorted by error instead, with the same outcome:
// - the nodes still in the tree at the start of a pass all have an error of
//   at least T (T is the smallest error kept by the previous pass), so the
//   nodes a pass merges are those of error exactly T, and the next threshold
//   is the first error above T in sorted order among the nodes present at
//   the start of the pass;
// - a node counts as a colour when it is not merged at its visit and holds
//   pixels by then: its own, or those of a child merged into it (every
//   subtree holds pixels). A node under a merged ancestor counts too: it
//   is visited, and counted, before that ancestor takes it along.

namespace vlx {

bool Octree::Reduce(uint32_t maxColours) {
    if (allocated_ == 0) return false;
    if (colours_ <= maxColours) return true;

    std::vector<uint32_t> order;
    order.reserve(allocated_);
    std::vector<uint8_t> present(allocated_, 0);
    uint64_t holding = 0;  // nodes in the tree that hold pixels
    // Every node id handed out by classification is in the tree.
    for (uint32_t i = 0; i < allocated_; ++i) {
        present[i] = 1;
        if (Node(i).count > 0) ++holding;
        if (i != 0) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        const double ea = Node(a).error, eb = Node(b).error;
        return ea < eb || (ea == eb && a < b);
    });

    std::vector<uint32_t> merged;           // this pass's nodes of error T
    std::vector<uint32_t> counted(allocated_, 0);  // pass that counted a parent
    std::vector<uint32_t> stack;
    size_t next = 0;
    double nextThreshold = 0;
    uint64_t colours = colours_;
    for (uint32_t pass = 1; colours > maxColours; ++pass) {
        const double threshold = nextThreshold;
        merged.clear();
        while (next < order.size() && (!present[order[next]] || Node(order[next]).error <= threshold)) {
            if (present[order[next]]) merged.push_back(order[next]);
            ++next;
        }
        nextThreshold = next < order.size() ? Node(order[next]).error : rootError_;

        // The colours this pass counts.
        uint64_t lost = 0, gained = 0;
        for (uint32_t s : merged) {
            const OctreeNode& n = Node(s);
            if (n.count > 0) ++lost;
            const uint32_t p = n.parent;
            const OctreeNode& pn = Node(p);
            const bool parentMerged = p != 0 && pn.error <= threshold;
            if (!parentMerged && pn.count == 0 && counted[p] != pass) {
                counted[p] = pass;
                ++gained;
            }
        }
        colours = holding - lost + gained;

        // Merge: each topmost merged node takes its subtree into its parent.
        for (uint32_t s : merged) {
            if (!present[s]) continue;
            uint32_t top = s;
            while (Node(top).parent != 0 && Node(Node(top).parent).error <= threshold) top = Node(top).parent;
            uint64_t count = 0, sums[3] = {0, 0, 0};
            stack.assign(1, top);
            while (!stack.empty()) {
                const uint32_t id = stack.back();
                stack.pop_back();
                OctreeNode& n = Node(id);
                present[id] = 0;
                --nodeCount_;
                if (n.count > 0) --holding;
                count += n.count;
                for (int c = 0; c < 3; ++c) sums[c] += n.sum[c];
                for (uint32_t child : n.child)
                    if (child != 0) stack.push_back(child);
            }
            OctreeNode& t = Node(top);
            OctreeNode& parent = Node(t.parent);
            if (parent.count == 0 && count > 0) ++holding;
            parent.count += static_cast<uint32_t>(count);
            for (int c = 0; c < 3; ++c) parent.sum[c] += sums[c];
            parent.child[t.childNumber] = 0;
            parent.mask = static_cast<uint8_t>(parent.mask & ~(1u << t.childNumber));
        }
    }
    colours_ = static_cast<uint32_t>(colours);
    return true;
}

uint32_t Octree::BuildPalette(RgbQuad* palette, uint32_t capacity) {
    if (allocated_ == 0) return 0;
    // Iterative walk, children first: (node, next child to look at).
    std::vector<std::pair<uint32_t, int>> stack;
    stack.reserve(16);
    stack.emplace_back(0, 0);
    uint32_t entries = 0;
    while (!stack.empty()) {
        auto& [id, child] = stack.back();
        OctreeNode& n = Node(id);
        while (child < 8 && n.child[child] == 0) ++child;
        if (child < 8) {
            const uint32_t c = n.child[child++];
            stack.emplace_back(c, 0);
            continue;
        }
        if (n.count > 0) {
            if (entries >= capacity) return 0;
            const uint64_t c = n.count, half = c / 2;
            n.index = entries;
            palette[entries].red = static_cast<uint8_t>((n.sum[0] + half) / c);
            palette[entries].green = static_cast<uint8_t>((n.sum[1] + half) / c);
            palette[entries].blue = static_cast<uint8_t>((n.sum[2] + half) / c);
            palette[entries].reserved = 0;
            ++entries;
        }
        stack.pop_back();
    }
    return entries;
}

std::vector<SearchNode> Octree::SearchTree() const {
    std::vector<SearchNode> tree;
    if (allocated_ == 0) return tree;
    // Walk children first again; a node's range starts at the first index
    // met in its subtree and ends after its own.
    struct Frame {
        uint32_t id;
        uint32_t slot;
        int child;
    };
    std::vector<Frame> stack;
    uint32_t index = 0;
    tree.push_back(SearchNode{});
    tree[0].parent = 0;
    tree[0].first = 0;
    stack.push_back({0, 0, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const OctreeNode& n = Node(f.id);
        while (f.child < 8 && n.child[f.child] == 0) ++f.child;
        if (f.child < 8) {
            const int ci = f.child++;
            const uint32_t slot = static_cast<uint32_t>(tree.size());
            SearchNode s{};
            s.parent = f.slot;
            s.first = index;
            tree.push_back(s);
            tree[f.slot].child[ci] = slot;
            stack.push_back({n.child[ci], slot, 0});
            continue;
        }
        if (n.count > 0) ++index;
        tree[f.slot].last = index;
        stack.pop_back();
    }
    return tree;
}

}  // namespace vlx
