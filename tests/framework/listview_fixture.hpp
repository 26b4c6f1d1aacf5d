#pragma once
// A recycling list in a running engine: a 100 × 100 viewport with a clamped
// vertical scroll view, and an item template whose root is sized by its
// content-size fitter from a block graphic of a chosen preferred height.
// The test list records every hook the list calls.
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/ui/content_size_fitter.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/ui_fixture.hpp"
#include "framework/listview/recycling_list.hpp"

namespace listview_test {

using framework::listview::BaseItemViewsHolder;
using framework::listview::BaseParamsWithPrefab;
using framework::listview::RecyclingList;

// A graphic that prefers a set height (the "content" of an item).
class Block : public engine::Cloneable<Block, engine::Graphic> {
public:
    const char* TypeName() const override { return "Block"; }
    float wanted = 20;
    float preferredHeight() const override { return wanted; }
};

struct Row : BaseItemViewsHolder {
    Block* block = nullptr;
    engine::ContentSizeFitter* csf = nullptr;
    int marks = 0;
    bool refuse = false;  // a template the holder cannot use
    void CollectViews() override {
        if (refuse) throw engine::InvalidOperationException("the row template has no block");
        block = rootObject()->GetComponent<Block>();
        csf = rootObject()->GetComponent<engine::ContentSizeFitter>();
        if (csf) csf->SetEnabled(false);
    }
    void MarkForRebuild() override {
        BaseItemViewsHolder::MarkForRebuild();
        ++marks;
        if (csf) csf->SetEnabled(true);
    }
    void UnmarkForRebuild() override {
        if (csf) csf->SetEnabled(false);
        BaseItemViewsHolder::UnmarkForRebuild();
    }
};

struct TestParams : BaseParamsWithPrefab {};

struct Journal {
    int initialized = 0, created = 0, updates = 0, heightChanged = 0, rebuilds = 0;
    // (new index, old index, was insert, at)
    std::vector<std::tuple<int, int, bool, int>> shifts;
    std::vector<int> filled;  // item indices, in fill order
};

class TestList : public engine::Cloneable<TestList, RecyclingList<TestParams, Row>> {
public:
    const char* TypeName() const override { return "TestList"; }
    Journal j;
    // Outlives the list, to be read after it is freed.
    std::shared_ptr<int> destroyed = std::make_shared<int>(0);
    // The height an item's content prefers; 20 when unset.
    std::function<float(int)> heightOf;
    std::function<void(Row&)> onUpdate;
    bool measure = true;
    bool freeze = false;
    bool refuseTemplate = false;

    using RecyclingList::RefreshVisible;

protected:
    void OnInitialized() override { ++j.initialized; }
    std::shared_ptr<Row> CreateViewsHolder(int itemIndex) override {
        ++j.created;
        auto vh = std::make_shared<Row>();
        vh->refuse = refuseTemplate;
        vh->Init(*engine::Alive(_Params.itemPrefab), contentPanel(), itemIndex, false, true);
        return vh;
    }
    void UpdateViewsHolder(Row& vh) override {
        ++j.updates;
        j.filled.push_back(vh.ItemIndex);
        vh.block->wanted = heightOf ? heightOf(vh.ItemIndex) : 20;
        if (measure) ScheduleComputeVisibilityTwinPass(freeze);
        if (onUpdate) onUpdate(vh);
    }
    void OnItemHeightChangedPreTwinPass(Row&) override { ++j.heightChanged; }
    void OnItemIndexChangedDueInsertOrRemove(Row& vh, int oldIndex, bool wasInsert, int at) override {
        j.shifts.emplace_back(vh.ItemIndex, oldIndex, wasInsert, at);
    }
    void RebuildLayoutDueToScrollViewSizeChange() override {
        ++j.rebuilds;
        RecyclingList::RebuildLayoutDueToScrollViewSizeChange();
    }
    void OnDestroy() override {
        ++*destroyed;
        RecyclingList::OnDestroy();
    }
};

class ListFixture : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        view = Add("view", 0, 0, 100, 100);
        scroll = view->AddComponent<engine::ScrollRect>().get();
        scroll->horizontal = false;
        scroll->movementType = engine::ScrollRect::MovementType::Clamped;
        content = Rt(Add("content", 0, 0, 100, 0, view));
        scroll->SetContent(content);
        prefab = Add("item", 0, 0, 100, 20, view);
        prefab->AddComponent<engine::ContentSizeFitter>()->SetVerticalFit(
            engine::ContentSizeFitter::FitMode::PreferredSize);
        prefab->AddComponent<Block>();
        prefab->SetActive(false);
        list = view->AddComponent<TestList>().get();
        list->_Params.itemPrefab = prefab->SharedFromThis();
        list->_Params.defaultItemSize = 20;
    }
    // Starts the list with `count` items and lets one frame measure them.
    void Start(int count) {
        eng->Step();
        list->ResetItems(count);
        eng->Step();
    }
    std::vector<int> VisibleIndices() const {
        std::vector<int> out;
        for (auto& vh : list->VisibleItems()) out.push_back(vh->ItemIndex);
        return out;
    }
    void ScrollContentTo(float offset) { content->SetAnchoredPosition({0, offset}); }

    engine::GameObject* view = nullptr;
    engine::GameObject* prefab = nullptr;
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    TestList* list = nullptr;
};

}  // namespace listview_test
