/*
 * Names each library function once in two lists, from which the struct below declares its pointers
 * and the loader in cairo_library.cpp looks up its symbols. Cairo() hands out the one table, and
 * the macros at the end turn a plain call such as cairo_fill(cr) into a call through it. A new
 * function needs both a list entry and a macro: with the macro alone the struct has no such
 * member, and with the entry alone the call stays a direct reference to the library. The library
 * headers come first, because the macros would rewrite their declarations.
 */
#pragma once
// Cairo and fontconfig, loaded when a report plot first needs them: linked in, their
// libraries (and those they pull in) would double the start-up of every zor and zorfit run,
// most of which draw no report. The function names below stand for the loaded entry points.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <string>

namespace zor::gfx {

// clang-format off
#define ZOR_CAIRO_FUNCTIONS(X) \
    X(cairo_arc) \
    X(cairo_set_antialias) \
    X(cairo_clip) \
    X(cairo_close_path) \
    X(cairo_create) \
    X(cairo_destroy) \
    X(cairo_fill) \
    X(cairo_font_face_destroy) \
    X(cairo_font_face_status) \
    X(cairo_font_options_create) \
    X(cairo_font_options_set_hint_metrics) \
    X(cairo_font_options_set_hint_style) \
    X(cairo_ft_font_face_create_for_pattern) \
    X(cairo_glyph_free) \
    X(cairo_image_surface_create) \
    X(cairo_image_surface_create_from_png) \
    X(cairo_image_surface_get_data) \
    X(cairo_image_surface_get_height) \
    X(cairo_image_surface_get_stride) \
    X(cairo_image_surface_get_width) \
    X(cairo_line_to) \
    X(cairo_matrix_init_identity) \
    X(cairo_matrix_init_scale) \
    X(cairo_move_to) \
    X(cairo_new_path) \
    X(cairo_paint) \
    X(cairo_pdf_surface_create_for_stream) \
    X(cairo_pdf_surface_set_metadata) \
    X(cairo_rectangle) \
    X(cairo_recording_surface_create) \
    X(cairo_reset_clip) \
    X(cairo_restore) \
    X(cairo_rotate) \
    X(cairo_save) \
    X(cairo_scaled_font_create) \
    X(cairo_scaled_font_destroy) \
    X(cairo_scaled_font_extents) \
    X(cairo_scaled_font_text_extents) \
    X(cairo_scaled_font_text_to_glyphs) \
    X(cairo_set_dash) \
    X(cairo_set_font_face) \
    X(cairo_set_font_options) \
    X(cairo_set_font_size) \
    X(cairo_set_line_cap) \
    X(cairo_set_line_join) \
    X(cairo_set_line_width) \
    X(cairo_set_source_rgb) \
    X(cairo_set_source_surface) \
    X(cairo_show_text) \
    X(cairo_status_to_string) \
    X(cairo_stroke) \
    X(cairo_surface_destroy) \
    X(cairo_surface_finish) \
    X(cairo_surface_flush) \
    X(cairo_surface_status) \
    X(cairo_toy_font_face_create) \
    X(cairo_translate)
// Kept apart from the Cairo list because the loader looks up each list through the handle of its
// own library. Both lists feed the same struct and the same problem text, so a caller has one
// place to check.
#define ZOR_FONTCONFIG_FUNCTIONS(X) \
    X(FcConfigSubstitute) \
    X(FcDefaultSubstitute) \
    X(FcFontMatch) \
    X(FcPatternAddInteger) \
    X(FcPatternAddString) \
    X(FcPatternCreate) \
    X(FcPatternDestroy) \
    X(FcPatternGetString)
// clang-format on

struct CairoLibrary {
// For cairo_fill this gives: decltype(&::cairo_fill) cairo_fill = nullptr. The type comes from the
// library's own header, so a pointer cannot differ from the declared signature, and decltype does
// not evaluate its operand, so nothing has to be linked. The leading :: picks the global function
// rather than the member of the same name.
#define ZOR_POINTER(name) decltype(&::name) name = nullptr;
    // These lists must be expanded before the renaming macros below are defined, or each name
    // would be replaced on its way through the list. Where a library cannot be opened, all
    // pointers stay null; where one symbol is missing, only that pointer does, and problem names
    // the first one missed. Calls do not test the pointer, so problem has to be empty before
    // anything is drawn.
    ZOR_CAIRO_FUNCTIONS(ZOR_POINTER)
    ZOR_FONTCONFIG_FUNCTIONS(ZOR_POINTER)
#undef ZOR_POINTER
    std::string problem; // empty when everything was found
};

// Loaded at the first call; problem tells what was missing.
const CairoLibrary& Cairo();

} // namespace zor::gfx

// From here on, in the files that include this header, a call of a Cairo or fontconfig
// function goes through the loaded pointer.
#ifndef ZOR_CAIRO_LIBRARY_NO_NAMES
// clang-format off
#define cairo_arc (::zor::gfx::Cairo().cairo_arc)
// These macros take no parameters, so the bare name is replaced as well, and the arguments of a
// call pass through untouched. The preprocessor does not expand a macro's name again inside its
// own replacement, so the last part remains the struct's member. The full ::zor::gfx:: path lets
// them work from within any namespace.
#define cairo_set_antialias (::zor::gfx::Cairo().cairo_set_antialias)
#define cairo_clip (::zor::gfx::Cairo().cairo_clip)
#define cairo_close_path (::zor::gfx::Cairo().cairo_close_path)
#define cairo_create (::zor::gfx::Cairo().cairo_create)
#define cairo_destroy (::zor::gfx::Cairo().cairo_destroy)
#define cairo_fill (::zor::gfx::Cairo().cairo_fill)
#define cairo_font_face_destroy (::zor::gfx::Cairo().cairo_font_face_destroy)
#define cairo_font_face_status (::zor::gfx::Cairo().cairo_font_face_status)
#define cairo_font_options_create (::zor::gfx::Cairo().cairo_font_options_create)
#define cairo_font_options_set_hint_metrics (::zor::gfx::Cairo().cairo_font_options_set_hint_metrics)
#define cairo_font_options_set_hint_style (::zor::gfx::Cairo().cairo_font_options_set_hint_style)
#define cairo_ft_font_face_create_for_pattern (::zor::gfx::Cairo().cairo_ft_font_face_create_for_pattern)
#define cairo_glyph_free (::zor::gfx::Cairo().cairo_glyph_free)
#define cairo_image_surface_create (::zor::gfx::Cairo().cairo_image_surface_create)
#define cairo_image_surface_create_from_png (::zor::gfx::Cairo().cairo_image_surface_create_from_png)
#define cairo_image_surface_get_data (::zor::gfx::Cairo().cairo_image_surface_get_data)
#define cairo_image_surface_get_height (::zor::gfx::Cairo().cairo_image_surface_get_height)
#define cairo_image_surface_get_stride (::zor::gfx::Cairo().cairo_image_surface_get_stride)
#define cairo_image_surface_get_width (::zor::gfx::Cairo().cairo_image_surface_get_width)
#define cairo_line_to (::zor::gfx::Cairo().cairo_line_to)
#define cairo_matrix_init_identity (::zor::gfx::Cairo().cairo_matrix_init_identity)
#define cairo_matrix_init_scale (::zor::gfx::Cairo().cairo_matrix_init_scale)
#define cairo_move_to (::zor::gfx::Cairo().cairo_move_to)
#define cairo_new_path (::zor::gfx::Cairo().cairo_new_path)
#define cairo_paint (::zor::gfx::Cairo().cairo_paint)
#define cairo_pdf_surface_create_for_stream (::zor::gfx::Cairo().cairo_pdf_surface_create_for_stream)
// Where the installed library does not export one of these functions, the table still loads and
// problem reads, for this one, "missing cairo_pdf_surface_set_metadata".
#define cairo_pdf_surface_set_metadata (::zor::gfx::Cairo().cairo_pdf_surface_set_metadata)
#define cairo_rectangle (::zor::gfx::Cairo().cairo_rectangle)
#define cairo_recording_surface_create (::zor::gfx::Cairo().cairo_recording_surface_create)
#define cairo_reset_clip (::zor::gfx::Cairo().cairo_reset_clip)
#define cairo_restore (::zor::gfx::Cairo().cairo_restore)
#define cairo_rotate (::zor::gfx::Cairo().cairo_rotate)
#define cairo_save (::zor::gfx::Cairo().cairo_save)
#define cairo_scaled_font_create (::zor::gfx::Cairo().cairo_scaled_font_create)
#define cairo_scaled_font_destroy (::zor::gfx::Cairo().cairo_scaled_font_destroy)
#define cairo_scaled_font_extents (::zor::gfx::Cairo().cairo_scaled_font_extents)
#define cairo_scaled_font_text_extents (::zor::gfx::Cairo().cairo_scaled_font_text_extents)
#define cairo_scaled_font_text_to_glyphs (::zor::gfx::Cairo().cairo_scaled_font_text_to_glyphs)
#define cairo_set_dash (::zor::gfx::Cairo().cairo_set_dash)
#define cairo_set_font_face (::zor::gfx::Cairo().cairo_set_font_face)
#define cairo_set_font_options (::zor::gfx::Cairo().cairo_set_font_options)
#define cairo_set_font_size (::zor::gfx::Cairo().cairo_set_font_size)
#define cairo_set_line_cap (::zor::gfx::Cairo().cairo_set_line_cap)
#define cairo_set_line_join (::zor::gfx::Cairo().cairo_set_line_join)
#define cairo_set_line_width (::zor::gfx::Cairo().cairo_set_line_width)
#define cairo_set_source_rgb (::zor::gfx::Cairo().cairo_set_source_rgb)
#define cairo_set_source_surface (::zor::gfx::Cairo().cairo_set_source_surface)
#define cairo_show_text (::zor::gfx::Cairo().cairo_show_text)
#define cairo_status_to_string (::zor::gfx::Cairo().cairo_status_to_string)
#define cairo_stroke (::zor::gfx::Cairo().cairo_stroke)
#define cairo_surface_destroy (::zor::gfx::Cairo().cairo_surface_destroy)
#define cairo_surface_finish (::zor::gfx::Cairo().cairo_surface_finish)
#define cairo_surface_flush (::zor::gfx::Cairo().cairo_surface_flush)
#define cairo_surface_status (::zor::gfx::Cairo().cairo_surface_status)
#define cairo_toy_font_face_create (::zor::gfx::Cairo().cairo_toy_font_face_create)
#define cairo_translate (::zor::gfx::Cairo().cairo_translate)
// The fontconfig names go through the same table, so whichever call comes first, to either
// library, loads both. Only functions are renamed: types and constants such as FcPattern and
// FC_FAMILY still come from the headers.
#define FcConfigSubstitute (::zor::gfx::Cairo().FcConfigSubstitute)
#define FcDefaultSubstitute (::zor::gfx::Cairo().FcDefaultSubstitute)
#define FcFontMatch (::zor::gfx::Cairo().FcFontMatch)
#define FcPatternAddInteger (::zor::gfx::Cairo().FcPatternAddInteger)
#define FcPatternAddString (::zor::gfx::Cairo().FcPatternAddString)
#define FcPatternCreate (::zor::gfx::Cairo().FcPatternCreate)
#define FcPatternDestroy (::zor::gfx::Cairo().FcPatternDestroy)
#define FcPatternGetString (::zor::gfx::Cairo().FcPatternGetString)
// clang-format on
#endif
