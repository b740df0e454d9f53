// SVG of our own, since Cairo's SVG surface turns text into glyph outlines: labels stay
// text that a reader can search and edit.
#include "platform/gfx/surface.h"

#include <algorithm>
#include <cstdio>

namespace zor::gfx {
namespace {

// Two decimals at most, with trailing zeros and a bare point dropped: 12.50 gives 12.5. The format
// puts a point before the decimals, so trimming 100.00 stops there and leaves 100.
std::string Num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    std::string s = buffer;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A small negative such as -0.001 prints as -0.00 and is trimmed to -0.
    return s == "-0" ? "0" : s;
}

// Clamping keeps each part within two hex digits, so the text and its end mark just fill the
// buffer. A part of 0.5 becomes 128, written 80.
std::string Hex(const Colour& c) {
    auto byte = [](double v) { return unsigned(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return buffer;
}

// The cast to unsigned keeps the bytes of UTF-8 characters, which would be negative where char is
// signed. A line break is dropped.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Control characters are not allowed in XML 1.0.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

// Drawing calls append finished elements to out_, so later ones paint over earlier ones. At most
// one clip group is open at a time, and clipped_ tells whether it still needs closing.
class SvgSurface final : public Surface {
  public:
    SvgSurface(double width, double height) : width_(width), height_(height) {
        // The viewBox has the same numbers as the size in points, so coordinates go out unscaled.
        // The white rectangle comes first to lie under the drawing.
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
               Num(width) + "pt\" height=\"" + Num(height) + "pt\" viewBox=\"0 0 " + Num(width) +
               " " + Num(height) + "\">\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    }
    double width() const override { return width_; }
    double height() const override { return height_; }

    void clip(const RectF* rect) override {
        // The open group is closed first, so a new rectangle replaces the old one instead of being
        // cut by it.
        if (clipped_) out_ += "</g>\n";
        clipped_ = rect != nullptr;
        if (!rect) return;
        // A fresh number for each clip keeps the ids unique, since groups refer to them by name.
        const std::string id = "clip" + std::to_string(++clips_);
        out_ += "<clipPath id=\"" + id + "\"><rect x=\"" + Num(rect->x) + "\" y=\"" + Num(rect->y) +
                "\" width=\"" + Num(rect->w) + "\" height=\"" + Num(rect->h) +
                "\"/></clipPath>\n<g clip-path=\"url(#" + id + ")\">\n";
    }

    void polyline(std::span<const PointF> points, const Stroke& stroke, bool closed) override {
        if (points.size() < 2) return;
        out_ += closed ? "<polygon points=\"" : "<polyline points=\"";
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i) out_ += ' ';
            out_ += Num(points[i].x) + "," + Num(points[i].y);
        }
        out_ += "\" fill=\"none\"" + strokeAttributes(stroke) + "/>\n";
    }

    void polylines(const std::vector<std::vector<PointF>>& lines, const Stroke& stroke) override {
        // The lines join into one path, each starting with its own M: two lines give M0,0 L10,0
        // M0,5 L10,5. Lines under two points add nothing, and no path is written when none is
        // left.
        std::string d;
        for (const std::vector<PointF>& l : lines) {
            if (l.size() < 2) continue;
            for (std::size_t i = 0; i < l.size(); ++i)
                d += (i == 0 ? (d.empty() ? "M" : " M") : " L") + Num(l[i].x) + "," + Num(l[i].y);
        }
        if (d.empty()) return;
        out_ += "<path d=\"" + d + "\" fill=\"none\"" + strokeAttributes(stroke) + "/>\n";
    }

    void fillRect(const RectF& r, const Colour& c) override {
        out_ += "<rect x=\"" + Num(r.x) + "\" y=\"" + Num(r.y) + "\" width=\"" + Num(r.w) +
                "\" height=\"" + Num(r.h) + "\" fill=\"" + Hex(c) + "\"/>\n";
    }

    void circle(PointF c, double radius, const Stroke& stroke) override {
        out_ += "<circle cx=\"" + Num(c.x) + "\" cy=\"" + Num(c.y) + "\" r=\"" + Num(radius) +
                "\" fill=\"none\"" + strokeAttributes(stroke) + "/>\n";
    }

    void text(PointF at, std::string_view utf8, const TextStyle& style, HAlign h,
              VAlign v) override {
        const TextExtent e = FontMetrics::Shared().measure(utf8, style.size, style.bold);
        // The distance from the given point down to the baseline. With ascent 9 and descent 3 it
        // is 9 for Top, 3 for Centre, 0 for Baseline and -3 for Bottom.
        const double baseline = v == VAlign::Top        ? e.ascent
                                : v == VAlign::Centre   ? e.ascent - e.height() / 2
                                : v == VAlign::Baseline ? 0
                                                        : -e.descent;
        const char* anchor = h == HAlign::Left ? "start" : h == HAlign::Centre ? "middle" : "end";
        out_ += "<text";
        // Moving the origin to the point before turning makes it the pivot. The baseline offset
        // then acts across the turned text, a positive one to the right on the page.
        if (style.vertical) {
            out_ += " transform=\"translate(" + Num(at.x) + "," + Num(at.y) +
                    ") rotate(-90)\" x=\"0\" y=\"" + Num(baseline) + "\"";
        } else {
            out_ += " x=\"" + Num(at.x) + "\" y=\"" + Num(at.y + baseline) + "\"";
        }
        out_ += " font-family=\"" + FontMetrics::Shared().family() + "\" font-size=\"" +
                Num(style.size) + "\"";
        if (style.bold) out_ += " font-weight=\"bold\"";
        out_ += " text-anchor=\"" + std::string(anchor) + "\" fill=\"" + Hex(style.colour) + "\">" +
                Escaped(utf8) + "</text>\n";
    }

    // Closes a clip group still open before the root element. The buffer is moved out, so this
    // must be the last call on the surface.
    std::optional<std::string> finish(std::string&) override {
        if (clipped_) out_ += "</g>\n";
        clipped_ = false;
        out_ += "</svg>\n";
        return std::move(out_);
    }

  private:
    static std::string strokeAttributes(const Stroke& s) {
        std::string a = " stroke=\"" + Hex(s.colour) + "\" stroke-width=\"" + Num(s.width) +
                        "\" stroke-linejoin=\"round\"";
        const std::vector<double> dashes = DashPattern(s.dash, s.width);
        if (!dashes.empty()) {
            a += " stroke-dasharray=\"";
            for (std::size_t i = 0; i < dashes.size(); ++i)
                a += (i ? " " : "") + Num(dashes[i]);
            a += "\"";
        }
        return a;
    }

    double width_, height_;
    std::string out_;
    bool clipped_ = false;
    int clips_ = 0;
};

} // namespace

std::unique_ptr<Surface> MakeSvgSurface(double width, double height) {
    return std::make_unique<SvgSurface>(width, height);
}

} // namespace zor::gfx
