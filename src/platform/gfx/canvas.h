#pragma once
// The graphics kernel: a framebuffer canvas with the drawing operations of the plot.
//
// Conventions (chosen here; the tests pin them down):
// - Colours are small integers; 0 is the background, maxColor() the drawing colour, and a new
//   canvas is cleared to 0 with the drawing colour set to maxColor().
// - Every coordinate an operation takes, the current position included, is relative to the
//   top-left corner of the viewport. The viewport's clip flag decides whether drawing stops at
//   the viewport's edges; drawing always stops at the canvas edges. Setting the viewport moves
//   the current position to (0,0).
// - moveTo, moveBy, lineTo and lineBy move the current position (the line ops to the end
//   point); line, circle and setPixel leave it where it is. drawText moves it by the text's width
//   only for horizontal text that is left-justified; otherwise it stays.
// - Lines include both end points. A line style is a 16-bit pattern, bit 15 for the first
//   pixel of each line, one bit per step along the longer axis, restarting at every line:
//   Solid is FFFF, Dotted is CCCC (two pixels on, two off). Circles are always solid.
// - circle(x, y, r) has aspect 1: the points at distance r (rounded) from the centre.
// - Text uses the built-in 8x8 font; magnification m makes each font pixel an m x m block.
//   Horizontal text runs to the right; vertical text is turned a quarter anticlockwise and
//   reads upwards. Justification places the text's bounding box around the current position
//   along the screen axes: Left/Centre/Right for x, Top/Centre/Bottom for y (Centre puts
//   the box's first pixel at position - size/2). Defaults: Left and Top.
// - pixel(x, y) outside the canvas reads 0.
#include "platform/gfx/adapter.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zor::gfx {

enum class LineStyle : std::uint16_t { Solid = 0xFFFF, Dotted = 0xCCCC };
enum class TextDirection { Horizontal, Vertical };
enum class HorizontalJustify { Left, Centre, Right };
enum class VerticalJustify { Top, Centre, Bottom };

struct Viewport {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool clip = true;
    bool operator==(const Viewport&) const = default;
};

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

class Canvas {
  public:
    explicit Canvas(AdapterMode mode);
    Canvas(int width, int height, int maxColor);

    int width() const { return width_; }
    int height() const { return height_; }
    int maxX() const { return width_ - 1; }
    int maxY() const { return height_ - 1; }
    int maxColor() const { return maxColor_; }

    void clear();
    void setColor(int colour);
    int color() const { return colour_; }

    void setViewport(const Viewport& vp);
    const Viewport& viewport() const { return viewport_; }

    Point currentPosition() const { return cp_; }
    void moveTo(int x, int y);
    void moveBy(int dx, int dy);
    void lineTo(int x, int y);
    void lineBy(int dx, int dy);
    void line(int x1, int y1, int x2, int y2);
    void circle(int x, int y, int radius);

    void setLineStyle(LineStyle style) { lineStyle_ = style; }
    LineStyle lineStyle() const { return lineStyle_; }

    // Text is CP437 bytes; bytes the font has no glyph for show as a small box.
    void setTextLayout(TextDirection direction, int magnification);
    void setTextAlign(HorizontalJustify h, VerticalJustify v);
    void drawText(std::string_view text);
    void drawTextAt(int x, int y, std::string_view text);
    int textWidth(std::string_view text) const;
    int textHeight(std::string_view text) const;

    void setPixel(int x, int y, int colour);
    int pixel(int x, int y) const;

    // Raw access for writers and tests: absolute canvas coordinates, no viewport.
    std::uint8_t at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  private:
    void plot(int x, int y); // viewport-relative, current colour, clipped
    void drawLine(int x1, int y1, int x2, int y2);
    void drawGlyph(int left, int top, unsigned char ch);

    int width_, height_, maxColor_;
    std::vector<std::uint8_t> pixels_;
    int colour_;
    Viewport viewport_;
    Point cp_;
    LineStyle lineStyle_ = LineStyle::Solid;
    TextDirection direction_ = TextDirection::Horizontal;
    int magnification_ = 1;
    HorizontalJustify hJustify_ = HorizontalJustify::Left;
    VerticalJustify vJustify_ = VerticalJustify::Top;
};

} // namespace zor::gfx
