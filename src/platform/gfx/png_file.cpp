#include "platform/gfx/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace zor::gfx {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// libpng reports errors by longjmp; its messages are kept for the caller.
void OnPngError(png_structp png, png_const_charp msg) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = msg;
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// The sixteen colours of the colour adapter, darker ones first.
constexpr Rgb kSixteen[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// Rows written by the caller's callback; keeps libpng's longjmp away from C++ objects.
bool WriteImage(const std::string& path, int width, int height, int colourType, int bitDepth,
                const std::vector<png_color>& palette, const std::vector<png_bytep>& rows,
                std::string* error) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        SetError(error, "cannot open " + path + " for writing");
        return false;
    }
    std::string pngError;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngError, OnPngError, OnPngWarning);
    if (!png) {
        SetError(error, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        SetError(error, "PNG error: " + pngError);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        SetError(error, "write error on " + path);
        return false;
    }
    // Some file systems report a lost write only when the file is closed.
    if (std::fclose(file.release()) != 0) {
        SetError(error, "write error on " + path);
        return false;
    }
    return true;
}

} // namespace

Rgb PaletteColour(int colour, int maxColor) {
    if (maxColor == 15 && colour >= 0 && colour < 16) return kSixteen[colour];
    return colour == 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

bool WritePng(const Canvas& canvas, const std::string& path, std::string* error) {
    std::vector<png_color> palette;
    for (int c = 0; c <= canvas.maxColor(); ++c) {
        const Rgb rgb = PaletteColour(c, canvas.maxColor());
        palette.push_back({rgb.r, rgb.g, rgb.b});
    }
    std::vector<png_bytep> rows(std::size_t(canvas.height()));
    auto& pixels = const_cast<std::vector<std::uint8_t>&>(canvas.pixels());
    for (int y = 0; y < canvas.height(); ++y)
        rows[std::size_t(y)] = pixels.data() + std::size_t(y) * canvas.width();
    return WriteImage(path, canvas.width(), canvas.height(), PNG_COLOR_TYPE_PALETTE, 8, palette,
                      rows, error);
}

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<Rgb>& pixels,
                 std::string* error) {
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * height) {
        SetError(error, "bad image size");
        return false;
    }
    static_assert(sizeof(Rgb) == 3);
    std::vector<Rgb> copy = pixels;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = reinterpret_cast<png_bytep>(copy.data() + std::size_t(y) * width);
    return WriteImage(path, width, height, PNG_COLOR_TYPE_RGB, 8, {}, rows, error);
}

std::optional<IndexedImage> ReadPng(const std::string& path, std::string* error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        SetError(error, "cannot open " + path);
        return std::nullopt;
    }
    std::string pngError;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, OnPngError, OnPngWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    // Everything that libpng may jump over lives outside this frame or is trivially destroyed.
    auto image = std::make_unique<IndexedImage>();
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        SetError(error, "PNG error: " + pngError);
        return std::nullopt;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        SetError(error, path + " is not an indexed-colour PNG");
        return std::nullopt;
    }
    png_set_packing(png);
    png_read_update_info(png, info);
    image->width = int(png_get_image_width(png, info));
    image->height = int(png_get_image_height(png, info));
    png_colorp plte = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &plte, &count);
    for (int i = 0; i < count; ++i)
        image->palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    image->pixels.assign(std::size_t(image->width) * image->height, 0);
    rows.resize(std::size_t(image->height));
    for (int y = 0; y < image->height; ++y)
        rows[std::size_t(y)] = image->pixels.data() + std::size_t(y) * image->width;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return std::move(*image);
}

} // namespace zor::gfx
