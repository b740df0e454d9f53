/*
 * Draws lines, circles and bitmap text into an array with one byte per pixel, each holding a
 * colour number. Callers' coordinates count from the viewport's top left corner, and pixels beyond
 * the canvas are dropped even when viewport clipping is off. Colour, line style, text layout,
 * viewport and the current point persist between calls, so they must be set before the drawing
 * they are meant for. Circles and glyphs go through plot pixel by pixel, while lines make the same
 * tests in a loop of their own.
 */
#include "platform/gfx/canvas.h"

#include "platform/gfx/font8x8.h"

#include <algorithm>
#include <cstdlib>

namespace zor::gfx {

Canvas::Canvas(AdapterMode mode)
    : Canvas(Info(mode).width, Info(mode).height, Info(mode).maxColor) {}

// Sizes are at least 1, and the highest colour is at most 255 because a pixel is one byte. Drawing
// starts in the highest colour with a clipping viewport over the whole canvas.
Canvas::Canvas(int width, int height, int maxColor)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      maxColor_(std::clamp(maxColor, 1, 255)),
      pixels_(std::size_t(width_) * std::size_t(height_), 0),
      colour_(maxColor_), viewport_{0, 0, width_ - 1, height_ - 1, true} {}

// Clears the whole canvas whatever the viewport, and leaves the current point alone.
void Canvas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
}

void Canvas::setColor(int colour) {
    colour_ = std::clamp(colour, 0, maxColor_);
}

// The viewport is stored as given, even if it reaches past the canvas; the drawing code tests the
// canvas edges separately. The current point returns to the new origin.
void Canvas::setViewport(const Viewport& vp) {
    viewport_ = vp;
    cp_ = {0, 0};
}

void Canvas::moveTo(int x, int y) {
    cp_ = {x, y};
}

void Canvas::moveBy(int dx, int dy) {
    cp_ = {cp_.x + dx, cp_.y + dy};
}

// The current point moves to the end even if the line was clipped, so a chain of calls stays
// connected.
void Canvas::lineTo(int x, int y) {
    drawLine(cp_.x, cp_.y, x, y);
    cp_ = {x, y};
}

void Canvas::lineBy(int dx, int dy) {
    lineTo(cp_.x + dx, cp_.y + dy);
}

void Canvas::line(int x1, int y1, int x2, int y2) {
    drawLine(x1, y1, x2, y2);
}

void Canvas::plot(int x, int y) {
    // Wide arithmetic: plot coordinates may be far off screen (the plot clamps to +-2000).
    const long ax = long(x) + viewport_.x1;
    const long ay = long(y) + viewport_.y1;
    if (viewport_.clip &&
        (ax < viewport_.x1 || ax > viewport_.x2 || ay < viewport_.y1 || ay > viewport_.y2))
        return;
    if (ax < 0 || ay < 0 || ax >= width_ || ay >= height_) return;
    pixels_[std::size_t(ay) * width_ + std::size_t(ax)] = std::uint8_t(colour_);
}

// Bresenham's line, both ends included. The 16 bits of the pattern are used from the highest down,
// one per pixel, and start afresh with each line; a 0 bit leaves the pixel as it was. From (0,0)
// to (4,2), err starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1) and (4,2).
void Canvas::drawLine(int x1, int y1, int x2, int y2) {
    const std::uint16_t pattern = std::uint16_t(lineStyle_);
    const long dx = std::labs(long(x2) - x1), dy = std::labs(long(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    long err = (dx > dy ? dx : -dy) / 2;
    long x = x1, y = y1;
    // The tests of plot, with the viewport and the screen read once for the whole line.
    const long ox = viewport_.x1, oy = viewport_.y1;
    // The inclusive area that may be drawn, in canvas coordinates: the canvas, cut down to the
    // viewport if that clips.
    long left = 0, top = 0, right = long(width_) - 1, bottom = long(height_) - 1;
    if (viewport_.clip) {
        left = std::max(left, long(viewport_.x1));
        top = std::max(top, long(viewport_.y1));
        right = std::min(right, long(viewport_.x2));
        bottom = std::min(bottom, long(viewport_.y2));
    }
    const std::uint8_t colour = std::uint8_t(colour_);
    std::uint8_t* const pixels = pixels_.data();
    const auto inside = [&](long px, long py) {
        return px + ox >= left && px + ox <= right && py + oy >= top && py + oy <= bottom;
    };
    // A line never leaves the rectangle spanned by its ends, so testing the two ends covers every
    // pixel between them.
    if (inside(x1, y1) && inside(x2, y2)) {
        // A line within the screen and the viewport: no pixel is tested for its place.
        const long stride = long(width_);
        std::uint8_t* p = pixels + (y + oy) * stride + (x + ox);
        if (dx == 0 || dy == 0) {
            // Along a row or a column, as the grid lines run.
            const long steps = dx + dy;
            // One of the distances is 0, so their sum is the length. A single point has 0 steps
            // and still sets its one pixel.
            const long advance = dx == 0 ? sy * stride : sx;
            if (pattern == 0xFFFF) {
                for (long step = 0; step <= steps; ++step, p += advance)
                    *p = colour;
                return;
            }
            unsigned mask = 0x8000u; // the pattern's bit for this step
            for (long step = 0; step <= steps; ++step, p += advance) {
                if (pattern & mask) *p = colour;
                mask = mask == 1 ? 0x8000u : mask >> 1;
            }
            return;
        }
        // p moves together with x and y, which are still needed to recognise the end.
        for (unsigned step = 0;; ++step) {
            if (pattern == 0xFFFF || (pattern & (0x8000u >> (step % 16)))) *p = colour;
            if (x == x2 && y == y2) return;
            const long e = err;
            if (e > -dx) {
                err -= dy;
                x += sx;
                p += sx;
            }
            if (e < dy) {
                err += dx;
                y += sy;
                p += sy * stride;
            }
        }
    }
    // Step counts clipped pixels too, so the dashes of a partly hidden line stay where they would
    // be if it were fully visible.
    for (unsigned step = 0;; ++step) {
        if (pattern & (0x8000u >> (step % 16))) {
            const long ax = x + ox, ay = y + oy;
            if (ax >= left && ax <= right && ay >= top && ay <= bottom)
                pixels[std::size_t(ay) * std::size_t(width_) + std::size_t(ax)] = colour;
        }
        if (x == x2 && y == y2) break;
        // Both tests use the old value, so a single step can move in x and y at once, which makes
        // the diagonal moves.
        const long e = err;
        if (e > -dx) {
            err -= dy;
            x += sx;
        }
        if (e < dy) {
            err += dx;
            y += sy;
        }
    }
}

void Canvas::circle(int cx, int cy, int radius) {
    if (radius < 0) return;
    if (radius == 0) {
        plot(cx, cy);
        return;
    }
    // Midpoint circle: the pixels nearest to the true circle, one per step of each octant.
    int x = radius, y = 0;
    // The sign of d decides whether x stays or shrinks as y grows. For radius 3, d starts at -2
    // and the octant gets (3,0), (3,1) and (2,2); the loop ends once y passes x.
    int d = 1 - radius;
    while (y <= x) {
        // Mirrors one octant into all eight. Points on the axes and diagonals come up twice, which
        // is harmless as they get the same colour.
        const int pts[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                               {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto& p : pts)
            plot(cx + p[0], cy + p[1]);
        ++y;
        if (d < 0) {
            d += 2 * y + 1;
        } else {
            --x;
            d += 2 * (y - x) + 1;
        }
    }
}

void Canvas::setTextLayout(TextDirection direction, int magnification) {
    direction_ = direction;
    magnification_ = std::clamp(magnification, 1, 10);
}

void Canvas::setTextAlign(HorizontalJustify h, VerticalJustify v) {
    hJustify_ = h;
    vJustify_ = v;
}

// One byte is one glyph, so the text must be in a single-byte encoding. Vertical text swaps length
// and thickness, here and in textHeight.
int Canvas::textWidth(std::string_view text) const {
    const int len = int(text.size()) * kGlyphSize * magnification_;
    return direction_ == TextDirection::Horizontal ? len : kGlyphSize * magnification_;
}

int Canvas::textHeight(std::string_view text) const {
    const int len = int(text.size()) * kGlyphSize * magnification_;
    return direction_ == TextDirection::Horizontal ? kGlyphSize * magnification_ : len;
}

void Canvas::drawTextAt(int x, int y, std::string_view text) {
    // drawText may advance the current point, so it is put back afterwards.
    const Point saved = cp_;
    cp_ = {x, y};
    drawText(text);
    cp_ = saved;
}

void Canvas::drawText(std::string_view text) {
    const int w = textWidth(text), h = textHeight(text);
    int left = cp_.x, top = cp_.y;
    // Justification says which part of the text box lies on the current point; left and top need
    // no shift.
    if (hJustify_ == HorizontalJustify::Centre) left -= w / 2;
    if (hJustify_ == HorizontalJustify::Right) left -= w;
    if (vJustify_ == VerticalJustify::Centre) top -= h / 2;
    if (vJustify_ == VerticalJustify::Bottom) top -= h;
    const int cell = kGlyphSize * magnification_;
    const int n = int(text.size());
    // Vertical text runs upwards: the first character gets the largest offset and so sits at the
    // bottom.
    for (int i = 0; i < n; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (direction_ == TextDirection::Horizontal)
            drawGlyph(left + i * cell, top, ch);
        else
            drawGlyph(left, top + (n - 1 - i) * cell, ch);
    }
    // Only horizontal, left-justified text advances the current point, so that a following call
    // continues right behind it.
    if (direction_ == TextDirection::Horizontal && hJustify_ == HorizontalJustify::Left) cp_.x += w;
}

void Canvas::drawGlyph(int left, int top, unsigned char ch) {
    const Glyph& g = GlyphFor(ch);
    const int m = magnification_;
    for (int gy = 0; gy < kGlyphSize; ++gy)
        for (int gx = 0; gx < kGlyphSize; ++gx) {
            // The highest bit is the leftmost pixel. Clear bits are skipped, so the background
            // shows through; each set bit becomes an m by m block.
            if (!(g[gy] & (0x80u >> gx))) continue;
            // Vertical text: the glyph's top faces left, its left side faces down.
            const int px = direction_ == TextDirection::Horizontal ? gx : gy;
            const int py = direction_ == TextDirection::Horizontal ? gy : kGlyphSize - 1 - gx;
            for (int my = 0; my < m; ++my)
                for (int mx = 0; mx < m; ++mx)
                    plot(left + px * m + mx, top + py * m + my);
        }
}

void Canvas::setPixel(int x, int y, int colour) {
    // plot draws in the current colour, so that is swapped for one pixel and then restored.
    const int saved = colour_;
    colour_ = std::clamp(colour, 0, maxColor_);
    plot(x, y);
    colour_ = saved;
}

// Reads relative to the viewport but does not clip to it. Outside the canvas the result is 0, the
// same as background.
int Canvas::pixel(int x, int y) const {
    const long ax = long(x) + viewport_.x1;
    const long ay = long(y) + viewport_.y1;
    if (ax < 0 || ay < 0 || ax >= width_ || ay >= height_) return 0;
    return pixels_[std::size_t(ay) * width_ + std::size_t(ax)];
}

} // namespace zor::gfx
