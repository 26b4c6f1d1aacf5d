#pragma once
// List and grid adapters on a 200 × 100 canvas: a scroll view of 200 × 100
// pixels whose rows are 20 pixels high (five visible), elements that are
// named native objects, and adapters that record every count change the
// list component receives.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/ui_fixture.hpp"
#include "framework/observable_list.hpp"
#include "framework/views/ui_view.hpp"
#include "ui/adapters/grid_view_binding_adapter.hpp"
#include "ui/adapters/list_view_binding_adapter.hpp"

namespace adapters_test {

using framework::GridViewBindingAdapter;
using framework::IList;
using framework::ListViewBindingAdapter;
using framework::ObjectRef;
using framework::ObservableList;
using framework::UIView;

struct Named {
    std::string name;
};

// Count changes as text: "reset 5", "insert 2+3", "remove 0+1", with " end"
// and " keep" for the two flags.
template <class Base>
class Recording : public Base {
public:
    std::vector<std::string> calls;
    void ResetItems(int count, bool end, bool keep) override {
        calls.push_back("reset " + std::to_string(count) + Flags(end, keep));
        Base::ResetItems(count, end, keep);
    }
    void InsertItems(int index, int count, bool end, bool keep) override {
        calls.push_back("insert " + std::to_string(index) + "+" + std::to_string(count) + Flags(end, keep));
        Base::InsertItems(index, count, end, keep);
    }
    void RemoveItems(int index, int count, bool end, bool keep) override {
        calls.push_back("remove " + std::to_string(index) + "+" + std::to_string(count) + Flags(end, keep));
        Base::RemoveItems(index, count, end, keep);
    }
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

private:
    static std::string Flags(bool end, bool keep) { return std::string(end ? " end" : "") + (keep ? " keep" : ""); }
};
using RecordingList = Recording<ListViewBindingAdapter>;
using RecordingGrid = Recording<GridViewBindingAdapter>;

// A list object that announces nothing.
class PlainList : public IList {
public:
    std::vector<ObjectRef> items;
    int Count() const override { return static_cast<int>(items.size()); }
    ObjectRef At(int index) const override { return items.at(static_cast<size_t>(index)); }
    int AddPropertyChanged(framework::PropertyChangedHandler) override { return 0; }
    bool RemovePropertyChanged(int) override { return false; }
};

class AdaptersTest : public ui_test::UiFixture {
protected:
    static constexpr float kRowHeight = 20;

    ObjectRef Make(const std::string& name) { return ObjectRef(std::make_shared<Named>(Named{name})); }
    // A list of one element per letter.
    std::shared_ptr<ObservableList> Letters(const std::string& letters) {
        auto list = std::make_shared<ObservableList>();
        for (char c : letters) list->Add(Make(std::string(1, c)));
        return list;
    }
    static std::string NameOf(const ObjectRef& r) {
        auto n = r.As<Named>();
        return n ? n->name : (r ? "?" : "-");
    }

    // A template object outside the scene (kept alive by the fixture).
    std::shared_ptr<engine::GameObject> Template(const std::string& name) {
        auto go = engine::GameObject::CreateWith<engine::RectTransform>(name);
        templates.push_back(go);
        return go;
    }
    std::shared_ptr<engine::GameObject> Child(engine::GameObject& parent, const std::string& name) {
        auto go = engine::GameObject::CreateWith<engine::RectTransform>(name);
        go->transform()->SetParent(parent.transform(), false);
        return go;
    }
    // A row template with a view on its root.
    std::shared_ptr<engine::GameObject> ViewRow(const std::string& name = "Row") {
        auto row = Template(name);
        row->AddComponent<UIView>();
        return row;
    }

    // A scroll view under `parent` (the canvas when null) with a content
    // child, and an adapter of kind A on it showing clones of `row`.
    template <class A>
    A* MakeAdapter(std::shared_ptr<engine::GameObject> row, engine::GameObject* parent = nullptr) {
        engine::GameObject* go = Add("List", 0, 0, 200, 100, parent);
        go->AddComponent<engine::ScrollRect>();
        engine::GameObject* content = Add("Content", 0, 0, 200, 0, go);
        auto adapter = go->AddComponent<A>();
        auto& p = adapter->_Params;
        p.content = std::static_pointer_cast<engine::RectTransform>(content->transform_shared());
        p.defaultItemSize = kRowHeight;
        if constexpr (std::is_base_of_v<GridViewBindingAdapter, A>)
            p.cellPrefab = row;
        else
            p.itemPrefab = row;
        return adapter.get();
    }

    // The rows in view: "index:name" of each row's data context.
    static std::string Shown(const ListViewBindingAdapter& list) {
        std::vector<std::pair<int, std::string>> rows;
        for (const auto& vh : list.VisibleItems()) {
            auto& h = static_cast<framework::ListItemViewHolder&>(*vh);
            rows.emplace_back(h.ItemIndex, h.view() ? NameOf(h.view()->DataContext()) : "no view");
        }
        std::sort(rows.begin(), rows.end());
        std::string s;
        for (auto& [i, n] : rows) s += (s.empty() ? "" : " ") + std::to_string(i) + ":" + n;
        return s;
    }

    int Warnings(const std::string& text) const {
        return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](const auto& l) {
            return l.first == engine::LogType::Warning && l.second.find(text) != std::string::npos;
        }));
    }

    std::vector<std::shared_ptr<engine::GameObject>> templates;
};

}  // namespace adapters_test
