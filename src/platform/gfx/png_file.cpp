/*
 * Encodes canvases, bitmaps and raw pixels as PNG, in memory or to a file, and decodes PNGs into
 * palette images, all through a libpng loaded at run time. The encoders meet in EncodeImage, which
 * takes a table of row pointers or fetches the rows in bands; those that write a file reach it
 * through WriteImage. ReadPng collects a file's bytes and hands them to DecodePng. LoadedLibrary
 * has to succeed before Lib() is used, and an error inside libpng comes back as a longjmp to the
 * setjmp in EncodeImage or DecodePng.
 */
#include "platform/gfx/png_file.h"

#include "platform/os/atomic_file.h"

#include <dlfcn.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <memory>
#include <type_traits>

namespace zor::gfx {
namespace {

// libpng is loaded where a picture is first encoded or read, not at every start of the
// programs: most runs draw none, and loading it and zlib was a good part of a short run.
struct PngLibrary {
    // decltype takes the types from png.h without calling the functions, so the pointers match the
    // prototypes and need no libpng at link time. A function added here also needs its Load line
    // in LoadedLibrary, or the pointer stays null.
    decltype(&::png_create_info_struct) create_info_struct;
    decltype(&::png_create_read_struct) create_read_struct;
    decltype(&::png_create_write_struct) create_write_struct;
    decltype(&::png_destroy_read_struct) destroy_read_struct;
    decltype(&::png_destroy_write_struct) destroy_write_struct;
    decltype(&::png_error) error;
    decltype(&::png_get_color_type) get_color_type;
    decltype(&::png_get_error_ptr) get_error_ptr;
    decltype(&::png_get_image_height) get_image_height;
    decltype(&::png_get_image_width) get_image_width;
    decltype(&::png_get_io_ptr) get_io_ptr;
    decltype(&::png_get_PLTE) get_PLTE;
    decltype(&::png_longjmp) longjmp;
    decltype(&::png_read_end) read_end;
    decltype(&::png_read_image) read_image;
    decltype(&::png_read_info) read_info;
    decltype(&::png_read_update_info) read_update_info;
    decltype(&::png_set_compression_level) set_compression_level;
    decltype(&::png_set_expand) set_expand;
    decltype(&::png_set_filter) set_filter;
    decltype(&::png_set_gray_to_rgb) set_gray_to_rgb;
    decltype(&::png_set_IHDR) set_IHDR;
    decltype(&::png_set_longjmp_fn) set_longjmp_fn;
    decltype(&::png_set_packing) set_packing;
    decltype(&::png_set_bgr) set_bgr;
    decltype(&::png_set_filler) set_filler;
    decltype(&::png_set_PLTE) set_PLTE;
    decltype(&::png_set_read_fn) set_read_fn;
    decltype(&::png_set_strip_16) set_strip_16;
    decltype(&::png_set_strip_alpha) set_strip_alpha;
    decltype(&::png_set_write_fn) set_write_fn;
    decltype(&::png_write_end) write_end;
    decltype(&::png_write_image) write_image;
    decltype(&::png_write_info) write_info;
    decltype(&::png_write_rows) write_rows;
};

// The static initialiser runs once, on the first call, and its outcome holds for the rest of the
// process: a failed load is not tried again, and later callers get the same message. failure is
// declared first because the initialiser writes to it.
const PngLibrary* LoadedLibrary(std::string* problem) {
    static std::string failure;
    static const PngLibrary* loaded = []() -> const PngLibrary* {
        // RTLD_NOW brings unresolved symbols to light here instead of at a later call, and
        // RTLD_LOCAL keeps libpng's names from serving other libraries. The handle is not closed
        // on success, since the pointers have to stay valid.
        void* handle = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            failure = why ? why : "libpng16.so.16 not found";
            return nullptr;
        }
        static PngLibrary l;
        bool complete = true;
        // Casts each symbol to the type of the field it fills. Loading goes on after a missing
        // name, but complete makes the message name the first one.
        const auto Load = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            if (!function && complete) {
                complete = false;
                failure = std::string("libpng16.so.16 lacks ") + name;
            }
        };
        Load(l.create_info_struct, "png_create_info_struct");
        Load(l.create_read_struct, "png_create_read_struct");
        Load(l.create_write_struct, "png_create_write_struct");
        Load(l.destroy_read_struct, "png_destroy_read_struct");
        Load(l.destroy_write_struct, "png_destroy_write_struct");
        Load(l.error, "png_error");
        Load(l.get_color_type, "png_get_color_type");
        Load(l.get_error_ptr, "png_get_error_ptr");
        Load(l.get_image_height, "png_get_image_height");
        Load(l.get_image_width, "png_get_image_width");
        Load(l.get_io_ptr, "png_get_io_ptr");
        Load(l.get_PLTE, "png_get_PLTE");
        Load(l.longjmp, "png_longjmp");
        Load(l.read_end, "png_read_end");
        Load(l.read_image, "png_read_image");
        Load(l.read_info, "png_read_info");
        Load(l.read_update_info, "png_read_update_info");
        Load(l.set_compression_level, "png_set_compression_level");
        Load(l.set_expand, "png_set_expand");
        Load(l.set_filter, "png_set_filter");
        Load(l.set_gray_to_rgb, "png_set_gray_to_rgb");
        Load(l.set_IHDR, "png_set_IHDR");
        Load(l.set_longjmp_fn, "png_set_longjmp_fn");
        Load(l.set_packing, "png_set_packing");
        Load(l.set_bgr, "png_set_bgr");
        Load(l.set_filler, "png_set_filler");
        Load(l.set_PLTE, "png_set_PLTE");
        Load(l.set_read_fn, "png_set_read_fn");
        Load(l.set_strip_16, "png_set_strip_16");
        Load(l.set_strip_alpha, "png_set_strip_alpha");
        Load(l.set_write_fn, "png_set_write_fn");
        Load(l.write_end, "png_write_end");
        Load(l.write_image, "png_write_image");
        Load(l.write_info, "png_write_info");
        Load(l.write_rows, "png_write_rows");
        return complete ? &l : nullptr;
    }();
    if (!loaded && problem) *problem = failure;
    return loaded;
}

// Only reached after LoadedLibrary succeeded.
const PngLibrary& Lib() {
    return *LoadedLibrary(nullptr);
}

// Does the work of the png_jmpbuf macro, which would call libpng by its linked name. The size lets
// libpng compare its idea of jmp_buf with the program's. setjmp itself has to be called in the
// function that is still running when the error comes.
jmp_buf& JumpBuffer(png_structp png) {
    return *Lib().set_longjmp_fn(png, longjmp, sizeof(jmp_buf));
}

// unique_ptr does not call its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// libpng reports errors by longjmp; its messages are kept for the caller.
void OnPngError(png_structp png, png_const_charp msg) {
    auto* error = static_cast<std::string*>(Lib().get_error_ptr(png));
    if (error) *error = msg;
    Lib().longjmp(png, 1);
}
// Drops warnings; without a handler of its own, libpng would print them to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// The sixteen colours of the colour adapter, darker ones first.
constexpr Rgb kSixteen[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The io pointer is the output string that EncodeImage passed to set_write_fn.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(Lib().get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}
// Needed although it does nothing: given null, libpng would use its default flush, which takes the
// io pointer for a FILE.
void NoFlush(png_structp) {}

// Appends the PNG to out; level: the zlib level, -1 the default. Rows of a palette image below
// 8 bits hold a pixel a byte, which libpng packs. Everything libpng may jump over lives in the
// caller's frame.
bool EncodeImage(std::string& out, int level, int width, int height, int colourType, int bitDepth,
                 const std::vector<png_color>& palette, const std::vector<png_bytep>& rows,
                 std::string& pngError, bool bgrx = false, const BgrxBand* band = nullptr,
                 int bandRows = 0) {
    // Comes first because the callbacks and the calls below go through Lib(). The reason for a
    // failure lands in pngError.
    if (!LoadedLibrary(&pngError)) return false;
    png_structp png =
        Lib().create_write_struct(PNG_LIBPNG_VER_STRING, &pngError, OnPngError, OnPngWarning);
    if (!png) {
        pngError = "out of memory";
        return false;
    }
    png_infop info = Lib().create_info_struct(png);
    // setjmp returns 0 when first called and 1 when OnPngError jumps back, so this branch cleans
    // up after a failure at a later step. png and info are not changed in between, which keeps
    // their values defined after the jump. out may then hold part of a picture, and the callers
    // discard it.
    if (!info || setjmp(JumpBuffer(png))) {
        Lib().destroy_write_struct(&png, &info);
        return false;
    }
    Lib().set_write_fn(png, &out, AppendToString, NoFlush);
    // A level of 0 or more also turns row filters off, which saves time on flat pictures; -1
    // leaves both settings to libpng.
    if (level >= 0) {
        Lib().set_compression_level(png, level);
        Lib().set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    Lib().set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before write_info, which writes the chunks that precede the image
    // data. The row transformations follow it.
    if (!palette.empty()) Lib().set_PLTE(png, info, palette.data(), int(palette.size()));
    Lib().write_info(png, info);
    if (bitDepth < 8) Lib().set_packing(png);
    // Turns four bytes a pixel into three on the way out: the filler setting drops the last byte
    // and bgr swaps the outer two, so 30 20 10 00 is written as 10 20 30.
    if (bgrx) {
        Lib().set_filler(png, 0, PNG_FILLER_AFTER);
        Lib().set_bgr(png);
    }
    if (band) {
        std::vector<png_bytep> bandRowPointers;
        // Asks for the rows from the top down: 100 rows in bands of 32 come as 32, 32, 32 and 4.
        // Each band is written before the next is requested, so the callback may reuse one buffer.
        // It also has to set stride, the bytes from one row to the next.
        for (int y0 = 0; y0 < height; y0 += bandRows) {
            const int n = std::min(bandRows, height - y0);
            int stride = 0;
            const std::uint8_t* data = (*band)(y0, n, stride);
            bandRowPointers.resize(std::size_t(n));
            for (int y = 0; y < n; ++y)
                bandRowPointers[std::size_t(y)] =
                    const_cast<png_bytep>(data + std::size_t(y) * std::size_t(stride));
            Lib().write_rows(png, bandRowPointers.data(), png_uint_32(n));
        }
    } else {
        Lib().write_image(png, const_cast<png_bytepp>(rows.data()));
    }
    Lib().write_end(png, info);
    Lib().destroy_write_struct(&png, &info);
    return true;
}

// Encodes in memory, then replaces the file whole (platform/os/atomic_file): a failure
// leaves an older picture as it was.
bool WriteImage(const std::string& path, int level, int width, int height, int colourType,
                int bitDepth, const std::vector<png_color>& palette,
                const std::vector<png_bytep>& rows, std::string* error) {
    std::string bytes;
    std::string pngError;
    if (!EncodeImage(bytes, level, width, height, colourType, bitDepth, palette, rows, pngError)) {
        SetError(error, "PNG error: " + pngError);
        return false;
    }
    sys::OutputFile file;
    // The steps run in this order and stop at the first failure; a short write counts as one, so
    // commit is reached only with the whole picture written.
    if (!file.open(path) || file.write(bytes) != bytes.size() || !file.commit()) {
        SetError(error, file.error().describe());
        return false;
    }
    return true;
}

// The fewest bits a pixel that hold the canvas's colours: a plot of two colours is a 1-bit
// image, an eighth of the bytes to compress of one byte a pixel.
int PaletteDepth(int maxColor) {
    return maxColor <= 1 ? 1 : maxColor <= 3 ? 2 : maxColor <= 15 ? 4 : 8;
}

// The zlib level of plot files: the fastest that keeps them within twice the size of the
// default level (measured on the plots of the tests: see bench/README.md).
constexpr int kPlotFileLevel = 1;

// Entry c is canvas colour c, so pixels can be written as indices unchanged. There are maxColor +
// 1 entries, of which a PNG allows at most 256.
std::vector<png_color> CanvasPalette(int maxColor) {
    std::vector<png_color> palette;
    for (int c = 0; c <= maxColor; ++c) {
        const Rgb rgb = PaletteColour(c, maxColor);
        palette.push_back({rgb.r, rgb.g, rgb.b});
    }
    return palette;
}

} // namespace

// The table serves just the sixteen-colour case. Otherwise 0 is black and everything else white,
// which is why the 216-colour bitmaps of QuantiseRgb come with a palette of their own.
Rgb PaletteColour(int colour, int maxColor) {
    if (maxColor == 15 && colour >= 0 && colour < 16) return kSixteen[colour];
    return colour == 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

bool WritePng(const Canvas& canvas, const std::string& path, std::string* error) {
    const std::vector<png_color> palette = CanvasPalette(canvas.maxColor());
    std::vector<png_bytep> rows(std::size_t(canvas.height()));
    // libpng's row type is not const, hence the cast; writing reads the rows without changing
    // them. The row table points straight into the canvas, so no pixels are copied.
    auto& pixels = const_cast<std::vector<std::uint8_t>&>(canvas.pixels());
    for (int y = 0; y < canvas.height(); ++y)
        rows[std::size_t(y)] = pixels.data() + std::size_t(y) * canvas.width();
    return WriteImage(path, kPlotFileLevel, canvas.width(), canvas.height(), PNG_COLOR_TYPE_PALETTE,
                      PaletteDepth(canvas.maxColor()), palette, rows, error);
}

// Gives an empty string for a bad size and for an encoding error alike, without a message. The
// size check matters because the row pointers are computed from width and height alone.
std::string EncodePng(const Bitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() != std::size_t(bitmap.width) * bitmap.height)
        return {};
    const std::vector<png_color> palette = CanvasPalette(bitmap.maxColor);
    std::vector<png_bytep> rows(std::size_t(bitmap.height));
    auto* pixels = const_cast<std::uint8_t*>(bitmap.pixels.data());
    for (int y = 0; y < bitmap.height; ++y)
        rows[std::size_t(y)] = pixels + std::size_t(y) * bitmap.width;
    std::string out;
    std::string pngError;
    // A picture shown at once: speed matters more than the last percent of size.
    if (!EncodeImage(out, 1, bitmap.width, bitmap.height, PNG_COLOR_TYPE_PALETTE,
                     PaletteDepth(bitmap.maxColor), palette, rows, pngError))
        return {};
    return out;
}

std::string EncodeRgbPng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != std::size_t(width) * std::size_t(height) * 3)
        return {};
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(rgb.data() + std::size_t(y) * width * 3);
    std::string out, pngError;
    if (!EncodeImage(out, 1, width, height, PNG_COLOR_TYPE_RGB, 8, {}, rows, pngError)) return {};
    return out;
}

// stride counts bytes and may exceed width * 4; what lies beyond the pixels of a row is skipped.
std::string EncodeBgrxPng(int width, int height, int stride, const std::uint8_t* data) {
    if (width <= 0 || height <= 0 || stride < width * 4) return {};
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(data + std::size_t(y) * std::size_t(stride));
    std::string out, pngError;
    // Mostly background: a tenth of the raw size is plenty to start with.
    out.reserve(std::size_t(width) * std::size_t(height) / 10);
    if (!EncodeImage(out, 1, width, height, PNG_COLOR_TYPE_RGB, 8, {}, rows, pngError, true))
        return {};
    return out;
}

// Like EncodeBgrxPng, but the picture need not exist in memory as a whole: band is called for one
// stretch of rows after another during this call, and no row table is passed.
std::string EncodeBgrxPngInBands(int width, int height, int bandRows, const BgrxBand& band) {
    if (width <= 0 || height <= 0 || bandRows <= 0) return {};
    std::string out, pngError;
    out.reserve(std::size_t(width) * std::size_t(height) / 10);
    if (!EncodeImage(out, 1, width, height, PNG_COLOR_TYPE_RGB, 8, {}, {}, pngError, true, &band,
                     bandRows))
        return {};
    return out;
}

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<Rgb>& pixels,
                 std::string* error) {
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * height) {
        SetError(error, "bad image size");
        return false;
    }
    // The rows are handed over as plain bytes, which works only while Rgb is three bytes with no
    // padding.
    static_assert(sizeof(Rgb) == 3);
    std::vector<Rgb> copy = pixels;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = reinterpret_cast<png_bytep>(copy.data() + std::size_t(y) * width);
    // The level of -1 keeps libpng's default compression and filters, unlike the in-memory
    // encoders, which use level 1.
    return WriteImage(path, -1, width, height, PNG_COLOR_TYPE_RGB, 8, {}, rows, error);
}

namespace {

// Borrows the bytes, which have to stay in place while libpng reads. at never passes bytes.size(),
// so the remaining length cannot wrap below zero.
struct ReadSource {
    std::string_view bytes;
    std::size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<ReadSource*>(Lib().get_io_ptr(png));
    // libpng asks for an exact number of bytes and has no notion of a short read. The error call
    // jumps to DecodePng and does not return, so the copy below runs only with enough data left.
    if (source->bytes.size() - source->at < length) Lib().error(png, "unexpected end of data");
    std::copy_n(source->bytes.data() + source->at, length, reinterpret_cast<char*>(data));
    source->at += length;
}

// RGB triples in place of the pixels become indices into a palette of the colours used.
bool IndexColours(IndexedImage& image) {
    // Works in place: pixel i is read from 3 * i and its index stored at i, so a write never
    // reaches a triple still to be read. Colours are numbered as they first appear: red, blue, red
    // become 0, 1, 0. The palette has to be empty at the start.
    std::map<std::uint32_t, std::uint8_t> index;
    const std::size_t n = std::size_t(image.width) * image.height;
    for (std::size_t i = 0; i < n; ++i) {
        const Rgb rgb{image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
        const std::uint32_t key = std::uint32_t(rgb.r) << 16 | std::uint32_t(rgb.g) << 8 | rgb.b;
        auto found = index.find(key);
        if (found == index.end()) {
            // An index is one byte, so a 257th colour ends the attempt. The pixels are then part
            // triples, part indices, and DecodePng gives the image up.
            if (image.palette.size() == 256) return false;
            found = index.emplace(key, std::uint8_t(image.palette.size())).first;
            image.palette.push_back(rgb);
        }
        image.pixels[i] = found->second;
    }
    image.pixels.resize(n);
    return true;
}

} // namespace

std::optional<IndexedImage> DecodePng(std::string_view bytes, std::string* error) {
    if (std::string problem; !LoadedLibrary(&problem)) {
        SetError(error, "PNG error: " + problem);
        return std::nullopt;
    }
    ReadSource source{bytes};
    std::string pngError;
    png_structp png =
        Lib().create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, OnPngError, OnPngWarning);
    if (!png) return std::nullopt;
    png_infop info = Lib().create_info_struct(png);
    // Everything that libpng may jump over lives outside this frame or is trivially destroyed.
    auto image = std::make_unique<IndexedImage>();
    std::vector<png_bytep> rows;
    // Errors from the calls below land here, with the message already in pngError. info may be
    // null if creating it failed, which the destroy call accepts.
    if (!info || setjmp(JumpBuffer(png))) {
        Lib().destroy_read_struct(&png, &info, nullptr);
        SetError(error, "PNG error: " + pngError);
        return std::nullopt;
    }
    Lib().set_read_fn(png, &source, ReadFromMemory);
    Lib().read_info(png, info);
    // Asked before any transformation is set, as it decides which ones apply.
    const bool indexed = Lib().get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (indexed) {
        // Spreads pixels of 1, 2 or 4 bits to a byte each without scaling them, so they remain
        // palette indices.
        Lib().set_packing(png);
    } else {
        // Any other kind as 8-bit RGB, indexed by the colours it uses.
        Lib().set_expand(png);
        // After expansion the samples have 8 or 16 bits and transparency is an alpha channel.
        // Cutting 16 bits to 8, dropping alpha and tripling grey then leave three bytes a pixel,
        // the layout the buffer below and IndexColours count on.
        Lib().set_strip_16(png);
        Lib().set_strip_alpha(png);
        Lib().set_gray_to_rgb(png);
    }
    // Has to follow the transformations and precede the rows, since it works out the row layout
    // they produce.
    Lib().read_update_info(png, info);
    image->width = int(Lib().get_image_width(png, info));
    image->height = int(Lib().get_image_height(png, info));
    const std::size_t channels = indexed ? 1 : 3;
    // The entries are copied because plte points into memory that destroy_read_struct frees.
    if (indexed) {
        png_colorp plte = nullptr;
        int count = 0;
        Lib().get_PLTE(png, info, &plte, &count);
        for (int i = 0; i < count; ++i)
            image->palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    }
    image->pixels.assign(std::size_t(image->width) * image->height * channels, 0);
    rows.resize(std::size_t(image->height));
    for (int y = 0; y < image->height; ++y)
        rows[std::size_t(y)] = image->pixels.data() + std::size_t(y) * image->width * channels;
    Lib().read_image(png, rows.data());
    // Reads on to the closing chunk, so a file cut off after its pixels is also reported as an
    // error.
    Lib().read_end(png, nullptr);
    Lib().destroy_read_struct(&png, &info, nullptr);
    // Runs after libpng is done, so no jump can cross the map it uses. Palette images skip it and
    // keep their own palette, unused entries included.
    if (!indexed && !IndexColours(*image)) {
        SetError(error, "more than 256 colours");
        return std::nullopt;
    }
    // image is a pointer, so the move is spelled out; returning *image would copy the pixels.
    return std::move(*image);
}

std::optional<IndexedImage> ReadPng(const std::string& path, std::string* error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        SetError(error, "cannot open " + path);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        bytes.append(buffer, n);
    // fread gives 0 both at the end of the file and on a read error, and ferror tells them apart.
    if (std::ferror(file.get())) {
        SetError(error, "cannot read " + path);
        return std::nullopt;
    }
    // Collected separately so that the path can be put in front of the decoder's message.
    std::string problem;
    auto image = DecodePng(bytes, &problem);
    if (!image) SetError(error, path + ": " + problem);
    return image;
}

} // namespace zor::gfx
