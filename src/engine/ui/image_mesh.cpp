#include "engine/ui/image_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/ui/rect_transform.hpp"

namespace engine::image_mesh {

namespace {

// One column (or row) of a grid: a span of positions and the texture
// coordinates it shows; `middle` marks the parts fillCenter leaves out.
struct Span {
    float p0, p1, t0, t1;
    bool middle;
};

void AddQuad(VertexHelper& vh, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
             Color32 c) {
    const int i = vh.currentVertCount();
    vh.AddVert({x0, y0, 0}, c, {u0, v0});
    vh.AddVert({x0, y1, 0}, c, {u0, v1});
    vh.AddVert({x1, y1, 0}, c, {u1, v1});
    vh.AddVert({x1, y0, 0}, c, {u1, v0});
    vh.AddTriangle(i, i + 1, i + 2);
    vh.AddTriangle(i + 2, i + 3, i);
}

void Grid(VertexHelper& vh, const std::vector<Span>& cols, const std::vector<Span>& rows, Color32 c, bool fillCenter) {
    for (const Span& row : rows)
        for (const Span& col : cols) {
            if (!fillCenter && row.middle && col.middle) continue;
            if (col.p1 <= col.p0 || row.p1 <= row.p0) continue;
            AddQuad(vh, col.p0, row.p0, col.p1, row.p1, col.t0, row.t0, col.t1, row.t1, c);
        }
}

// The borders of one axis on a rectangle side `length` long, shrunk in
// proportion when they do not fit.
void FitBorders(float length, float& lo, float& hi) {
    const float sum = lo + hi;
    if (sum > length && sum > 0) {
        const float f = std::max(0.f, length) / sum;
        lo *= f, hi *= f;
    }
}

// The three spans of one axis: the low border, the middle (stretched, or cut
// into tiles `tile` units long), the high border.
std::vector<Span> Axis(float p0, float p1, float t0, float t1, float pixels, float lo, float hi, float tile) {
    const float tlo = pixels > 0 ? lo / pixels * (t1 - t0) : 0, thi = pixels > 0 ? hi / pixels * (t1 - t0) : 0;
    float plo = lo, phi = hi;
    FitBorders(p1 - p0, plo, phi);
    const float m0 = p0 + plo, m1 = p1 - phi, mt0 = t0 + tlo, mt1 = t1 - thi;
    std::vector<Span> out;
    out.push_back({p0, m0, t0, mt0, false});
    if (tile <= 0) {
        out.push_back({m0, m1, mt0, mt1, true});
    } else {
        for (float p = m0; p < m1; p += tile) {
            const float e = std::min(m1, p + tile);
            out.push_back({p, e, mt0, mt0 + (mt1 - mt0) * (e - p) / tile, true});
        }
    }
    out.push_back({m1, p1, mt1, t1, false});
    return out;
}

}  // namespace

void SetNativeSize(Graphic& g) {
    RectTransform* rt = g.rectTransform();
    if (!rt || !g.mainTexture()) return;
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, g.preferredWidth());
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, g.preferredHeight());
}

Rect PreserveAspect(Rect r, Vector2 size) {
    if (!(size.x > 0 && size.y > 0 && r.width > 0 && r.height > 0)) return r;
    const float aspect = size.x / size.y;
    if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    }
    const float h = r.width / aspect;
    return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}

void Simple(VertexHelper& vh, Rect r, const Source& s, Color32 c) {
    AddQuad(vh, r.xMin(), r.yMin(), r.xMax(), r.yMax(), s.uv.x, s.uv.y, s.uv.z, s.uv.w, c);
}

void Sliced(VertexHelper& vh, Rect r, const Source& s, Color32 c, bool fillCenter) {
    Grid(vh, Axis(r.xMin(), r.xMax(), s.uv.x, s.uv.z, s.size.x, s.border.x, s.border.z, 0),
         Axis(r.yMin(), r.yMax(), s.uv.y, s.uv.w, s.size.y, s.border.y, s.border.w, 0), c, fillCenter);
}

void Tiled(VertexHelper& vh, Rect r, const Source& s, Color32 c, bool fillCenter) {
    float tw = s.size.x - s.border.x - s.border.z, th = s.size.y - s.border.y - s.border.w;
    // An infinite rectangle would keep the tile growing forever: stretch it instead.
    if (!(tw > 0 && th > 0) || !(r.width > 0 && r.height > 0) || !std::isfinite(r.width) || !std::isfinite(r.height))
        return Sliced(vh, r, s, c, fillCenter);
    // Grow the tile until the grid (tiles plus the border rows and columns)
    // stays within the limit, so a huge rectangle cannot make millions of quads.
    auto count = [&](float w, float h) {
        const double nx = std::ceil(std::max(0.f, r.width) / w) + 2, ny = std::ceil(std::max(0.f, r.height) / h) + 2;
        return nx * ny;
    };
    while (count(tw, th) > kMaxTiles) tw *= 2, th *= 2;
    Grid(vh, Axis(r.xMin(), r.xMax(), s.uv.x, s.uv.z, s.size.x, s.border.x, s.border.z, tw),
         Axis(r.yMin(), r.yMax(), s.uv.y, s.uv.w, s.size.y, s.border.y, s.border.w, th), c, fillCenter);
}

void Filled(VertexHelper& vh, Rect r, const Source& s, Color32 c, FillMethod method, float amount, int origin,
            bool clockwise) {
    if (!(amount > 0)) return;
    amount = std::min(amount, 1.f);
    // The fill is worked out in the unit square, then mapped to the rectangle
    // and to the sprite's texture coordinates.
    auto add = [&](float x, float y) {
        vh.AddVert({r.x + x * r.width, r.y + y * r.height, 0}, c,
                   {s.uv.x + x * (s.uv.z - s.uv.x), s.uv.y + y * (s.uv.w - s.uv.y)});
    };
    auto quad = [&](float x0, float y0, float x1, float y1) {
        AddQuad(vh, r.x + x0 * r.width, r.y + y0 * r.height, r.x + x1 * r.width, r.y + y1 * r.height,
                s.uv.x + x0 * (s.uv.z - s.uv.x), s.uv.y + y0 * (s.uv.w - s.uv.y), s.uv.x + x1 * (s.uv.z - s.uv.x),
                s.uv.y + y1 * (s.uv.w - s.uv.y), c);
    };
    const int o2 = ((origin % 2) + 2) % 2, o4 = ((origin % 4) + 4) % 4;
    if (method == FillMethod::Horizontal) return o2 == 0 ? quad(0, 0, amount, 1) : quad(1 - amount, 0, 1, 1);
    if (method == FillMethod::Vertical) return o2 == 0 ? quad(0, 0, 1, amount) : quad(0, 1 - amount, 1, 1);
    if (amount >= 1) return quad(0, 0, 1, 1);

    constexpr float kDeg = std::numbers::pi_v<float> / 180;
    float cx = 0.5f, cy = 0.5f, start = 0, span = 360;
    const float dir = clockwise ? -1.f : 1.f;  // y is up: clockwise turns the angle down
    if (method == FillMethod::Radial90) {
        static constexpr float corner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        static constexpr float bisector[4] = {45, -45, -135, 135};
        cx = corner[o4][0], cy = corner[o4][1], span = 90;
        start = bisector[o4] - dir * 45;
    } else if (method == FillMethod::Radial180) {
        static constexpr float edge[4][2] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        static constexpr float inward[4] = {90, 0, -90, 180};
        cx = edge[o4][0], cy = edge[o4][1], span = 180;
        start = inward[o4] - dir * 90;
    } else {
        static constexpr float down[4] = {-90, 0, 90, 180};
        start = down[o4];
    }
    start *= kDeg;
    const float sweep = amount * span * kDeg;
    constexpr float kTurn = 2 * std::numbers::pi_v<float>;
    // The rim: where the first ray leaves the square, every corner the sweep
    // passes, where the last ray leaves it. The region is star-shaped about
    // the centre, so a fan from there covers it.
    std::vector<float> angles{0};
    for (const auto& k : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}}) {
        const float vx = k.first - cx, vy = k.second - cy;
        if (std::fabs(vx) + std::fabs(vy) < 1e-6f) continue;
        float rel = std::fmod((std::atan2(vy, vx) - start) * dir, kTurn);
        if (rel < 0) rel += kTurn;
        if (rel > 1e-5f && rel < sweep - 1e-5f) angles.push_back(rel);
    }
    std::sort(angles.begin() + 1, angles.end());
    angles.push_back(sweep);
    const int first = vh.currentVertCount();
    add(cx, cy);
    for (float rel : angles) {
        const float a = start + dir * rel, dx = std::cos(a), dy = std::sin(a);
        float t = 1e9f;
        if (dx > 1e-6f) t = std::min(t, (1 - cx) / dx);
        if (dx < -1e-6f) t = std::min(t, -cx / dx);
        if (dy > 1e-6f) t = std::min(t, (1 - cy) / dy);
        if (dy < -1e-6f) t = std::min(t, -cy / dy);
        add(std::clamp(cx + t * dx, 0.f, 1.f), std::clamp(cy + t * dy, 0.f, 1.f));
    }
    for (int i = 1; i + 1 <= static_cast<int>(angles.size()); ++i) vh.AddTriangle(first, first + i, first + i + 1);
}

}  // namespace engine::image_mesh
