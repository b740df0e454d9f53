#pragma once
// A vector drawing surface in device units (pixels for PNG, points for PDF and SVG) with the
// y axis downwards. The report plot draws on it; each back end writes one file format. All
// back ends measure text with the same font (FontMetrics), so a layout is the same in each.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor::gfx {

struct Colour {
    double r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

struct PointF {
    double x = 0, y = 0;
};

struct RectF {
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    bool overlaps(const RectF& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
};

enum class Dash { Solid, Dashed, Dotted, DashDot, LongDash };

struct Stroke {
    Colour colour;
    double width = 1;
    Dash dash = Dash::Solid;
};

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Centre, Baseline, Bottom };

struct TextStyle {
    double size = 10;
    Colour colour;
    bool bold = false;
    bool vertical = false; // turned a quarter anticlockwise, reading upwards
};

// A text's extent: its advance and the font's ascent and descent at that size.
struct TextExtent {
    double width = 0, ascent = 0, descent = 0;
    double height() const { return ascent + descent; }
};

// The text font: DejaVu Sans through fontconfig, or Cairo's default sans where fontconfig has
// no such family.
class FontMetrics {
  public:
    static FontMetrics& Shared();
    TextExtent measure(std::string_view utf8, double size, bool bold = false) const;
    // The family the surfaces name (and SVG writes).
    const std::string& family() const { return family_; }
    // Whether the wanted family was missing and a default stands in for it.
    bool fellBack() const { return fellBack_; }
    // The characters of utf8 that the font has no glyph for, each once.
    std::u32string missing(std::string_view utf8) const;

    struct Face;
    const Face& face(bool bold) const;
    ~FontMetrics();

  private:
    FontMetrics();
    std::string family_;
    bool fellBack_ = false;
    std::unique_ptr<Face> regular_, bold_;
};

// The box a text takes when drawn at the point with the alignment: what surfaces draw and
// layouts test for overlaps.
RectF TextBox(PointF at, std::string_view utf8, const TextStyle& style, HAlign h, VAlign v);

// A raster surface's pixels as RGB, row-major, 3 bytes a pixel.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// A raster surface's own pixels: 4 bytes each (blue, green, red, unused), rows stride bytes
// apart; valid while the surface lives and nothing is drawn.
struct PixelView {
    int width = 0, height = 0, stride = 0;
    const std::uint8_t* data = nullptr;
};

class Surface {
  public:
    virtual ~Surface() = default;
    virtual double width() const = 0;
    virtual double height() const = 0;
    // Everything drawn from now on is cut to the rectangle; nullptr for the whole surface.
    virtual void clip(const RectF* rect) = 0;
    virtual void polyline(std::span<const PointF> points, const Stroke& stroke,
                          bool closed = false) = 0;
    // Many open polylines in one stroke (markers, a grid): the same as drawing each.
    virtual void polylines(const std::vector<std::vector<PointF>>& lines, const Stroke& stroke) {
        for (const std::vector<PointF>& l : lines)
            polyline(l, stroke);
    }
    virtual void fillRect(const RectF& rect, const Colour& colour) = 0;
    virtual void circle(PointF centre, double radius, const Stroke& stroke) = 0;
    virtual void text(PointF at, std::string_view utf8, const TextStyle& style, HAlign h,
                      VAlign v) = 0;
    // The finished file's bytes; nothing, with the reason, when the back end failed.
    virtual std::optional<std::string> finish(std::string& error) = 0;
    // A raster surface's pixels so far (nothing for vector surfaces).
    virtual std::optional<RgbImage> image() const { return std::nullopt; }
    // The same without a copy (nothing for vector surfaces and those in bands).
    virtual std::optional<PixelView> pixels() { return std::nullopt; }
    // Pixels, as opposed to a vector file that may be looked at enlarged.
    virtual bool raster() const { return false; }
};

enum class SurfaceFormat { Png, Pdf, Svg };

// Empty when surfaces and font metrics can be made (Cairo and fontconfig are loaded at the
// first use); else the reason, in English. Nothing below may be used without them.
std::string ReportBackendProblem();

// A surface of width x height units; PNG rounds them to whole pixels. A PNG surface in bands
// keeps only its drawing until finish, which then needs a fraction of the pixels' memory at a
// time, at the cost of drawing more than once: for files, not for pictures shown at once.
std::unique_ptr<Surface> MakeSurface(SurfaceFormat format, double width, double height,
                                     bool inBands = false);

// A PNG file's pixels as RGB (any PNG Cairo reads); nothing when it cannot be read.
std::optional<RgbImage> ReadRgbPng(const std::string& path);

// Our own SVG writer: text stays <text> elements with the font's family and size.
std::unique_ptr<Surface> MakeSvgSurface(double width, double height);

// The dash lengths of a style for a line of the given width (empty for solid).
std::vector<double> DashPattern(Dash dash, double width);

} // namespace zor::gfx
