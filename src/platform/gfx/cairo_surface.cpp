/*
 * Draws pictures as PNG or PDF through Cairo and measures text with the same font faces, so that a
 * layout computed beforehand fits what is drawn. MakeSurface chooses the backend: SVG goes to a
 * surface of its own, everything else to CairoSurface. A PNG is drawn into an image at once or, in
 * bands, recorded and replayed while it is encoded; a PDF streams its bytes into a string. Drawing
 * calls come first and finish() last, since it gives the bytes away. Measuring, text boxes and
 * drawn text share the faces held by FontMetrics::Shared().
 */
#include "platform/gfx/surface.h"

#include "common/cp437.h"
#include "platform/gfx/png_file.h"

#include "platform/gfx/cairo_library.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zor::gfx {

// Owns both handles and releases them once, so it is passed around in a unique_ptr: a copy would
// release them a second time. A face made from a generic family name has no pattern.
struct FontMetrics::Face {
    cairo_font_face_t* face = nullptr;
    FcPattern* pattern = nullptr; // kept alive for the face
    ~Face() {
        if (face) cairo_font_face_destroy(face);
        if (pattern) FcPatternDestroy(pattern);
    }
};

namespace {

// Both the name asked for and the name a match must carry; fellBack_ is the result of comparing
// with it.
constexpr const char* kFamily = "DejaVu Sans";

// Metrics without hinting: text has the same extent at every size and in every format.
cairo_font_options_t* UnhintedOptions() {
    // Made at the first call and shared by the measuring fonts and the drawing contexts, so both
    // work with the same metrics. Callers must neither change nor destroy it.
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        return o;
    }();
    return options;
}

// Where distributions put DejaVu Sans.
constexpr const char* kFontDirs[] = {
    "/usr/share/fonts/truetype/dejavu/",
    "/usr/share/fonts/dejavu-sans-fonts/",
    "/usr/share/fonts/dejavu/",
    "/usr/share/fonts/TTF/",
};

// fontconfig reads the system's whole configuration and font list before its first match: a
// good part of a short zorfit run and a few hundred kilobytes. A font file found where it is
// usually installed is named to Cairo directly; fontconfig's match is the way where it is not,
// and where the user chose a configuration of their own.
std::unique_ptr<FontMetrics::Face> KnownFace(bool bold) {
    // A variable that is set but empty counts too, since getenv returns null only for one that is
    // not set.
    if (std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH")) return nullptr;
    for (const char* dir : kFontDirs) {
        const std::string file =
            std::string(dir) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
        if (::access(file.c_str(), R_OK) != 0) continue;
        auto face = std::make_unique<FontMetrics::Face>();
        face->pattern = FcPatternCreate();
        // The pattern keeps its own copy of the string, so file may go out of scope while the face
        // lives on. Index 0 is the first face in the file.
        FcPatternAddString(face->pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
        FcPatternAddInteger(face->pattern, FC_INDEX, 0);
        FcPatternAddString(face->pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
        FcPatternAddInteger(face->pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        face->face = cairo_ft_font_face_create_for_pattern(face->pattern);
        // On failure the unique_ptr releases the face and its pattern at the end of the pass, and
        // the next directory is tried.
        if (cairo_font_face_status(face->face) == CAIRO_STATUS_SUCCESS) return face;
    }
    return nullptr;
}

// Tries a font file in a known place, then fontconfig's match, then Cairo's generic sans-serif,
// and so returns a Face in every case. The family is set to what was really obtained, which is how
// the constructor learns of a fallback.
std::unique_ptr<FontMetrics::Face> MatchFace(bool bold, std::string& family) {
    if (auto known = KnownFace(bold)) {
        family = kFamily;
        return known;
    }
    auto face = std::make_unique<FontMetrics::Face>();
    FcPattern* wanted = FcPatternCreate();
    FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
    FcPatternAddInteger(wanted, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // FcFontMatch expects a pattern that has been through both substitutions: the first applies
    // the configuration's rules, the second fills in what is still unset.
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, wanted, &result);
    FcPatternDestroy(wanted);
    FcChar8* found = nullptr;
    // fontconfig answers with the closest font it has, which may be of another family, so the name
    // is checked. The string found belongs to match and must be compared before match is
    // destroyed.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
        std::string_view(reinterpret_cast<const char*>(found)) == kFamily) {
        // From here the Face owns match; on the way past this block it is destroyed instead.
        face->pattern = match;
        face->face = cairo_ft_font_face_create_for_pattern(match);
        family = kFamily;
        return face;
    }
    if (match) FcPatternDestroy(match);
    family = "sans-serif";
    face->face =
        cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                   bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    return face;
}

// The size goes into the font matrix and the other matrix stays the identity, so extents come out
// in the units of the size itself. The caller destroys the font.
cairo_scaled_font_t* ScaledFont(const FontMetrics::Face& face, double size) {
    cairo_matrix_t matrix, identity;
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_matrix_init_identity(&identity);
    return cairo_scaled_font_create(face.face, &matrix, &identity, UnhintedOptions());
}

} // namespace

// The bold face's family goes into a local, so family_ and fellBack_ speak of the regular face
// alone.
FontMetrics::FontMetrics() {
    std::string boldFamily;
    regular_ = MatchFace(false, family_);
    bold_ = MatchFace(true, boldFamily);
    fellBack_ = family_ != kFamily;
}

// Defaulted here, where Face is a complete type, because a unique_ptr needs that to delete it.
FontMetrics::~FontMetrics() = default;

FontMetrics& FontMetrics::Shared() {
    // The faces are found at the first call and kept until the process ends. The constructor
    // itself calls through Cairo(), so the function table is complete before this object is and is
    // destroyed after it; the faces can still be released through it.
    static FontMetrics metrics;
    return metrics;
}

const FontMetrics::Face& FontMetrics::face(bool bold) const {
    return bold ? *bold_ : *regular_;
}

// The width is the advance, not the inked part, so trailing blanks count. Ascent and descent
// belong to the font, which gives all strings of one size and weight the same height.
TextExtent FontMetrics::measure(std::string_view utf8, double size, bool bold) const {
    cairo_scaled_font_t* font = ScaledFont(face(bold), size);
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(font, &fe);
    cairo_text_extents_t te;
    // Cairo wants a zero-terminated string, which a string_view need not be.
    const std::string text(utf8);
    cairo_scaled_font_text_extents(font, text.c_str(), &te);
    cairo_scaled_font_destroy(font);
    return {te.x_advance, fe.ascent, fe.descent};
}

// Returns the characters the regular face has no glyph for, each once and in order of first
// appearance; control characters below 0x20 are passed over. The size of 10 has no bearing on the
// result, as only glyph numbers are looked at.
std::u32string FontMetrics::missing(std::string_view utf8) const {
    std::u32string out;
    cairo_scaled_font_t* font = ScaledFont(face(false), 10);
    for (char32_t cp : Utf8CodePoints(utf8)) {
        if (cp < 0x20 || out.find(cp) != std::u32string::npos) continue;
        std::string one;
        AppendUtf8(one, cp);
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(font, 0, 0, one.data(), int(one.size()), &glyphs,
                                             &count, nullptr, nullptr,
                                             nullptr) != CAIRO_STATUS_SUCCESS ||
            count == 0 || glyphs[0].index == 0)
            out += cp;
        cairo_glyph_free(glyphs);
    }
    cairo_scaled_font_destroy(font);
    return out;
}

// Gives the box that text() fills for the same arguments, with y growing downwards. For a width of
// 30 and a height of 12, centred both ways on (50, 20), along is -15 and across is -6: the box is
// (35, 14, 30, 12). Vertical text swaps the sides and gives (44, 5, 12, 30), still centred on the
// same point.
RectF TextBox(PointF at, std::string_view utf8, const TextStyle& style, HAlign h, VAlign v) {
    const TextExtent e = FontMetrics::Shared().measure(utf8, style.size, style.bold);
    // Along the text and across it, before it is turned.
    double along = h == HAlign::Left ? 0 : h == HAlign::Centre ? -e.width / 2 : -e.width;
    double across = v == VAlign::Top        ? 0
                    : v == VAlign::Centre   ? -e.height() / 2
                    : v == VAlign::Baseline ? -e.ascent
                                            : -e.height();
    if (!style.vertical) return {at.x + along, at.y + across, e.width, e.height()};
    // Reading upwards: the text runs from at.y up; its top side faces left.
    return {at.x + across, at.y - along - e.width, e.height(), e.width};
}

std::vector<double> DashPattern(Dash dash, double width) {
    const double w = std::max(width, 0.5);
    switch (dash) {
    case Dash::Solid:
        return {};
    case Dash::Dashed:
        return {6 * w, 4 * w};
    case Dash::Dotted:
        return {1.2 * w, 2.8 * w};
    case Dash::DashDot:
        return {7 * w, 3 * w, 1.2 * w, 3 * w};
    case Dash::LongDash:
        return {12 * w, 5 * w};
    }
    return {};
}

namespace {

// Cairo calls this whenever it has PDF bytes to write, the last of them during
// cairo_surface_finish. The closure is the surface's bytes_.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

RgbImage ImageOf(cairo_surface_t* surface);

// Drawing goes through cr_ in the same way whatever lies behind it: an image, a recording or a PDF
// stream. Only an image has pixels to read, so finish(), pixels() and image() have to tell the
// three apart by format_ and inBands_.
class CairoSurface final : public Surface {
  public:
    // inBands has an effect for PNG only. A PNG's size is rounded to whole pixels, 639.6 becoming
    // 640, while a PDF keeps its fractions.
    CairoSurface(SurfaceFormat format, double width, double height, bool inBands)
        : format_(format), width_(width), height_(height), inBands_(inBands) {
        if (format == SurfaceFormat::Png && inBands) {
            const cairo_rectangle_t extent{0, 0, double(pixelWidth()), double(pixelHeight())};
            surface_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extent);
        } else if (format == SurfaceFormat::Png) {
            surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth(), pixelHeight());
        } else {
            // Cairo keeps the address of bytes_ for as long as the surface lives, one more reason
            // why this object cannot be copied.
            surface_ = cairo_pdf_surface_create_for_stream(AppendBytes, &bytes_, width, height);
            cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR,
                                           "ZOR " ZOR_VERSION);
        }
        cr_ = cairo_create(surface_);
        cairo_set_font_options(cr_, UnhintedOptions());
        // A new RGB24 image is black, so the white ground has to be painted before anything else.
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        // Still smoothed, with fewer samples a pixel: a third less time, no visible change.
        if (format == SurfaceFormat::Png) cairo_set_antialias(cr_, CAIRO_ANTIALIAS_FAST);
    }
    ~CairoSurface() override {
        // A PDF that was never finished writes its remaining bytes now, through AppendBytes. That
        // works because members are destroyed only after this body has run.
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    CairoSurface(const CairoSurface&) = delete;
    CairoSurface& operator=(const CairoSurface&) = delete;

    double width() const override { return width_; }
    double height() const override { return height_; }

    void clip(const RectF* rect) override {
        // cairo_clip can only narrow the clip in force, so the old one is dropped first. A null
        // rect leaves the whole picture open.
        cairo_reset_clip(cr_);
        if (!rect) return;
        cairo_rectangle(cr_, rect->x, rect->y, rect->w, rect->h);
        cairo_clip(cr_);
    }

    void polyline(std::span<const PointF> points, const Stroke& stroke, bool closed) override {
        if (points.size() < 2) return;
        // Text leaves a current point behind, and cairo_restore does not bring back the earlier
        // path, so each shape begins with an empty one.
        cairo_new_path(cr_);
        cairo_move_to(cr_, points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i)
            cairo_line_to(cr_, points[i].x, points[i].y);
        if (closed) cairo_close_path(cr_);
        // The parameter hides the method of the same name, hence this->.
        this->stroke(stroke);
    }

    // Collects all lines in one path and strokes it once. Each move_to starts a separate piece, so
    // the end of one line is not joined to the start of the next; lines of fewer than two points
    // are left out.
    void polylines(const std::vector<std::vector<PointF>>& lines, const Stroke& s) override {
        cairo_new_path(cr_);
        bool any = false;
        for (const std::vector<PointF>& l : lines) {
            if (l.size() < 2) continue;
            cairo_move_to(cr_, l[0].x, l[0].y);
            for (std::size_t i = 1; i < l.size(); ++i)
                cairo_line_to(cr_, l[i].x, l[i].y);
            any = true;
        }
        if (any) stroke(s);
    }

    void fillRect(const RectF& r, const Colour& c) override {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_fill(cr_);
    }

    void circle(PointF centre, double radius, const Stroke& s) override {
        // Without this, cairo_arc would draw a line from the current point to the start of the
        // circle.
        cairo_new_path(cr_);
        cairo_arc(cr_, centre.x, centre.y, radius, 0, 2 * M_PI);
        cairo_close_path(cr_);
        stroke(s);
    }

    void text(PointF at, std::string_view utf8, const TextStyle& style, HAlign h,
              VAlign v) override {
        const FontMetrics& metrics = FontMetrics::Shared();
        const TextExtent e = metrics.measure(utf8, style.size, style.bold);
        const double along = h == HAlign::Left ? 0 : h == HAlign::Centre ? -e.width / 2 : -e.width;
        // How far the baseline lies below at.y. With an ascent of 9 and a height of 12, Centre
        // gives 9 - 6 = 3, so the text reaches from 6 above the point to 6 below it, as TextBox
        // has it.
        const double baseline = v == VAlign::Top        ? e.ascent
                                : v == VAlign::Centre   ? e.ascent - e.height() / 2
                                : v == VAlign::Baseline ? 0
                                                        : -e.descent;
        // Keeps the shift, the turn and the font settings from reaching later drawing. The shift
        // must come before the turn, so that the text turns about the point at.
        cairo_save(cr_);
        cairo_translate(cr_, at.x, at.y);
        if (style.vertical) cairo_rotate(cr_, -M_PI / 2);
        cairo_set_font_face(cr_, metrics.face(style.bold).face);
        cairo_set_font_size(cr_, style.size);
        cairo_set_source_rgb(cr_, style.colour.r, style.colour.g, style.colour.b);
        cairo_move_to(cr_, along, baseline);
        const std::string text(utf8);
        cairo_show_text(cr_, text.c_str());
        cairo_restore(cr_);
    }

    // To be called once, after all drawing: the bytes are moved out to the caller. On failure it
    // returns nullopt and error holds the reason.
    std::optional<std::string> finish(std::string& error) override {
        cairo_surface_flush(surface_);
        if (format_ == SurfaceFormat::Png && inBands_) {
            bytes_ = EncodeInBands(error);
            if (bytes_.empty()) return std::nullopt;
        } else if (format_ == SurfaceFormat::Png) {
            // Our encoder, fast rather than small: Cairo's takes several times as long.
            static_assert(std::endian::native == std::endian::little);
            // An RGB24 pixel is a 32-bit word with red in bits 16 to 23, so on a little-endian
            // machine its bytes lie in the order blue, green, red, unused.
            bytes_ = EncodeBgrxPng(
                cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_),
                cairo_image_surface_get_stride(surface_), cairo_image_surface_get_data(surface_));
        } else {
            // Writes out whatever Cairo still holds back; before this bytes_ is not a complete
            // PDF.
            cairo_surface_finish(surface_);
        }
        const cairo_status_t status = cairo_surface_status(surface_);
        if (status != CAIRO_STATUS_SUCCESS || bytes_.empty()) {
            error = status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status)
                                                   : "the picture could not be encoded";
            return std::nullopt;
        }
        return std::move(bytes_);
    }

    bool raster() const override { return format_ == SurfaceFormat::Png; }

    std::optional<PixelView> pixels() override {
        // A PDF or a recording has no pixel memory to show.
        if (format_ != SurfaceFormat::Png || inBands_) return std::nullopt;
        cairo_surface_flush(surface_);
        static_assert(std::endian::native == std::endian::little);
        return PixelView{
            cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_),
            cairo_image_surface_get_stride(surface_), cairo_image_surface_get_data(surface_)};
    }

    std::optional<RgbImage> image() const override {
        if (format_ != SurfaceFormat::Png) return std::nullopt;
        if (!inBands_) return ImageOf(surface_);
        // The recording is played into an image of full height, so this call needs the memory that
        // encoding in bands saves.
        cairo_surface_t* whole = Rasterise(pixelHeight());
        if (!whole) return std::nullopt;
        Replay(surface_, whole, 0);
        RgbImage out = ImageOf(whole);
        cairo_surface_destroy(whole);
        return out;
    }

  private:
    int pixelWidth() const { return int(std::lround(width_)); }
    int pixelHeight() const { return int(std::lround(height_)); }

    // An image as wide as the picture; nullptr where its memory is not there.
    cairo_surface_t* Rasterise(int rows) const {
        // Cairo reports failure through the status of the surface it returns, not by a null
        // pointer, and that surface has to be destroyed as well.
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth(), rows);
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) return image;
        cairo_surface_destroy(image);
        return nullptr;
    }

    // The recorded drawing from row first on into the image.
    static void Replay(cairo_surface_t* recording, cairo_surface_t* image, int first) {
        cairo_t* cr = cairo_create(image);
        // The image may still hold the previous band, so it is wiped first.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // The negative offset lifts the drawing: with first at 375, its row 375 lands on row 0 of
        // the image.
        cairo_set_source_surface(cr, recording, 0, -first);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
    }

    // The drawing is recorded and played into one band of rows after the other: a large file
    // needs the memory of a band instead of all its pixels. Each band replays the whole
    // drawing (Cairo skips what lies outside), so there are few of them.
    std::string EncodeInBands(std::string& error) const {
        constexpr int kBandBytes = 2 << 20, kMostBands = 8;
        const int h = pixelHeight();
        // A band takes about 2 MiB, but at least 16 rows and at least an eighth of the height, and
        // no more than the picture. At 4000 by 3000 pixels, 2 MiB hold 131 rows and an eighth is
        // 375, so there are 8 bands of 375 rows, 6 MB each instead of 48 MB in all. At 640 by 480
        // one band holds everything. The inner max avoids a division by zero for a width of 0.
        const int rows = std::min(h, std::max({16, kBandBytes / std::max(1, 4 * pixelWidth()),
                                               (h + kMostBands - 1) / kMostBands}));
        cairo_surface_t* band = Rasterise(rows);
        if (!band) {
            error = "out of memory";
            return {};
        }
        static_assert(std::endian::native == std::endian::little);
        std::string bytes =
            EncodeBgrxPngInBands(pixelWidth(), h, rows, [&](int first, int, int& stride) {
                // Every band is drawn into the same image, so the pointer returned for one is
                // valid only until the next is asked for.
                Replay(surface_, band, first);
                stride = cairo_image_surface_get_stride(band);
                return static_cast<const std::uint8_t*>(cairo_image_surface_get_data(band));
            });
        // If Cairo failed on the band, what was encoded from it is dropped. The status has to be
        // read before the band is destroyed.
        if (cairo_surface_status(band) != CAIRO_STATUS_SUCCESS) bytes.clear();
        cairo_surface_destroy(band);
        if (bytes.empty()) error = "the picture could not be encoded";
        return bytes;
    }

    // Sets colour, width and dashes afresh each time, so nothing carries over from the line
    // before; a dash count of 0 switches back to solid. cairo_stroke also clears the path.
    void stroke(const Stroke& s) {
        cairo_set_source_rgb(cr_, s.colour.r, s.colour.g, s.colour.b);
        cairo_set_line_width(cr_, s.width);
        const std::vector<double> dashes = DashPattern(s.dash, s.width);
        cairo_set_dash(cr_, dashes.data(), int(dashes.size()), 0);
        cairo_stroke(cr_);
    }

    SurfaceFormat format_;
    double width_, height_;
    bool inBands_;
    // Filled by AppendBytes for a PDF, and by finish() for a PNG.
    std::string bytes_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Copies an RGB24 image into tightly packed red, green, blue bytes, so the result does not depend
// on the surface afterwards.
RgbImage ImageOf(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    RgbImage out;
    out.width = cairo_image_surface_get_width(surface);
    out.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
    std::uint8_t* o = out.rgb.data();
    for (int y = 0; y < out.height; ++y) {
        // Rows lie stride bytes apart, which may be more than 4 times the width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < out.width; ++x) {
            // Read as a whole word, 0x00112233 gives the bytes 11, 22, 33 in hex, whatever the
            // machine's byte order.
            const std::uint32_t p = row[x];
            *o++ = std::uint8_t(p >> 16);
            *o++ = std::uint8_t(p >> 8);
            *o++ = std::uint8_t(p);
        }
    }
    return out;
}

} // namespace

// Returns nullopt where the file is missing or is not a readable PNG. Half-transparent black comes
// out as a middle grey, because it is blended with the white ground.
std::optional<RgbImage> ReadRgbPng(const std::string& path) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return std::nullopt;
    }
    // Painted onto white, so that any kind of PNG gives plain RGB pixels.
    cairo_surface_t* rgb =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(png),
                                   cairo_image_surface_get_height(png));
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    RgbImage out = ImageOf(rgb);
    cairo_surface_destroy(rgb);
    cairo_surface_destroy(png);
    return out;
}

// inBands is not passed on for SVG.
std::unique_ptr<Surface> MakeSurface(SurfaceFormat format, double width, double height,
                                     bool inBands) {
    if (format == SurfaceFormat::Svg) return MakeSvgSurface(width, height);
    return std::make_unique<CairoSurface>(format, width, height, inBands);
}

} // namespace zor::gfx
