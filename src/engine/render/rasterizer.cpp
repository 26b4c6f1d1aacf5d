/*
 * Draws indexed triangles and mask-weighted layers into a premultiplied RGBA buffer on the CPU.
 * DrawTriangles clamps the clip rectangle, then walks the index list, sending six-index groups
 * that form an upright one-colour rectangle to FillRectangle and single triangles to DrawTriangle.
 * Both paths share the same integer arithmetic: vertex colour times texel, premultiplied, then
 * blended over the destination. Pixels are packed with red in the lowest byte and alpha in the
 * highest, so loading texels by memcpy relies on a little-endian machine. Between calls only a
 * per-thread scratch vector survives.
 */
#include "engine/render/rasterizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::raster {

namespace {

// Rounded x * y / 255 without a division, for x and y in 0..255. For 255 * 255, t is 65153 and
// (65153 + 254) >> 8 is 255; for 128 * 128, t is 16512 and (16512 + 64) >> 8 is 64.
inline uint32_t Mul255(uint32_t x, uint32_t y) {
    uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Each of the four channels of p times s / 255, two channels per multiply.
inline uint32_t MulPacked(uint32_t p, uint32_t s) {
    // Red and blue sit 16 bits apart, so each product plus 128 stays below 65536 and cannot carry
    // into its neighbour, provided s is at most 255.
    uint32_t rb = (p & 0x00FF00FFu) * s + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * s + 0x00800080u;
    // Green and alpha were shifted down before the multiply, so their results already lie in the
    // upper byte of each half and need only the mask.
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// src is premultiplied (alpha in the top byte); "over" onto dst.
inline uint32_t BlendPacked(uint32_t dst, uint32_t src) {
    uint32_t sa = src >> 24;
    // An opaque source replaces the pixel outright. Otherwise the sum cannot spill into the next
    // channel as long as src is premultiplied: at alpha 128 a source channel is at most 128, and
    // the destination adds at most 127.
    if (sa == 255) return src;
    return src + MulPacked(dst, 255 - sa);
}

inline uint32_t Blend(uint32_t dst, uint32_t sr, uint32_t sg, uint32_t sb, uint32_t sa) {
    return BlendPacked(dst, sr | (sg << 8) | (sb << 16) | (sa << 24));
}

inline uint32_t LoadTexel(const uint8_t* t) {
    uint32_t v;
    std::memcpy(&v, t, 4);
    return v;
}

// A straight-alpha texel (bytes r, g, b, a) premultiplied.
inline uint32_t PremultiplyTexel(uint32_t t) {
    // The alpha byte is cleared before the multiply and put back unscaled; left in, it would be
    // multiplied by itself and 128 would become 64.
    uint32_t a = t >> 24;
    return MulPacked(t & 0x00FFFFFFu, a) | (a << 24);
}

// One source pixel: vertex colour times texel, premultiplied, then blended.
inline void Shade(uint32_t& dst, uint32_t cr, uint32_t cg, uint32_t cb, uint32_t ca, const uint8_t* texel) {
    uint32_t a = ca, r = cr, g = cg, b = cb;
    if (texel) {
        a = Mul255(ca, texel[3]);
        if (a == 0) return;
        // Two roundings in a fixed order, texel first and alpha second. The SSE2 path uses the
        // same order, and changing one alone would make pixels differ between the vector loop and
        // the scalar remainder.
        r = Mul255(Mul255(cr, texel[0]), a);
        g = Mul255(Mul255(cg, texel[1]), a);
        b = Mul255(Mul255(cb, texel[2]), a);
    } else {
        if (a == 0) return;
        r = Mul255(r, a);
        g = Mul255(g, a);
        b = Mul255(b, a);
    }
    dst = Blend(dst, r, g, b, a);
}

inline int TexelIndex(float t, int size) {
    // Clamped as a float first: converting NaN or a huge value is undefined.
    float f = std::floor(t * static_cast<float>(size));
    // The negated test also catches NaN, which fails every ordered comparison. With size 4, t =
    // 0.5 gives texel 2, while t = 1 gives 4 and is pulled back to the last texel, 3.
    if (!(f > 0)) return 0;
    return f >= static_cast<float>(size) ? size - 1 : static_cast<int>(f);
}

// Pixel positions far outside any target, and NaN, clamped before they are
// converted or multiplied: ±2^24 pixels keeps the edge products of the
// fixed-point path well inside 64 bits.
constexpr float kFar = 16777216.f;
// NaN is the one value unequal to itself; it becomes 0 here because std::clamp would let it
// through.
inline float Tame(float v) { return v != v ? 0.f : std::clamp(v, -kFar, kFar); }

#if defined(__SSE2__)
// Four pixels at a time in 16-bit lanes, with exactly the arithmetic of Shade
// and BlendPacked (x * y / 255 as (t + (t >> 8)) >> 8 with t = x * y + 128),
// so both paths give identical pixels.
inline __m128i Mul255x8(__m128i a, __m128i b) {
    // Keeping the low 16 bits loses nothing: 255 * 255 + 128 = 65153 fits an unsigned lane, and
    // the logical shifts treat it as unsigned.
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Two pixels (r g b a r g b a): texel times colour, premultiplied, "over" dst.
inline __m128i Over2(__m128i dst, __m128i tex, __m128i color, bool white) {
    const __m128i s = white ? tex : Mul255x8(tex, color);
    // Selector 0xFF copies lane 3 of each half over its four lanes, spreading each pixel's alpha
    // across its channels.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    // Colour lanes are multiplied by alpha, while the alpha lanes keep their value from s, as in
    // PremultiplyTexel.
    const __m128i pm = _mm_or_si128(_mm_andnot_si128(alphaLanes, Mul255x8(s, a)), _mm_and_si128(alphaLanes, s));
    return _mm_add_epi16(pm, Mul255x8(dst, _mm_sub_epi16(_mm_set1_epi16(255), a)));
}

// Shades [x0, x1) of one textured row four pixels at a time; returns where
// the scalar loop goes on.
int ShadeRow4(uint32_t* row, const uint8_t* trow, const int* col, int x0, int x1, uint32_t cr, uint32_t cg,
              uint32_t cb, uint32_t ca, bool white) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i color = _mm_set_epi16(static_cast<short>(ca), static_cast<short>(cb), static_cast<short>(cg),
                                        static_cast<short>(cr), static_cast<short>(ca), static_cast<short>(cb),
                                        static_cast<short>(cg), static_cast<short>(cr));
    int x = x0;
    for (; x + 4 <= x1; x += 4) {
        const uint32_t t0 = LoadTexel(trow + col[x]), t1 = LoadTexel(trow + col[x + 1]);
        const uint32_t t2 = LoadTexel(trow + col[x + 2]), t3 = LoadTexel(trow + col[x + 3]);
        // Alpha is the top byte, so the OR of the texels stays below 0x01000000 only when no texel
        // has an alpha bit set.
        if ((t0 | t1 | t2 | t3) < 0x01000000u) continue;  // all four transparent
        // The AND keeps 0xFF on top only if the four alphas are 255. With a white vertex colour
        // such texels need neither scaling nor blending and are copied as they are.
        if (white && (t0 & t1 & t2 & t3) >= 0xFF000000u) {
            row[x] = t0, row[x + 1] = t1, row[x + 2] = t2, row[x + 3] = t3;
            continue;
        }
        const __m128i tex = _mm_setr_epi32(static_cast<int>(t0), static_cast<int>(t1), static_cast<int>(t2),
                                           static_cast<int>(t3));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i lo = Over2(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi8(tex, zero), color, white);
        const __m128i hi = Over2(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi8(tex, zero), color, white);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(lo, hi));
    }
    return x;
}
#endif

// ---- axis-aligned rectangles ----------------------------------------------

bool SameColor(const Vertex& a, const Vertex& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The quad (p0, p1, p2, p3) as a rectangle whose u follows x and v follows y.
bool AsRectangle(const Vertex* q[4], float& x0, float& y0, float& x1, float& y1, float& u0, float& v0, float& u1,
                 float& v1) {
    // The rectangle path carries one colour for the whole area, so corners of different colours
    // have to be interpolated by DrawTriangle.
    for (int i = 1; i < 4; ++i)
        if (!SameColor(*q[0], *q[i])) return false;
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) xs[i] = q[i]->x, ys[i] = q[i]->y;
    x0 = *std::min_element(xs, xs + 4);
    x1 = *std::max_element(xs, xs + 4);
    y0 = *std::min_element(ys, ys + 4);
    y1 = *std::max_element(ys, ys + 4);
    // True makes DrawTriangles consume the six indices without drawing; it repeats the extent test
    // before filling, because the texture coordinates have not been read yet.
    if (!(x1 > x0) || !(y1 > y0)) return true;  // no area: nothing to draw
    bool have_u0 = false, have_u1 = false, have_v0 = false, have_v1 = false;
    for (int i = 0; i < 4; ++i) {
        const Vertex& v = *q[i];
        bool at_x0 = v.x == x0, at_x1 = v.x == x1, at_y0 = v.y == y0, at_y1 = v.y == y1;
        if (!(at_x0 || at_x1) || !(at_y0 || at_y1)) return false;  // not a corner
        // Vertices on the same side must agree on the coordinate; a rotated or skewed texture
        // fails here and goes to DrawTriangle. A mirrored image still passes, since u0 may be
        // larger than u1.
        float& ux = at_x0 ? u0 : u1;
        bool& hu = at_x0 ? have_u0 : have_u1;
        if (hu && ux != v.u) return false;
        ux = v.u, hu = true;
        float& vy = at_y0 ? v0 : v1;
        bool& hv = at_y0 ? have_v0 : have_v1;
        if (hv && vy != v.v) return false;
        vy = v.v, hv = true;
    }
    return have_u0 && have_u1 && have_v0 && have_v1;
}

void FillRectangle(const Target& t, const Vertex& c, float x0, float y0, float x1, float y1, float u0, float v0,
                   float u1, float v1, const Texture* tex) {
    // Pixels whose centres lie in [x0, x1) × [y0, y1).
    int ix0 = std::max(t.clipX0, static_cast<int>(std::ceil(Tame(x0) - 0.5f)));
    // With x0 = 2.5 the first column is ceil(2.0) = 2, whose centre is included; with x1 = 5.5 the
    // end is ceil(5.0) = 5, so the centre 5.5 is left out. Two rectangles sharing an edge thus
    // neither overlap nor leave a gap.
    int ix1 = std::min(t.clipX1, static_cast<int>(std::ceil(Tame(x1) - 0.5f)));
    int iy0 = std::max(t.clipY0, static_cast<int>(std::ceil(Tame(y0) - 0.5f)));
    int iy1 = std::min(t.clipY1, static_cast<int>(std::ceil(Tame(y1) - 0.5f)));
    if (ix0 >= ix1 || iy0 >= iy1) return;
    const uint32_t cr = c.r, cg = c.g, cb = c.b, ca = c.a;
    if (ca == 0) return;
    const size_t stride = static_cast<size_t>(t.width);
    if (!tex) {
        uint32_t sa = ca;
        uint32_t sr = Mul255(cr, sa), sg = Mul255(cg, sa), sb = Mul255(cb, sa);
        for (int y = iy0; y < iy1; ++y) {
            uint32_t* row = t.pixels + static_cast<size_t>(y) * stride;
            if (sa == 255) {
                std::fill(row + ix0, row + ix1, sr | (sg << 8) | (sb << 16) | (255u << 24));
            } else {
                for (int x = ix0; x < ix1; ++x) row[x] = Blend(row[x], sr, sg, sb, sa);
            }
        }
        return;
    }
    // u depends on x alone, so the texel offsets are worked out once and reused for each row.
    // Being thread_local, the vector keeps its capacity between calls without being shared by
    // threads.
    thread_local std::vector<int> columns;
    columns.resize(static_cast<size_t>(ix1 - ix0));
    const float du = (u1 - u0) / (x1 - x0), dv = (v1 - v0) / (y1 - y0);
    // Samples are taken at pixel centres and stored as byte offsets. For u from 0 to 1 over x from
    // 10 to 14 and 8 texels, column 10 samples u = 0.125, which is texel 1 at offset 4.
    for (int x = ix0; x < ix1; ++x)
        columns[static_cast<size_t>(x - ix0)] = TexelIndex(u0 + (static_cast<float>(x) + 0.5f - x0) * du, tex->width) * 4;
    const bool white = cr == 255 && cg == 255 && cb == 255 && ca == 255;
    for (int y = iy0; y < iy1; ++y) {
        float v = v0 + (static_cast<float>(y) + 0.5f - y0) * dv;
        // v = 1 is the texture's top row.
        int ty = tex->height - 1 - TexelIndex(v, tex->height);
        const uint8_t* trow = tex->rgba + static_cast<size_t>(ty) * static_cast<size_t>(tex->width) * 4;
        uint32_t* row = t.pixels + static_cast<size_t>(y) * stride;
        // Shifted back by ix0 so that the loops below can index it with the target's x.
        const int* col = columns.data() - ix0;
        int x = ix0;
#if defined(__SSE2__)
        // Takes whole groups of four pixels; the scalar loops below finish the remaining 0 to 3,
        // or the full row when SSE2 is not available.
        x = ShadeRow4(row, trow, col, ix0, ix1, cr, cg, cb, ca, white);
#endif
        if (white) {
            for (; x < ix1; ++x) {
                uint32_t t = LoadTexel(trow + col[x]);
                if (t < 0x01000000u) continue;  // alpha 0
                row[x] = t >= 0xFF000000u ? t : BlendPacked(row[x], PremultiplyTexel(t));
            }
        } else {
            for (; x < ix1; ++x) Shade(row[x], cr, cg, cb, ca, trow + col[x]);
        }
    }
}

// ---- general triangles ----------------------------------------------------

constexpr int kSubBits = 4;
// Vertices snap to sixteenths of a pixel, which makes the edge tests exact integers: 2.53 becomes
// 40, that is 2.5.
constexpr int64_t kSub = 1 << kSubBits;

struct Plane {
    float a, dx, dy;  // value at the first pixel centre, and steps
};

// Scans the bounding box of the snapped triangle, stepping three edge functions by addition and
// interpolating attributes only at covered pixels. Either winding is accepted, and a triangle
// whose snapped area is zero draws nothing.
void DrawTriangle(const Target& t, const Vertex& va, const Vertex& vb0, const Vertex& vc0, const Texture* tex) {
    auto fix = [](float f) { return static_cast<int64_t>(std::lround(static_cast<double>(Tame(f)) * kSub)); };
    const Vertex* pb = &vb0;
    const Vertex* pc = &vc0;
    int64_t ax = fix(va.x), ay = fix(va.y), bx = fix(pb->x), by = fix(pb->y), cx = fix(pc->x), cy = fix(pc->y);
    int64_t area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (area == 0) return;
    // Swapping b and c gives one winding, so that inside means non-negative for the three edges.
    // The vertex pointers must swap along with the positions, or colours and texture coordinates
    // would belong to the wrong corners.
    if (area < 0) {
        std::swap(pb, pc);
        std::swap(bx, cx);
        std::swap(by, cy);
        area = -area;
    }
    const Vertex& vb = *pb;
    const Vertex& vc = *pc;
    // Pixel i's centre is at i * kSub + kSub / 2.
    auto lo = [](int64_t v) { return static_cast<int>((v - kSub / 2 + kSub - 1) >> kSubBits); };
    // lo rounds up and hi rounds down to a pixel centre. Position 40 lies on the centre of pixel
    // 2, so both give 2; position 41 gives lo = 3 and hi = 2.
    auto hi = [](int64_t v) { return static_cast<int>((v - kSub / 2) >> kSubBits); };
    int minx = std::max(t.clipX0, lo(std::min({ax, bx, cx})));
    int maxx = std::min(t.clipX1 - 1, hi(std::max({ax, bx, cx})));
    int miny = std::max(t.clipY0, lo(std::min({ay, by, cy})));
    int maxy = std::min(t.clipY1 - 1, hi(std::max({ay, by, cy})));
    if (minx > maxx || miny > maxy) return;

    struct Edge {
        int64_t stepX, stepY, row;
    };
    // E(p) = (x1 - x0)(p.y - y0) - (y1 - y0)(p.x - x0) >= 0 inside; edges that
    // are not "top-left" exclude their own pixels (bias -1).
    auto make_edge = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        int64_t dx = x1 - x0, dy = y1 - y0;
        int64_t px = int64_t{minx} * kSub + kSub / 2, py = int64_t{miny} * kSub + kSub / 2;
        int64_t e = dx * (py - y0) - dy * (px - x0);
        bool top_left = dy > 0 || (dy == 0 && dx < 0);
        // On integers, subtracting 1 turns >= 0 into > 0. Two triangles on opposite sides of a
        // shared edge traverse it in opposite directions, so a centre exactly on it passes for
        // just one of them.
        if (!top_left) e -= 1;
        // One pixel to the right changes E by -dy * kSub and one row down by dx * kSub, so the
        // loops need no multiplication.
        return Edge{-dy * kSub, dx * kSub, e};
    };
    Edge e0 = make_edge(ax, ay, bx, by), e1 = make_edge(bx, by, cx, cy), e2 = make_edge(cx, cy, ax, ay);

    // Attribute planes over the snapped positions.
    const float fax = static_cast<float>(ax) / kSub, fay = static_cast<float>(ay) / kSub;
    const float dbx = static_cast<float>(bx - ax) / kSub, dby = static_cast<float>(by - ay) / kSub;
    const float dcx = static_cast<float>(cx - ax) / kSub, dcy = static_cast<float>(cy - ay) / kSub;
    const float inv = 1.f / (dbx * dcy - dcx * dby);
    // Offset from vertex a to the centre of pixel (minx, miny), the origin from which fx and fy
    // are counted later.
    const float x0c = static_cast<float>(minx) + 0.5f - fax, y0c = static_cast<float>(miny) + 0.5f - fay;
    auto plane = [&](float fa, float fb, float fc) {
        float db = fb - fa, dc = fc - fa;
        float gx = (db * dcy - dc * dby) * inv;
        float gy = (dc * dbx - db * dcx) * inv;
        return Plane{fa + gx * x0c + gy * y0c, gx, gy};
    };
    const bool flat = SameColor(va, vb) && SameColor(va, vc);
    Plane pr{}, pg{}, pbl{}, pa{};
    // A single colour skips these planes and uses the vertex bytes directly, free of interpolation
    // error.
    if (!flat) {
        pr = plane(va.r, vb.r, vc.r);
        pg = plane(va.g, vb.g, vc.g);
        pbl = plane(va.b, vb.b, vc.b);
        pa = plane(va.a, vb.a, vc.a);
    }
    Plane pu{}, pv{};
    if (tex) {
        pu = plane(va.u, vb.u, vc.u);
        pv = plane(va.v, vb.v, vc.v);
    }
    // Float error can push an interpolated channel slightly outside 0..255, so it is limited
    // before the conversion; NaN becomes 0. Values between are rounded, 99.6 to 100.
    auto clamp8 = [](float f) { return static_cast<uint32_t>(!(f > 0) ? 0 : (f >= 255 ? 255 : f + 0.5f)); };

    const size_t stride = static_cast<size_t>(t.width);
    for (int y = miny; y <= maxy; ++y) {
        int64_t w0 = e0.row, w1 = e1.row, w2 = e2.row;
        const float fy = static_cast<float>(y - miny);
        uint32_t* row = t.pixels + static_cast<size_t>(y) * stride;
        for (int x = minx; x <= maxx; ++x) {
            // The OR has its sign bit set if any of the three values is negative, so one
            // comparison tests the three edges.
            if ((w0 | w1 | w2) >= 0) {
                const float fx = static_cast<float>(x - minx);
                uint32_t cr = va.r, cg = va.g, cb = va.b, ca = va.a;
                if (!flat) {
                    cr = clamp8(pr.a + pr.dx * fx + pr.dy * fy);
                    cg = clamp8(pg.a + pg.dx * fx + pg.dy * fy);
                    cb = clamp8(pbl.a + pbl.dx * fx + pbl.dy * fy);
                    ca = clamp8(pa.a + pa.dx * fx + pa.dy * fy);
                }
                const uint8_t* texel = nullptr;
                if (tex) {
                    int tx = TexelIndex(pu.a + pu.dx * fx + pu.dy * fy, tex->width);
                    int ty = tex->height - 1 - TexelIndex(pv.a + pv.dx * fx + pv.dy * fy, tex->height);
                    texel = tex->rgba + (static_cast<size_t>(ty) * static_cast<size_t>(tex->width) + static_cast<size_t>(tx)) * 4;
                }
                Shade(row[x], cr, cg, cb, ca, texel);
            }
            w0 += e0.stepX;
            w1 += e1.stepX;
            w2 += e2.stepX;
        }
        // The row starts advance on their own, because w0 to w2 have been stepped to the end of
        // the row.
        e0.row += e0.stepY;
        e1.row += e1.stepY;
        e2.row += e2.stepY;
    }
}

}  // namespace

// Unusable input is dropped silently: a target without pixels draws nothing, an empty texture
// falls back to vertex colours, a triangle with an out-of-range index is skipped, and one or two
// leftover indices are ignored.
void DrawTriangles(const Target& target, const Vertex* vertices, size_t vertexCount, const int* indices,
                   size_t indexCount, const Texture* texture) {
    if (!target.pixels || target.width <= 0 || target.height <= 0) return;
    Target t = target;
    // The clamped copy is what keeps memory access in bounds: the drawing functions derive their
    // pixel ranges from this clip rectangle and do not check the target's size again.
    t.clipX0 = std::max(0, t.clipX0);
    t.clipY0 = std::max(0, t.clipY0);
    t.clipX1 = std::min(t.width, t.clipX1);
    t.clipY1 = std::min(t.height, t.clipY1);
    if (t.clipX0 >= t.clipX1 || t.clipY0 >= t.clipY1) return;
    if (texture && (!texture->rgba || texture->width <= 0 || texture->height <= 0)) texture = nullptr;
    auto valid = [vertexCount](int i) { return i >= 0 && static_cast<size_t>(i) < vertexCount; };
    size_t i = 0;
    while (i + 3 <= indexCount) {
        // A quad written as (a, b, c, c, d, a) that is an upright rectangle.
        if (i + 6 <= indexCount && indices[i + 3] == indices[i + 2] && indices[i + 5] == indices[i]) {
            // The fourth corner is at position 4, since positions 3 and 5 repeat c and a: indices
            // 0, 1, 2, 2, 3, 0 give the corners 0, 1, 2, 3.
            int a = indices[i], b = indices[i + 1], c = indices[i + 2], d = indices[i + 4];
            if (valid(a) && valid(b) && valid(c) && valid(d)) {
                const Vertex* q[4] = {&vertices[a], &vertices[b], &vertices[c], &vertices[d]};
                float x0, y0, x1, y1, u0 = 0, v0 = 0, u1 = 0, v1 = 0;
                if (AsRectangle(q, x0, y0, x1, y1, u0, v0, u1, v1)) {
                    if (x1 > x0 && y1 > y0) FillRectangle(t, *q[0], x0, y0, x1, y1, u0, v0, u1, v1, texture);
                    i += 6;
                    continue;
                }
            }
        }
        int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (valid(a) && valid(b) && valid(c)) DrawTriangle(t, vertices[a], vertices[b], vertices[c], texture);
        // When the rectangle test fails, only the first triangle is consumed; the second is
        // handled by the next pass.
        i += 3;
    }
}

// The clip rectangle must already lie inside the target, since it is not clamped here as it is in
// DrawTriangles. Empty rectangles simply run no iterations.
void CompositeMasked(const Target& target, const uint32_t* layer, const uint8_t* mask, size_t maskStride) {
    const size_t stride = static_cast<size_t>(target.width);
    for (int y = target.clipY0; y < target.clipY1; ++y) {
        uint32_t* row = target.pixels + static_cast<size_t>(y) * stride;
        const uint32_t* src = layer + static_cast<size_t>(y) * stride;
        // The layer spans the full target but the mask only the clip rectangle, so the mask row is
        // shifted to accept target columns: with clipX0 = 10, m[10] is the row's first byte.
        const uint8_t* m = mask + static_cast<size_t>(y - target.clipY0) * maskStride - target.clipX0;
        for (int x = target.clipX0; x < target.clipX1; ++x) {
            const uint32_t p = src[x];
            if (p < 0x01000000u || m[x] == 0) continue;  // nothing drawn, or masked out
            // Scaling the packed pixel reduces colour and alpha together, so it stays
            // premultiplied: alpha 255 under mask 128 blends as alpha 128.
            row[x] = BlendPacked(row[x], m[x] == 255 ? p : MulPacked(p, m[x]));
        }
    }
}

}  // namespace engine::raster
