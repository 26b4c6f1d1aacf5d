#pragma once
// The cairo side of the frame comparisons: an image surface of the frame's
// size with DejaVu Sans (the engine's default font, through FreeType) set at
// a pixel size, and straight-RGBA textures turned into cairo's premultiplied
// ARGB, drawn through a nearest-filtered pattern.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

#include "engine/ui/font_face.hpp"

namespace ferlow_bench {

struct CairoFrame {
    FT_Library ft = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_surface_t* texture = nullptr;
    cairo_pattern_t* pattern = nullptr;
    cairo_t* cr = nullptr;
    std::vector<uint32_t> texels;  // premultiplied ARGB, as cairo stores it

    CairoFrame(int width, int height, int glyphPx, const std::vector<uint8_t>& rgba, int texW, int texH) {
        FT_Init_FreeType(&ft);
        FT_New_Face(ft, engine::FontFace::DefaultFontPath().c_str(), 0, &face);
        cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        texels.resize(static_cast<size_t>(texW) * static_cast<size_t>(texH));
        for (size_t i = 0; i < texels.size(); ++i) {
            const uint8_t* p = &rgba[i * 4];
            auto pm = [&](uint8_t c) { return static_cast<uint32_t>((c * p[3] + 127) / 255); };
            texels[i] = (uint32_t(p[3]) << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
        }
        texture = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(texels.data()),
                                                      CAIRO_FORMAT_ARGB32, texW, texH, texW * 4);
        pattern = cairo_pattern_create_for_surface(texture);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cr = cairo_create(surface);
        cairo_set_font_face(cr, cairoFace);
        cairo_set_font_size(cr, glyphPx);
    }
    ~CairoFrame() {
        cairo_destroy(cr);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(texture);
        cairo_surface_destroy(surface);
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        FT_Done_FreeType(ft);
    }
    CairoFrame(const CairoFrame&) = delete;
    CairoFrame& operator=(const CairoFrame&) = delete;

    // The background both renderers clear to.
    void Clear() {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 1);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
};

}  // namespace ferlow_bench
