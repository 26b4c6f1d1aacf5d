#pragma once
// Position in the tree: parent, children (owned), local position, rotation, scale.
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

class Transform : public Component {
public:
    Transform() = default;
    Transform(const Transform& other);
    ~Transform() override;
    const char* TypeName() const override { return "Transform"; }
    bool AllowMultiple() const override { return false; }

    Transform* parent() const { return parent_; }
    // Moves this object under `parent` (null: to the root of its scene).
    // With worldPositionStays the world position is kept, else the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    // For trees being built outside any scene (scene files, templates,
    // copies): makes this object the last child of `parent`, keeping the local
    // placement. Nothing in such a tree is awake, so unlike SetParent it does
    // not walk this object's subtree, and building a deep tree stays linear.
    void AttachBuiltChildTo(Transform& parent);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<std::shared_ptr<GameObject>>& Children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    Transform* Find(const std::string& path) const;  // "a/b/c", direct children first
    bool IsChildOf(const Transform* ancestor) const;
    Transform* root();

    Vector3 localPosition() const { return local_position_; }
    void SetLocalPosition(Vector3 p) { local_position_ = p; Changed(); }
    Quaternion localRotation() const { return local_rotation_; }
    void SetLocalRotation(Quaternion q) { local_rotation_ = q; Changed(); }
    Vector3 localScale() const { return local_scale_; }
    void SetLocalScale(Vector3 s) { local_scale_ = s; Changed(); }
    Vector3 localEulerAngles() const { return local_rotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e.x, e.y, e.z)); }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 lossyScale() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

protected:
    // Runs whenever the local placement or the parent changes (layouts hook it).
    virtual void Changed() {}
    friend class GameObject;
    friend class Engine;
    // Takes over tree links (and, when asked, the placement) from the
    // transform it replaces. Subclasses with more placement state extend it.
    virtual void TakeOver(Transform& old, bool takePlacement);

private:
    Transform* parent_ = nullptr;
    bool detaching_ = false;  // the engine is freeing some of its children
    bool leaving_ = false;    // ... and this is one of them
    std::vector<std::shared_ptr<GameObject>> children_;
    Vector3 local_position_;
    Quaternion local_rotation_;
    Vector3 local_scale_ = Vector3::one();
};

}  // namespace engine
