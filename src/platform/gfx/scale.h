#pragma once
// Fitting a canvas into what a terminal can show: the largest size that keeps its aspect, and
// a down-scale that keeps one-pixel lines (a target pixel takes the highest colour of the
// source pixels it covers, so frame, grid and curve survive any reduction).
#include "platform/gfx/canvas.h"

#include <cstdint>
#include <vector>

namespace zor::gfx {

// Pixels of canvas colours, row-major.
struct Bitmap {
    int width = 0, height = 0;
    int maxColor = 1;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// The size in dots of a width x height picture on a grid of at most dotsAcross x dotsDown dots,
// each dotWidth x dotHeight pixels, so that the picture keeps its aspect on the screen. A
// picture that fits grows by whole factors only (square dots), so pixels stay sharp.
Size FitPicture(int width, int height, int dotsAcross, int dotsDown, int dotWidth = 1,
                int dotHeight = 1);

// The canvas at the given size: each target pixel covers a box of source pixels and shows the
// highest colour found in it.
Bitmap ScaleOr(const Canvas& canvas, Size size);

} // namespace zor::gfx
