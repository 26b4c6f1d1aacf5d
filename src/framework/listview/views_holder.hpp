#pragma once
// The views of one visible item: the root object cloned from the item
// template and the item index it currently shows. Holders are reused: the
// list changes ItemIndex and fills the holder again instead of making views.
#include <memory>

#include "engine/game_object.hpp"
#include "engine/ui/rect_transform.hpp"

namespace framework::listview {

class ListViewBase;

class BaseItemViewsHolder {
public:
    BaseItemViewsHolder() = default;
    BaseItemViewsHolder(const BaseItemViewsHolder&) = delete;
    BaseItemViewsHolder& operator=(const BaseItemViewsHolder&) = delete;
    virtual ~BaseItemViewsHolder() = default;

    // Null once the root is destroyed.
    engine::RectTransform* root() const;
    engine::GameObject* rootObject() const;
    int ItemIndex = -1;

    // Clones `itemPrefab` under `parent` as this holder's root.
    void Init(const engine::GameObject& itemPrefab, engine::Transform* parent, int itemIndex,
              bool activateRootGameObject = true, bool callCollectViews = true);
    // Takes an existing object as the root (grid cell groups are made, not cloned).
    void InitWithRoot(std::shared_ptr<engine::GameObject> root, int itemIndex, bool callCollectViews = true);
    // Finds the views the holder fills; called once, at set-up.
    virtual void CollectViews() {}
    // Around a measurement: the list marks the holder, lays its root out and
    // reads the root's size, then unmarks it.
    virtual void MarkForRebuild() { marked_for_rebuild_ = true; }
    virtual void UnmarkForRebuild() { marked_for_rebuild_ = false; }
    bool IsMarkedForRebuild() const { return marked_for_rebuild_; }

private:
    friend class ListViewBase;
    std::weak_ptr<engine::GameObject> root_;
    // The list asks for the root many times a frame: raw copies, trusted
    // only while root_ has not expired.
    engine::GameObject* root_raw_ = nullptr;
    mutable engine::Transform* rt_of_ = nullptr;
    mutable engine::RectTransform* rt_ = nullptr;
    bool marked_for_rebuild_ = false;
    bool needs_measure_ = false;
};

// One cell of a grid: its root and the child that holds its content.
class CellViewsHolder : public BaseItemViewsHolder {
public:
    // The child named "Views", else the first child, else the root itself.
    engine::RectTransform* views() const;
    void CollectViews() override;

private:
    std::weak_ptr<engine::GameObject> views_;
};

}  // namespace framework::listview
