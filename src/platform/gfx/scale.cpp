/*
 * Computes how large a picture can be shown on a grid of dots, and resamples a canvas to a given
 * size by taking the highest colour in each box of source pixels. The two functions share no
 * state, only the Size type. ScaleOr takes any size, larger or smaller than the canvas, and raises
 * a zero side to 1.
 */
#include "platform/gfx/scale.h"

#include <algorithm>
#include <cmath>

namespace zor::gfx {

Size FitPicture(int width, int height, int dotsAcross, int dotsDown, int dotWidth, int dotHeight) {
    if (width <= 0 || height <= 0 || dotsAcross <= 0 || dotsDown <= 0 || dotWidth <= 0 ||
        dotHeight <= 0)
        return {0, 0};
    // Screen pixels per canvas pixel.
    double s =
        std::min(double(dotsAcross) * dotWidth / width, double(dotsDown) * dotHeight / height);
    // A 100x50 picture on 350x300 square dots gets min(3.5, 6) = 3.5, floored to 3, hence 300x150.
    if (s >= 1 && dotWidth == 1 && dotHeight == 1) s = std::floor(s);
    // A product that should be whole can come out just below it; floor would then lose a dot.
    const double eps = 1e-9;
    Size out{int(std::floor(width * s / dotWidth + eps)),
             int(std::floor(height * s / dotHeight + eps))};
    out.width = std::clamp(out.width, 1, dotsAcross);
    out.height = std::clamp(out.height, 1, dotsDown);
    return out;
}

Bitmap ScaleOr(const Canvas& canvas, Size size) {
    Bitmap out;
    out.width = std::max(size.width, 1);
    out.height = std::max(size.height, 1);
    out.maxColor = canvas.maxColor();
    out.pixels.assign(std::size_t(out.width) * out.height, 0);
    const long W = canvas.width(), H = canvas.height();
    const long tw = out.width, th = out.height;
    const std::uint8_t* src = canvas.pixels().data();
    // The box of target column x: [first[x], first[x+1]) widened to at least one pixel.
    std::vector<int> x0(static_cast<std::size_t>(tw)), x1(static_cast<std::size_t>(tw));
    for (long x = 0; x < tw; ++x) {
        x0[std::size_t(x)] = int(x * W / tw);
        // The end rounds up, so neighbours may share a column but none is skipped: 5 columns onto
        // 2 give [0,3) and [2,5).
        x1[std::size_t(x)] = std::max(int(x * W / tw) + 1, int(((x + 1) * W + tw - 1) / tw));
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(W));
    for (long y = 0; y < th; ++y) {
        const long y0 = y * H / th;
        const long y1 = std::max(y0 + 1, ((y + 1) * H + th - 1) / th);
        std::copy(src + y0 * W, src + (y0 + 1) * W, row.begin());
        for (long sy = y0 + 1; sy < y1; ++sy) {
            const std::uint8_t* line = src + sy * W;
            for (long x = 0; x < W; ++x)
                row[std::size_t(x)] = std::max(row[std::size_t(x)], line[x]);
        }
        std::uint8_t* target = out.pixels.data() + y * tw;
        for (long x = 0; x < tw; ++x) {
            const auto first = row.begin() + x0[std::size_t(x)];
            target[x] = *std::max_element(first, row.begin() + x1[std::size_t(x)]);
        }
    }
    return out;
}

} // namespace zor::gfx
