/*
 * Ties a holder to its root object and hands out that root and its rectangle while they exist.
 * Init clones a template and passes the clone to InitWithRoot, which keeps it weakly and, when
 * asked, runs CollectViews. A cell uses that step to pick its content child.
 */
#include "framework/listview/views_holder.hpp"

#include "engine/engine.hpp"
#include "engine/object.hpp"

namespace framework::listview {

engine::GameObject* BaseItemViewsHolder::rootObject() const {
    // The weak pointer is tested before the raw one is dereferenced, since calling IsDestroyed on
    // freed memory would be undefined; a destroyed object may still be referenced, hence both
    // tests.
    return root_raw_ && !root_.expired() && !root_raw_->IsDestroyed() ? root_raw_ : nullptr;
}

engine::RectTransform* BaseItemViewsHolder::root() const {
    auto* go = rootObject();
    if (!go) return nullptr;
    if (go->transform() != rt_of_) {
        rt_of_ = go->transform();
        rt_ = dynamic_cast<engine::RectTransform*>(rt_of_);
    }
    return rt_;
}

void BaseItemViewsHolder::Init(const engine::GameObject& itemPrefab, engine::Transform* parent, int itemIndex,
                               bool activateRootGameObject, bool callCollectViews) {
    auto clone = engine::Engine::Instantiate(itemPrefab, parent);
    clone->SetActive(activateRootGameObject);
    try {
        InitWithRoot(clone, itemIndex, callCollectViews);
    } catch (...) {
        // A template the holder cannot use leaves no stray clone behind.
        root_.reset();
        root_raw_ = nullptr;
        engine::Engine::Destroy(clone.get());
        throw;
    }
}

void BaseItemViewsHolder::InitWithRoot(std::shared_ptr<engine::GameObject> root, int itemIndex, bool callCollectViews) {
    root_ = root;
    root_raw_ = root.get();
    // Makes root() cast again, as a new root's transform could sit at the address of an old one.
    rt_of_ = nullptr;
    ItemIndex = itemIndex;
    if (callCollectViews) CollectViews();
}

engine::RectTransform* CellViewsHolder::views() const {
    auto go = engine::Alive(views_);
    return go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
}

void CellViewsHolder::CollectViews() {
    BaseItemViewsHolder::CollectViews();
    views_.reset();
    auto* go = rootObject();
    if (!go) return;
    engine::Transform* t = go->transform()->Find("Views");
    if (!t && go->transform()->childCount() > 0) t = go->transform()->GetChild(0);
    views_ = t ? t->gameObject()->SharedFromThis() : go->SharedFromThis();
}

}  // namespace framework::listview
