/*
 * Builds the reference bytes for octree colour quantization and for black-and-white conversion.
 * Quantizer classifies every pixel into a colour tree whose depth follows from the palette size.
 * It folds the deepest level into its parents whenever the node count passes a limit, then merges
 * nodes against rising error thresholds until the colours fit. Each surviving node that holds
 * pixels becomes a palette entry with its rounded mean colour. Pixels are then mapped by a
 * nearest-entry tree search, either directly or along a curve with diffused error. ToBlackWhite
 * instead uses a grey threshold or an 8x8 threshold matrix.
 */
#include "ReferenceQuantize.h"

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

// Built with -ffp-contract=off, like the dithering it checks.

namespace vlx::reference {
namespace {

// A tree node holds the pixel count and channel sums of pixels ending here or merged in, and the
// summed squared distance of passing pixels from its cube centre. It also holds its palette index
// once assigned, its slot in the parent, and a bit mask of live children.
struct Node {
    double sumRed = 0, sumGreen = 0, sumBlue = 0;
    double error = 0;
    uint32_t count = 0;
    uint32_t index = 0;
    int childNumber = 0, level = 0, mask = 0;
    Node* parent = nullptr;
    Node* child[8] = {};
};

struct Colour {
    int red, green, blue;
};

// Reads a 24-bit pixel as separate channels, red from the lowest byte.
Colour PixelColour(const CImage& image, int32_t x, int32_t row) {
    const uint32_t v = image.GetPixel(x, row);
    return {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF)};
}

int Sq(int d) { return d * d; }

class Quantizer {
public:
    Quantizer(const CImage& image, int n, int dither) : image_(image), n_(n), dither_(dither) {
        depth_ = 1;
        // Depth is 1 plus one level for every two bits of n, so 256 gives 6 and 16 gives 4.
        // Dithering takes one level off, and the result is kept in 2..8.
        for (int v = n; v != 0; v >>= 2) ++depth_;
        if (dither == 1) --depth_;
        if (depth_ < 2) depth_ = 2;
        if (depth_ > 8) depth_ = 8;
        root_ = &nodes_.emplace_back();
        // The root is its own parent, so FindIndex can search from node->parent even when its
        // descent stops at the root.
        root_->parent = root_;
        // The root's error grows with the picture width. Run falls back to it as a threshold when
        // no other node lies above the previous one.
        root_->error = image.GetWidth() * 48768.75;
        nodeCount_ = 1;
    }

    int Classify() {
        for (int32_t row = 0; row < image_.GetHeight(); ++row)
            for (int32_t x = 0; x < image_.GetWidth(); ++x) {
                // Checked before each pixel. Once the node count passes the limit, the deepest
                // level is merged into its parents, and later pixels stop one level higher.
                if (nodeCount_ > 266817) {
                    PruneLevel(root_);
                    --depth_;
                }
                const Colour c = PixelColour(image_, x, row);
                Node* node = root_;
                // These track the centre of the pixel's cube at each level. They start at 127.5
                // and move by 64, 32, and so on toward the half the pixel's bit chooses.
                double cr = 127.5, cg = 127.5, cb = 127.5;
                for (int k = 1; k <= depth_; ++k) {
                    const int bit = 8 - k;
                    const int ir = (c.red >> bit) & 1, ig = (c.green >> bit) & 1, ib = (c.blue >> bit) & 1;
                    // The child index takes bit 8-k of red, green and blue as its three bits, with
                    // red highest.
                    const int ci = ir * 4 + ig * 2 + ib;
                    const double h = 128.0 / (1 << k);
                    cr += ir ? h : -h;
                    cg += ig ? h : -h;
                    cb += ib ? h : -h;
                    if (!node->child[ci]) {
                        Node* child = &nodes_.emplace_back();
                        child->parent = node;
                        child->childNumber = ci;
                        child->level = k;
                        node->child[ci] = child;
                        node->mask |= 1 << ci;
                        ++nodeCount_;
                        // Counts nodes first created at the current full depth as colours.
                        if (k == depth_) ++colours_;
                    }
                    node = node->child[ci];
                    // Each node on the path adds the pixel's squared distance from that node's
                    // cube centre, with each channel difference truncated to int first.
                    if (k < 8)
                        node->error += Sq(static_cast<int>(std::trunc(c.red - cr))) +
                                       Sq(static_cast<int>(std::trunc(c.green - cg))) +
                                       Sq(static_cast<int>(std::trunc(c.blue - cb)));
                }
                // Only the last node reached takes the pixel into its count and sums.
                ++node->count;
                node->sumRed += c.red;
                node->sumGreen += c.green;
                node->sumBlue += c.blue;
            }
        return depth_;
    }

    MemoryBlock Run() {
        Classify();
        // The count before any merging decides later whether error diffusion is used.
        const int classified = colours_;
        if (colours_ > n_) {
            double next = 0;
            // Each pass merges every non-root node whose error is at most the threshold (the first
            // pass uses 0) and records the smallest error above it as the next threshold. If
            // nothing was left above, the next pass uses the root's error. The root is never
            // merged.
            while (colours_ > n_) {
                pruning_ = next;
                next_ = std::numeric_limits<double>::infinity();
                colours_ = 0;
                Reduce(root_);
                next = next_ == std::numeric_limits<double>::infinity() ? root_->error : next_;
            }
        }
        // 256 colours give 8 bits per pixel; any other n gives 4.
        const int bitCount = n_ == 256 ? 8 : 4;
        MemoryBlock block = CreateDib(image_.GetWidth(), image_.GetHeight(), bitCount, n_);
        // The source header is copied, then bit count, colour counts and image size are set for
        // the new format.
        BitmapInfoHeader h = ReadInfoHeader(image_.GetDib());
        h.bitCount = static_cast<uint16_t>(bitCount);
        h.clrUsed = h.clrImportant = static_cast<uint32_t>(n_);
        h.sizeImage = ReadInfoHeader(block.data()).sizeImage;
        WriteInfoHeader(block.data(), h);
        palette_ = DibPalette(block.data());
        // Indices are handed out in post-order, children before their parent.
        AssignPalette(root_);

        CImage out;
        out.AttachDib(std::move(block), bitCount == 8 ? Colour256 : Colour16);
        // Error diffusion runs only when classification found at least twice n colours; for n=16
        // that is 32. Otherwise each pixel maps straight to its nearest entry.
        if (dither_ == 1 && classified / 2 >= n_) Dither(out);
        else
            for (int32_t row = 0; row < image_.GetHeight(); ++row)
                for (int32_t x = 0; x < image_.GetWidth(); ++x) {
                    const Colour c = PixelColour(image_, x, row);
                    out.SetPixel(x, row, FindIndex(c.red, c.green, c.blue));
                }
        return out.DetachDib();
    }

private:
    // Descendants are merged first, so the parent gets all their counts and sums. Then the child's
    // slot and mask bit are cleared. Errors are not added to the parent.
    void Merge(Node* node) {
        for (Node* child : node->child)
            if (child) Merge(child);
        Node* parent = node->parent;
        parent->count += node->count;
        parent->sumRed += node->sumRed;
        parent->sumGreen += node->sumGreen;
        parent->sumBlue += node->sumBlue;
        parent->mask &= ~(1 << node->childNumber);
        parent->child[node->childNumber] = nullptr;
        --nodeCount_;
    }

    // Merges every node at the current depth, bottom-up; Classify lowers depth_ only afterwards.
    void PruneLevel(Node* node) {
        for (Node* child : node->child)
            if (child) PruneLevel(child);
        if (node != root_ && node->level == depth_) Merge(node);
    }

    void Reduce(Node* node) {
        for (int i = 0; i < 8; ++i)
            if (node->child[i]) Reduce(node->child[i]);
        // The node's children have already been handled here. At or below the threshold, the node
        // merges into its parent; otherwise it counts as a colour if it holds pixels.
        if (node != root_ && node->error <= pruning_) {
            Merge(node);
        } else {
            if (node->count > 0) ++colours_;
            if (node != root_ && node->error < next_) next_ = node->error;
        }
    }

    // The mean colour is rounded half up: three pixels of 10, 11 and 11 give (32+1.5)/3, about
    // 11.17, so 11.
    void AssignPalette(Node* node) {
        for (Node* child : node->child)
            if (child) AssignPalette(child);
        if (node->count > 0) {
            const double c = node->count;
            node->index = paletteSize_++;
            RgbQuad& q = palette_[node->index];
            q.red = static_cast<uint8_t>(std::trunc((node->sumRed + c / 2) / c));
            q.green = static_cast<uint8_t>(std::trunc((node->sumGreen + c / 2) / c));
            q.blue = static_cast<uint8_t>(std::trunc((node->sumBlue + c / 2) / c));
            q.reserved = 0;
        }
    }

    // Searches a subtree in post-order for the nearest palette entry by squared RGB distance. Ties
    // keep the entry found first, and the search stops as soon as an exact match is found.
    void Search(const Node* node, int r, int g, int b) {
        for (const Node* child : node->child) {
            if (best_ == 0) return;
            if (child) Search(child, r, g, b);
        }
        if (best_ == 0) return;
        if (node->count > 0) {
            const RgbQuad& q = palette_[node->index];
            const int d = Sq(r - q.red) + Sq(g - q.green) + Sq(b - q.blue);
            if (d < best_) {
                best_ = d;
                bestIndex_ = node->index;
            }
        }
    }

    uint32_t FindIndex(int r, int g, int b) {
        Node* node = root_;
        // Descends by bits 7 down to 1 as far as the tree goes, then searches from the parent of
        // the node reached, so that node's siblings are candidates too.
        for (int bit = 7; bit >= 1; --bit) {
            const int ci = ((r >> bit) & 1) * 4 + ((g >> bit) & 1) * 2 + ((b >> bit) & 1);
            if (!node->child[ci]) break;
            node = node->child[ci];
        }
        best_ = 196608;
        bestIndex_ = 0;
        Search(node->parent, r, g, b);
        return bestIndex_;
    }

    // --- error diffusion along the Hilbert curve ---
    enum Direction { Up, Down, Left, Right };

    void Dither(CImage& out) {
        out_ = &out;
        // Sixteen weights grow geometrically with a ratio whose 15th power is 256, so the newest
        // error weighs 256 times the oldest. They are then normalised to sum to 1.
        const double r = std::pow(256.0, 1.0 / 15.0);
        double sum = 0;
        for (int i = 0; i < 16; ++i) {
            weight_[i] = std::pow(r, i - 15.0);
            sum += weight_[i];
        }
        for (int i = 0; i < 16; ++i) weight_[i] /= sum;
        // Palette indices are cached under the top 6 bits of each channel, with -1 meaning not
        // looked up yet.
        cache_.assign(1 << 18, -1);
        const int32_t w = image_.GetWidth(), h = image_.GetHeight();
        int order = 0;
        // The order is the bit length of the larger side, so the curve's square covers the
        // picture: 97x1 gives order 7 and a 128x128 square.
        for (int32_t m = w > h ? w : h; m != 0; m >>= 1) ++order;
        x_ = y_ = 0;
        Curve(order, Up);
        Process();
    }

    // Each Move processes the current cell before stepping; cells outside the picture are skipped
    // by Process.
    void Curve(int m, Direction d) {
        static const Direction kMoves[4][3] = {{Down, Right, Up}, {Up, Left, Down}, {Right, Down, Left}, {Left, Up, Right}};
        if (m == 1) {
            for (Direction move : kMoves[d]) Move(move);
            return;
        }
        switch (d) {
            case Up: Curve(m - 1, Left); Move(Down); Curve(m - 1, Up); Move(Right); Curve(m - 1, Up); Move(Up); Curve(m - 1, Right); break;
            case Down: Curve(m - 1, Right); Move(Up); Curve(m - 1, Down); Move(Left); Curve(m - 1, Down); Move(Down); Curve(m - 1, Left); break;
            case Left: Curve(m - 1, Up); Move(Right); Curve(m - 1, Left); Move(Down); Curve(m - 1, Left); Move(Left); Curve(m - 1, Down); break;
            case Right: Curve(m - 1, Down); Move(Left); Curve(m - 1, Right); Move(Up); Curve(m - 1, Right); Move(Right); Curve(m - 1, Up); break;
        }
    }

    void Move(Direction d) {
        // The final cell is reached without a following Move, so Dither processes it once more
        // after the curve ends.
        Process();
        if (d == Up) --y_;
        if (d == Down) ++y_;
        if (d == Left) --x_;
        if (d == Right) ++x_;
    }

    static int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

    void Process() {
        // A position outside the picture writes nothing and leaves the error queue as it is.
        if (x_ < 0 || y_ < 0 || x_ >= image_.GetWidth() || y_ >= image_.GetHeight()) return;
        const Colour c = PixelColour(image_, x_, y_);
        double sr = 0, sg = 0, sb = 0;
        for (int i = 0; i < 16; ++i) {
            sr += weight_[i] * queue_[i][0];
            sg += weight_[i] * queue_[i][1];
            sb += weight_[i] * queue_[i][2];
        }
        // The weighted errors of the last sixteen processed pixels are truncated and added to each
        // channel before clamping.
        const int r = Clamp(c.red + static_cast<int>(std::trunc(sr)));
        const int g = Clamp(c.green + static_cast<int>(std::trunc(sg)));
        const int b = Clamp(c.blue + static_cast<int>(std::trunc(sb)));
        // Colours that agree in the top 6 bits of every channel share a slot, and so share the
        // index found for the first of them.
        const int key = (b >> 2) * 4096 + (g >> 2) * 64 + (r >> 2);
        if (cache_[key] == -1) cache_[key] = static_cast<int32_t>(FindIndex(r, g, b));
        const uint32_t index = static_cast<uint32_t>(cache_[key]);
        out_->SetPixel(x_, y_, index);
        // The oldest error is shifted out and this pixel's error against its chosen palette colour
        // is appended.
        for (int i = 0; i < 15; ++i)
            for (int k = 0; k < 3; ++k) queue_[i][k] = queue_[i + 1][k];
        const RgbQuad& q = palette_[index];
        queue_[15][0] = r - q.red;
        queue_[15][1] = g - q.green;
        queue_[15][2] = b - q.blue;
    }

    // A reference to the caller's picture, which must outlive the Quantizer.
    const CImage& image_;
    int n_, dither_;
    int depth_;
    // A deque keeps node addresses stable while nodes are appended.
    std::deque<Node> nodes_;
    Node* root_;
    int nodeCount_ = 0;
    int colours_ = 0;
    double pruning_ = 0, next_ = 0;
    RgbQuad* palette_ = nullptr;
    uint32_t paletteSize_ = 0;
    int best_ = 0;
    uint32_t bestIndex_ = 0;
    CImage* out_ = nullptr;
    double weight_[16] = {};
    // The last sixteen errors per channel, oldest first; all zero at the start.
    int queue_[16][3] = {};
    std::vector<int32_t> cache_;
    int32_t x_ = 0, y_ = 0;
};

}  // namespace

// Returns the DIB bytes of the quantized picture and leaves the source as it was.
MemoryBlock Quantize(const CImage& image, int n, int dither) {
    Quantizer q(image, n, dither);
    return q.Run();
}

// Runs classification only and returns the depth it ended at, which is lower than the starting
// depth if levels were merged.
int ClassificationDepth(const CImage& image, int n, int dither) {
    Quantizer q(image, n, dither);
    return q.Classify();
}

MemoryBlock ToBlackWhite(const CImage& image, int dither) {
    static const int kMatrix[8][8] = {
        {0, 192, 48, 240, 12, 204, 60, 252},  {128, 64, 176, 112, 140, 76, 188, 124},
        {32, 224, 16, 208, 44, 236, 28, 220}, {160, 96, 144, 80, 172, 108, 156, 92},
        {8, 200, 56, 248, 4, 196, 52, 244},   {136, 72, 184, 120, 132, 68, 180, 116},
        {40, 232, 24, 216, 36, 228, 20, 212}, {168, 104, 152, 88, 164, 100, 148, 84},
    };
    // Takes the source's header, then sets it to 1 bit and two colours.
    MemoryBlock block = CreateDib(image.GetWidth(), image.GetHeight(), 1, 2);
    BitmapInfoHeader h = ReadInfoHeader(image.GetDib());
    h.bitCount = 1;
    h.clrUsed = h.clrImportant = 2;
    h.sizeImage = ReadInfoHeader(block.data()).sizeImage;
    WriteInfoHeader(block.data(), h);
    // Entry 0 is left as CreateDib made it; only entry 1 is set to white.
    DibPalette(block.data())[1] = RgbQuad{255, 255, 255, 255};
    CImage out;
    out.AttachDib(std::move(block), vlx::BlackWhite);
    for (int32_t row = 0; row < image.GetHeight(); ++row)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            const Colour c = PixelColour(image, x, row);
            // Grey is computed with weights 299, 587 and 114 in thousandths, truncated: pure red
            // gives 76.
            const int v = (299 * c.red + 587 * c.green + 114 * c.blue) / 1000;
            // Without dithering, the threshold is 128. With dithering, a pixel is white only when
            // its grey exceeds the matrix entry at its row and column modulo 8.
            const bool white = dither == 1 ? kMatrix[row % 8][x % 8] < v : v >= 128;
            out.SetPixel(x, row, white ? 1 : 0);
        }
    return out.DetachDib();
}

}  // namespace vlx::reference
