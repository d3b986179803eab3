/*
 * Resizes a frame by letting each target pixel pick one colour from the block of source pixels it
 * covers. reduceFrame gets the block's bounds from sourceSpan and compares colours through a rank
 * table, which is built from the palette on first use and then kept.
 */
#include "platform/frame_reduction.h"

#include <algorithm>
#include <utility>

#include "platform/palette.h"

namespace platform {

namespace {

// Each colour's rank by its luminance; ties go to the higher index.
std::array<int, 16> prominence()
{
    std::array<int, 16> order{};
    for (int i = 0; i < 16; ++i)
        order[static_cast<std::size_t>(i)] = i;
    const auto luma = [](int i) {
        const Rgb& c = kPalette[static_cast<std::size_t>(i)];
        return 299 * c.r + 587 * c.g + 114 * c.b;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return luma(a) < luma(b); });
    std::array<int, 16> rank{};
    // Inverts the sorted list: if order[3] is 5, rank[5] becomes 3.
    for (int i = 0; i < 16; ++i)
        rank[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = i;
    return rank;
}

// The source range [first, last) that target index i of n covers in size.
std::pair<int, int> sourceSpan(int i, int n, int size)
{
    // Neighbouring spans share this bound, so shrinking skips no source pixel: 10 onto 3 gives
    // [0,3), [3,6), [6,10). The product is taken in long long so that it cannot overflow int.
    const auto at = [&](int k) { return static_cast<int>(static_cast<long long>(k) * size / n); };
    const int first = at(i);
    // When enlarging, both bounds can coincide; the max keeps one source pixel in the span.
    return {first, std::max(first + 1, at(i + 1))};
}

}  // namespace

const std::array<int, 16>& rankByLuminance()
{
    static const std::array<int, 16> rank = prominence();
    return rank;
}

Frame reduceFrame(const Frame& frame, int width, int height)
{
    const std::array<int, 16>& rank = rankByLuminance();
    Frame out(width, height);
    for (int y = 0; y < height; ++y) {
        const auto [y0, y1] = sourceSpan(y, height, frame.height);
        for (int x = 0; x < width; ++x) {
            const auto [x0, x1] = sourceSpan(x, width, frame.width);
            std::uint8_t best = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t c = frame.at(sx, sy) & 15;
                    // Testing best == 0 lets a lit colour replace the background whatever their
                    // ranks.
                    if (c != 0 && (best == 0 || rank[c] > rank[best]))
                        best = c;
                }
            out.pixels[static_cast<std::size_t>(y) * width + x] = best;
        }
    }
    return out;
}

}  // namespace platform
