/*
 * Implements the object tree and the placements that follow from it. An object is owned through
 * its parent's child list or its scene's root list, while the link upward is a raw pointer, so a
 * move has to update both sides. World values are not cached: each read walks up the parents, and
 * the world setters convert back to local values through the same chain.
 */
#include "engine/transform.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/game_object.hpp"
#include "engine/scene.hpp"

namespace engine {

// Copies the placement only; the new transform starts without a parent or children.
Transform::Transform(const Transform& other)
    : Component(other),
      local_position_(other.local_position_),
      local_rotation_(other.local_rotation_),
      local_scale_(other.local_scale_) {}

Transform::~Transform() {
    // Frees a deep subtree level by level instead of one nested destructor
    // call per level, which a tree some thousands deep would overflow. A
    // child (or a child's transform) someone else still holds keeps its own
    // subtree. Held only by its object: the object's pointer and its entry in
    // the component list.
    std::vector<std::shared_ptr<GameObject>> pending = std::move(children_);
    while (!pending.empty()) {
        auto go = std::move(pending.back());
        pending.pop_back();
        Transform* t = go->transform();
        // A child that someone else holds outlives this transform, so its raw pointer must not
        // stay behind.
        if (t->parent_ == this) t->parent_ = nullptr;
        if (go.use_count() == 1 && go->transform_.use_count() == 2 && !t->children_.empty()) {
            // The object just popped may be freed at the end of this pass while its children wait
            // in the list, so their links to it are cleared first.
            for (auto& child : t->children_) child->transform()->parent_ = nullptr;
            std::move(t->children_.begin(), t->children_.end(), std::back_inserter(pending));
            t->children_.clear();
        }
    }
}

Transform* Component::transform() const { return game_object_ ? game_object_->transform() : nullptr; }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw ArgumentOutOfRangeException("Transform child out of bounds");
    return children_[static_cast<size_t>(index)]->transform();
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject* go = gameObject();
    if (!go) return;
    if (parent == parent_) return;
    // IsChildOf counts the transform itself, so this also refuses an object as its own parent. It
    // runs before anything is changed.
    if (parent && parent->IsChildOf(this))
        throw ArgumentException("Cannot make an object a child of itself or of one of its descendants.");
    // Both values are read through the old parent, so they must be taken before the links change.
    Vector3 world_pos = position();
    Quaternion world_rot = rotation();
    // Holds the object while it is in neither list; erasing the old entry could otherwise destroy
    // it.
    auto keep = go->SharedFromThis();
    // Taken before unlinking, so that with a null parent the object becomes a root of the scene it
    // was in.
    Scene* old_scene = go->scene();
    Engine::NoteTreeChange();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    } else if (go->scene_) {
        go->scene_->RemoveRoot(go);
    }
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(keep);
    } else if (old_scene) {
        old_scene->roots_.push_back(keep);
        go->scene_ = old_scene;
    }
    if (worldPositionStays) {
        // The setters now convert through the new parent. The local scale is left as it is, so the
        // lossy scale may change with the move.
        SetPosition(world_pos);
        SetRotation(world_rot);
    }
    Changed();
    if (auto* eng = Engine::Current()) eng->RefreshLifecycle(go);
}

void Transform::AttachBuiltChildTo(Transform& parent) {
    GameObject* go = gameObject();
    // Only an object with children can be an ancestor of `parent`; the trees
    // being built link childless objects, so the upward walk is skipped.
    if (!go || parent_ || go->scene_ || &parent == this || (!children_.empty() && parent.IsChildOf(this)))
        throw InvalidOperationException("Only a root outside any scene can be attached while a tree is built.");
    Engine::NoteTreeChange();
    parent_ = &parent;
    parent.children_.push_back(go->SharedFromThis());
    Changed();
}

int Transform::GetSiblingIndex() const {
    const GameObject* go = gameObject();
    // Siblings are the parent's children or, for a root, the scene's roots. An object in neither
    // gets 0, the same answer as a first sibling.
    const auto* list = parent_ ? &parent_->children_ : (go && go->scene_ ? &go->scene_->Roots() : nullptr);
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == go) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    auto* list = parent_ ? &parent_->children_ : (go && go->scene_ ? &go->scene_->roots_ : nullptr);
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == go; });
    if (it == list->end()) return;
    auto keep = *it;
    list->erase(it);
    // The range is that of the list after the erase: of 4 siblings 3 remain, so index 10 becomes
    // 3, the last place.
    size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list->size())));
    list->insert(list->begin() + static_cast<long>(at), keep);
    if (parent_) parent_->Changed();
}

// The huge index relies on the clamp in SetSiblingIndex to land at the end.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        // The first child with a matching name wins and the search never goes back: if two
        // children are called "a" and only the second has a "b", "a/b" finds nothing. An empty
        // path looks for a child with an empty name.
        for (auto& child : cur->children_)
            if (child->Name() == part) {
                next = child->transform();
                break;
            }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(local_position_) : local_position_; }

void Transform::SetPosition(Vector3 world) {
    local_position_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    Changed();
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_; }

void Transform::SetRotation(Quaternion world) {
    // The world rotation is parent * local, so the parent's inverse has to be multiplied from the
    // left.
    local_rotation_ = parent_ ? parent_->rotation().Inverse() * world : world;
    Changed();
}

Vector3 Transform::lossyScale() const {
    // Multiplies the scales axis by axis and ignores rotations between the levels.
    return parent_ ? Vector3::Scale(parent_->lossyScale(), local_scale_) : local_scale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // The order is scale, rotate, move: with scale 2, no rotation and position (5, 0, 0), the
    // local point (1, 0, 0) becomes (7, 0, 0) in the parent's space.
    Vector3 p = local_rotation_ * Vector3::Scale(local, local_scale_) + local_position_;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // Undoes TransformPoint from the topmost ancestor down, and within each level in reverse
    // order: move, rotate, scale.
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = local_rotation_.Inverse() * (p - local_position_);
    // An axis scaled to 0 cannot be inverted; it yields 0 instead of an infinity that would spread
    // into the positions.
    auto inv = [](float s) { return s != 0 ? 1.f / s : 0.f; };
    return Vector3::Scale(p, {inv(local_scale_.x), inv(local_scale_.y), inv(local_scale_.z)});
}

void Transform::TakeOver(Transform& old, bool takePlacement) {
    parent_ = old.parent_;
    old.parent_ = nullptr;
    children_ = std::move(old.children_);
    // The old transform ends up without parent or children, so its destructor finds no subtree to
    // free.
    old.children_.clear();
    if (takePlacement) {
        local_position_ = old.local_position_;
        local_rotation_ = old.local_rotation_;
        local_scale_ = old.local_scale_;
    }
    // The children still point at the old transform until this loop redirects them.
    for (auto& child : children_) child->transform()->parent_ = this;
}

}  // namespace engine
