#pragma once
// Mesh modifiers: components on a graphic's object that edit its freshly
// built mesh on every rebuild, in component order.
#include "engine/ui/ui_behaviour.hpp"
#include "engine/ui/vertex_helper.hpp"

namespace engine {

class Graphic;

class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

// The usual base of a mesh effect: asks its graphic for a rebuild when it is
// enabled or disabled. ModifyMesh runs whatever the effect's state; effects
// test IsActive() themselves.
class BaseMeshEffect : public UIBehaviour, public IMeshModifier {
public:
    BaseMeshEffect() = default;
    BaseMeshEffect(const BaseMeshEffect& other) : UIBehaviour(other) {}
    const char* TypeName() const override { return "BaseMeshEffect"; }
    Graphic* graphic() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
