#pragma once
// Graphics: user-interface components that draw a mesh in their rectangle.
// Changing what a graphic shows marks its vertices (and material) dirty; the
// frame's UI pass rebuilds the mesh through OnPopulateMesh and then every
// mesh modifier on the object.
#include <memory>

#include "engine/math.hpp"
#include "engine/ui/layout_interfaces.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "engine/ui/vertex_helper.hpp"

namespace engine {

class Canvas;
class Texture2D;

class Graphic : public UIBehaviour, public ILayoutElement {
public:
    Graphic() = default;
    Graphic(const Graphic& other);
    const char* TypeName() const override { return "Graphic"; }

    Color color() const { return color_; }
    virtual void SetColor(Color c);
    bool raycastTarget() const { return raycast_target_; }
    void SetRaycastTarget(bool v) { raycast_target_ = v; }

    // The texture drawn with the mesh's first texture coordinates; null draws
    // the plain white texture (the vertex colours alone).
    virtual std::shared_ptr<Texture2D> mainTexture() const { return nullptr; }
    // Whether the mesh is laid out in whole pixels that must land on whole
    // target pixels (glyph bitmaps): drawing then rounds the graphic's origin.
    virtual bool alignsToPixels() const { return false; }

    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    virtual void SetLayoutDirty();
    void SetAllDirty();
    bool IsVerticesDirty() const { return vertices_dirty_; }
    bool IsMaterialDirty() const { return material_dirty_; }

    // Rebuilds the mesh if its vertices are dirty (the UI pass calls this).
    void Rebuild();
    // The mesh as last built, in the rectangle's local space.
    const UIMesh& mesh() const { return mesh_; }
    // How often the mesh was rebuilt (tests and caches compare it).
    unsigned RebuildCount() const { return rebuild_count_; }

    // The colour the selectable transitions put over the graphic's own
    // colour at draw time (white: none). Immediate; there is no fade.
    Color tint() const { return tint_; }
    void CrossFadeColor(Color target, float duration = 0, bool ignoreTimeScale = true, bool useAlpha = true);

    // Whether a screen point (pixels, y up) hits this graphic for raycasts.
    virtual bool Raycast(Vector2 screenPoint) const;
    // The opacity drawn at a screen point (0..1): the built mesh's vertex
    // alpha there times its texture's alpha at the nearest texel, times the
    // tint's alpha; where triangles overlap, the largest. 0 off the mesh.
    float AlphaAt(Vector2 screenPoint) const;
    // The closest canvas at or above this object.
    Canvas* canvas() const;

    // Layout: a graphic is a layout element of priority 0 with only a
    // preferred size, the size it would like (-1: no preference).
    ILayoutElement* AsLayoutElement() override { return this; }
    float preferredWidth() const override { return -1; }
    float preferredHeight() const override { return -1; }
    float minWidth() const override { return -1; }
    float minHeight() const override { return -1; }
    float flexibleWidth() const override { return -1; }
    float flexibleHeight() const override { return -1; }

protected:
    // Fills the builder with the mesh; the default is one quad over the
    // rectangle in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }

private:
    Color color_ = Color::white();
    Color tint_ = Color::white();
    bool raycast_target_ = true;
    bool vertices_dirty_ = true;
    bool material_dirty_ = true;
    unsigned rebuild_count_ = 0;
    UIMesh mesh_;
};

// A graphic that masks may clip (see RectMask2D); `maskable` false keeps it
// whole.
class MaskableGraphic : public Graphic {
public:
    MaskableGraphic() = default;
    MaskableGraphic(const MaskableGraphic& other) = default;
    const char* TypeName() const override { return "MaskableGraphic"; }
    bool maskable = true;
};

}  // namespace engine
