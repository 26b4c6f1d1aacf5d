// The list and grid binding adapters over the real recycling list: which
// count changes Items and its announcements cause, which element each
// visible row or cell gets as its data context, nested adapters, the
// warnings, destruction, and bad counts and indices.
#include <gtest/gtest.h>

#include <functional>

#include "adapters_fixture.hpp"
#include "engine/exceptions.hpp"
#include "engine/object_tree.hpp"
#include "engine/ui/content_size_fitter.hpp"
#include "framework/views/register_view_components.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "ui/adapters/register_list_adapter_components.hpp"

namespace adapters_test {
namespace {

using framework::ListItemViewHolder;
using framework::NotifyCollectionChangedAction;
using framework::listview::ItemCountChangeMode;
using Calls = std::vector<std::string>;

// The adapter finishes its set-up in the first frame, not when it is created. Until then neither
// SetItems nor an announcement reaches the recorder, and the single reset then counts the list as
// it stands: three letters plus "d" gives 4.
TEST_F(AdaptersTest, ItemsSetBeforeTheSetUpAreCountedWhenItFinishes) {
    auto* list = MakeAdapter<RecordingList>(ViewRow());
    auto items = Letters("abc");
    list->SetItems(items);
    items->Add(Make("d"));  // announced before the set-up: ignored
    EXPECT_EQ(list->Take(), Calls{});
    eng->Step();
    EXPECT_EQ(list->Take(), Calls{"reset 4"});
    EXPECT_EQ(Shown(*list), "0:a 1:b 2:c 3:d");
}

TEST_F(AdaptersTest, TheSameListAgainNeitherResetsNorAttachesTwice) {
    auto* list = MakeAdapter<RecordingList>(ViewRow());
    eng->Step();
    auto items = Letters("abc");
    list->SetItems(items);
    list->SetItems(items);
    // "reset 0" comes from the set-up in the frame above, when there was no list yet. "reset 3" is
    // the first SetItems; the second, with the same object, adds nothing.
    EXPECT_EQ(list->Take(), Calls({"reset 0", "reset 3"}));
    EXPECT_EQ(items->HandlerCount(), 1u);
    items->Add(Make("d"));
    // A handler attached twice would record this insert twice.
    EXPECT_EQ(list->Take(), Calls{"insert 3+1"});
}

TEST_F(AdaptersTest, AReplacedListsChangesNoLongerArrive) {
    auto* list = MakeAdapter<RecordingList>(ViewRow());
    eng->Step();
    auto first = Letters("abc"), second = Letters("xy");
    list->SetItems(first);
    list->SetItems(second);
    // SetItems must take its handler off the old list, or that list's changes would alter the row
    // count of the new one.
    EXPECT_EQ(first->HandlerCount(), 0u);
    list->Take();
    first->Add(Make("d"));
    EXPECT_EQ(list->Take(), Calls{});
    second->Add(Make("z"));
    EXPECT_EQ(list->Take(), Calls{"insert 2+1"});
    EXPECT_EQ(Shown(*list), "0:x 1:y 2:z");
    // A null list is allowed: it detaches the current one and empties the rows with one reset.
    list->SetItems(nullptr);
    EXPECT_EQ(list->Take(), Calls{"reset 0"});
    EXPECT_EQ(second->HandlerCount(), 0u);
}

// One change to a six-element list "abcdef". `calls` is written as it looks with both flags on,
// and `shown` is the rows in view with them off. Five rows of 20 pixels fill the 100-pixel view,
// so the sixth element is missing from `shown`.
struct AnnouncedCase {
    const char* what;
    // The second argument makes a named element; the test passes the fixture's Make through it,
    // since these lambdas are built without access to the fixture.
    std::function<void(ObservableList&, const std::function<ObjectRef(std::string)>&)> change;
    Calls calls;
    std::string shown;
};

TEST_F(AdaptersTest, AnnouncedChangesInsertOrRemoveRowsAndEverythingElseResets) {
    const std::vector<AnnouncedCase> cases = {
        {"three added at 2",
         [](ObservableList& l, auto& make) { l.InsertRange(2, {make("x"), make("y"), make("z")}); },
         {"insert 2+3 end keep"}, "0:a 1:b 2:x 3:y 4:z"},
        {"one removed at 0", [](ObservableList& l, auto&) { l.RemoveAt(0); }, {"remove 0+1 end keep"},
         "0:b 1:c 2:d 3:e 4:f"},
        {"one replaced", [](ObservableList& l, auto& make) { l.Set(1, make("x")); }, {"reset 6 end keep"},
         "0:a 1:x 2:c 3:d 4:e"},
        {"one moved", [](ObservableList& l, auto&) { l.Move(0, 5); }, {"reset 6 end keep"}, "0:b 1:c 2:d 3:e 4:f"},
        {"cleared", [](ObservableList& l, auto&) { l.Clear(); }, {"reset 0 end keep"}, ""},
    };
    // With the flags off the rows stay in place; with them on, the list
    // keeps its end edge (and scrolls), so only the calls are compared.
    for (bool flags : {false, true}) {
        // Every case gets an adapter and a list of its own, so no scroll position or row count
        // carries over from the case before.
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (flags ? " with the flags" : ""));
            auto* list = MakeAdapter<RecordingList>(ViewRow());
            list->_Params.contentPanelEndEdgeStationary = flags;
            list->_Params.keepVelocity = flags;
            eng->Step();
            auto items = Letters("abcdef");
            list->SetItems(items);
            // Drops the resets of the set-up and of SetItems, leaving just the calls of the change
            // itself.
            list->Take();
            c.change(*items, [this](const std::string& n) { return Make(n); });
            Calls expected = c.calls;
            // Cuts the flag text off the expected calls: "insert 2+3 end keep" becomes "insert
            // 2+3". This works because each `calls` entry in the table contains " end".
            if (!flags)
                for (auto& call : expected) call = call.substr(0, call.find(" end"));
            EXPECT_EQ(list->Take(), expected);
            EXPECT_EQ(list->GetItemsCount(), items->Count());
            if (!flags) {
                EXPECT_EQ(Shown(*list), c.shown);
            }
            // Destroying the list and stepping a frame clears it off the canvas before the next
            // case adds its own.
            engine::Engine::Destroy(list->gameObject());
            eng->Step();
        }
    }
}

TEST_F(AdaptersTest, AListThatAnnouncesNothingKeepsTheRowCountUntilAReset) {
    auto* list = MakeAdapter<RecordingList>(ViewRow());
    eng->Step();
    auto plain = std::make_shared<PlainList>();
    plain->items = {Make("a"), Make("b")};
    list->SetItems(plain);
    plain->items.push_back(Make("c"));
    // Setting the same object again is ignored even though it has grown, so the adapter still
    // counts 2 rows for a list of 3.
    list->SetItems(plain);
    eng->Step();
    EXPECT_EQ(list->GetItemsCount(), 2);
    EXPECT_EQ(list->Take(), Calls({"reset 0", "reset 2"}));

    // A direct reset is how the owner of a silent list brings the row count up to date.
    list->ChangeItemsCount(ItemCountChangeMode::RESET, plain->Count());
    EXPECT_EQ(Shown(*list), "0:a 1:b 2:c");

    // A row past the list's end (it shrank unannounced) shows none.
    plain->items.pop_back();
    // The list is back to two elements while the adapter counts three rows, so this asks for a
    // fourth. Row 2 still shows "c" because an insert after it does not fill it again; row 3 is
    // filled now, finds no element and gets an empty data context.
    list->ChangeItemsCount(ItemCountChangeMode::INSERT, 1, 3);
    EXPECT_EQ(Shown(*list), "0:a 1:b 2:c 3:-");

    list->Take();
    // Swapping one list for another gives a single reset to the new count, with no "reset 0" in
    // between.
    list->SetItems(Letters("xy"));
    EXPECT_EQ(list->Take(), Calls{"reset 2"});
}

TEST_F(AdaptersTest, NestedAdaptersShowListElementsAndAnEmptyListOtherwise) {
    // Each row is a scroll view holding an adapter of its own.
    auto row = Template("Row");
    row->AddComponent<engine::ScrollRect>();
    auto content = Child(*row, "Content");
    auto nested = row->AddComponent<ListViewBindingAdapter>();
    nested->_Params.content = std::static_pointer_cast<engine::RectTransform>(content->transform_shared());
    nested->_Params.itemPrefab = ViewRow("Inner");
    nested->_Params.defaultItemSize = 10;
    auto* list = MakeAdapter<ListViewBindingAdapter>(row);
    eng->Step();

    auto inner = Letters("pq");
    // One element for each way a nested row can be filled: a list, an object that is no list, and
    // null.
    auto items = std::make_shared<ObservableList>(std::vector<ObjectRef>{ObjectRef(inner), Make("a"), nullptr});
    list->SetItems(items);
    // The adapters inside the cloned rows finish their own set-up in a frame, as any adapter does,
    // so frames must run before their rows are looked at.
    eng->Step();
    eng->Step();
    // The row must be in view: the holder is used without a null check.
    auto adapterOf = [&](int row) {
        return dynamic_cast<ListViewBindingAdapter*>(list->GetItemViewsHolderIfVisible(row)->bindingAdapter());
    };
    ASSERT_NE(adapterOf(0), nullptr);
    EXPECT_EQ(adapterOf(0)->Items(), inner);
    // Inner rows are 10 pixels high in a row of 20, so two of them fit.
    EXPECT_EQ(Shown(*adapterOf(0)), "0:p 1:q");
    // Its content panel is the row's own clone, not the template's.
    EXPECT_EQ(adapterOf(0)->contentPanel()->gameObject()->transform()->parent(),
              list->GetItemViewsHolderIfVisible(0)->root());
    // Both the object that is no list and the null element give the nested adapter the same shared
    // empty list, so a recycled row cannot go on showing an earlier element's rows.
    EXPECT_EQ(adapterOf(1)->Items(), ListItemViewHolder::EMPTY_LIST);
    EXPECT_EQ(adapterOf(2)->Items(), ListItemViewHolder::EMPTY_LIST);
    EXPECT_EQ(adapterOf(1)->GetItemsCount(), 0);
    // Only the element that is something other than a list is warned about.
    EXPECT_EQ(Warnings("The DataContext must be a list object."), 1);

    // The nested list follows its own list's changes.
    inner->Insert(0, Make("r"));
    // The count follows the insert to 3, but just two rows fit, so "q" drops out of view.
    EXPECT_EQ(adapterOf(0)->GetItemsCount(), 3);
    EXPECT_EQ(Shown(*adapterOf(0)), "0:r 1:p");
}

TEST_F(AdaptersTest, ItemTemplatesWithoutViewOrAdapterAreWarnedAboutPerHolder) {
    auto* list = MakeAdapter<ListViewBindingAdapter>(Template("Bare"));
    auto* grid = MakeAdapter<GridViewBindingAdapter>(Template("BareCell"));
    // Cells are made by whole groups: three elements at two per group need two groups, hence four
    // cells and four warnings below, one of them for a cell without an element.
    grid->_Params.cellsPerGroup = 2;
    eng->Step();
    list->SetItems(Letters("abc"));
    grid->SetItems(Letters("abc"));
    EXPECT_EQ(Warnings("The ListView's Item named 'Bare' is missing view script."), 3);
    EXPECT_EQ(Warnings("The GridView's Item named 'BareCell' is missing view script."), 4);
    // A missing view leads to a warning, not a missing row.
    EXPECT_EQ(list->VisibleItemsCount(), 3);
}

TEST_F(AdaptersTest, DestroyingTheAdapterDetachesIt) {
    auto* list = MakeAdapter<ListViewBindingAdapter>(ViewRow());
    auto* grid = MakeAdapter<GridViewBindingAdapter>(ViewRow("Cell"));
    eng->Step();
    auto items = Letters("abc");
    list->SetItems(items);
    grid->SetItems(items);
    // One handler from each adapter, both on the same list.
    EXPECT_EQ(items->HandlerCount(), 2u);
    // Kept alive here, so only the destruction itself can detach them.
    auto keepList = list->shared_from_this(), keepGrid = grid->shared_from_this();
    engine::Engine::Destroy(list->gameObject());
    engine::Engine::Destroy(grid->gameObject());
    eng->Step();
    EXPECT_EQ(items->HandlerCount(), 0u);
    items->Add(Make("d"));
    items->Clear();
    // The count stays at the last value before destruction. Had a handler survived, the add would
    // have made it 4 and the clear 0.
    EXPECT_EQ(list->GetItemsCount(), 3);
}

// Cells share rows, so the grid does not pass an insert or removal on as such: each change to the
// list arrives at the recorder as a reset to the new count.
TEST_F(AdaptersTest, GridCellsGetTheirElementsAndEveryChangeResets) {
    // The view sits on the cell's views child, not its root.
    auto cell = Template("Cell");
    Child(*cell, "Views")->AddComponent<UIView>();
    auto* grid = MakeAdapter<RecordingGrid>(cell);
    grid->_Params.cellsPerGroup = 3;
    grid->_Params.contentPanelEndEdgeStationary = true;
    eng->Step();
    auto items = Letters("abcde");
    grid->SetItems(items);
    auto shown = [&] {
        std::string s;
        for (int i = 0; i < grid->GetItemsCount(); ++i) {
            // Looks a cell up by its item index, not by its group. A cell that is out of view or
            // has no view turns into "?", so a gap shows up in the compared string.
            auto* h = static_cast<framework::GridCellViewHolder*>(grid->GetCellViewsHolderIfVisible(i));
            s += h && h->view() ? NameOf(h->view()->DataContext()) : "?";
        }
        return s;
    };
    EXPECT_EQ(shown(), "abcde");
    items->Insert(1, Make("x"));   // an add falls back with both flags false
    items->RemoveAt(0);            // a removal keeps the settings' flags
    items->Set(0, Make("y"));
    // In order: the set-up, SetItems, the insert, the removal and the replacement. Just the insert
    // lacks " end", although the setting is on throughout.
    EXPECT_EQ(grid->Take(), Calls({"reset 0 end", "reset 5 end", "reset 6", "reset 5 end", "reset 5 end"}));
    // "abcde" becomes "axbcde", then "xbcde", and last "ybcde".
    EXPECT_EQ(shown(), "ybcde");
}

TEST_F(AdaptersTest, ARowsContentSizeFitterIsEnabledOnlyWhileItIsMeasured) {
    auto row = ViewRow();
    row->AddComponent<engine::ContentSizeFitter>()->SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    auto* list = MakeAdapter<ListViewBindingAdapter>(row);
    eng->Step();
    list->SetItems(Letters("ab"));
    auto* holder = list->GetItemViewsHolderIfVisible(0);
    // Taken from the row's clone; the template has a fitter of its own that the list does not
    // show.
    auto* csf = holder->root()->gameObject()->GetComponent<engine::ContentSizeFitter>();
    EXPECT_FALSE(csf->enabled());
    // Marking turns the fitter on so that a layout pass can size the row, and unmarking turns it
    // off again; the flag and the fitter must change together.
    holder->MarkForRebuild();
    EXPECT_TRUE(csf->enabled() && holder->IsMarkedForRebuild());
    holder->UnmarkForRebuild();
    EXPECT_FALSE(csf->enabled() || holder->IsMarkedForRebuild());
    // Every fill schedules a height pass; after it the fitter is off again.
    EXPECT_TRUE(list->IsTwinPassScheduled());
    // The scheduled height pass runs within this frame.
    eng->Step();
    EXPECT_FALSE(list->IsTwinPassScheduled());
    EXPECT_FALSE(csf->enabled());
}

// A list that announces whatever it is told to, true or not.
class LyingList : public PlainList, public framework::INotifyCollectionChanged {
public:
    framework::EventSource<framework::INotifyCollectionChanged&, const framework::NotifyCollectionChangedEventArgs&> changed;
    int AddCollectionChanged(framework::CollectionChangedHandler h) override { return changed.Add(std::move(h)); }
    bool RemoveCollectionChanged(int token) override { return changed.Remove(token); }
    // Raises an event without touching `items`, so what is announced and what Count returns can
    // disagree.
    void Announce(NotifyCollectionChangedAction action, int index, int count) {
        framework::NotifyCollectionChangedEventArgs e;
        e.Action = action;
        // An add fills the new side of the event and any other action the old side; the starting
        // index below follows the same choice.
        auto& items = action == NotifyCollectionChangedAction::Add ? e.NewItems : e.OldItems;
        (action == NotifyCollectionChangedAction::Add ? e.NewStartingIndex : e.OldStartingIndex) = index;
        // The elements are null references; they are there to give the event its count.
        items.resize(static_cast<size_t>(count));
        changed.Raise(*this, e);
    }
};

TEST_F(AdaptersTest, BadCountsAndIndicesGiveClearErrorsOrWarnings) {
    auto* list = MakeAdapter<RecordingList>(ViewRow());
    eng->Step();
    auto lying = std::make_shared<LyingList>();
    lying->items = {Make("a"), Make("b"), Make("c")};
    list->SetItems(lying);
    list->Take();

    // Announcements that do not fit the rows reset the count instead.
    using A = NotifyCollectionChangedAction;
    // Action, index, count, against three rows: an add beyond the end, an add before the start, a
    // removal of rows 2 and 3 where row 2 is the last, and a removal before the start.
    const std::vector<std::tuple<A, int, int>> misfits = {{A::Add, 9, 1}, {A::Add, -1, 2}, {A::Remove, 2, 2},
                                                          {A::Remove, -1, 1}};
    for (auto [action, index, count] : misfits) {
        lying->Announce(action, index, count);
        EXPECT_EQ(list->Take(), Calls{"reset 3"});
    }
    EXPECT_EQ(Warnings("does not fit the 3 rows shown; the count is reset to 3."), 4);
    // The warning names the count first and then the index, the reverse of the tuples above.
    EXPECT_EQ(Warnings("(an add of 1 at index 9)"), 1);

    // Count changes asked for directly throw, naming the problem.
    const std::vector<std::tuple<ItemCountChangeMode, int, int>> bad = {
        {ItemCountChangeMode::RESET, -1, -1},
        {ItemCountChangeMode::INSERT, 1, 4},
        {ItemCountChangeMode::INSERT, -2, 0},
        {ItemCountChangeMode::REMOVE, 1, 3},
        {ItemCountChangeMode::REMOVE, 4, 0},
    };
    // Here the order is mode, count, index, with three rows shown. The cases are a negative reset,
    // an insert at 4 when 3 is the last valid place, a negative insert, a removal starting at 3
    // when row 2 is the last, and a removal of 4 rows out of 3.
    for (auto [mode, count, index] : bad) {
        SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " " + std::to_string(count) + "@" + std::to_string(index));
        EXPECT_THROW(list->ChangeItemsCount(mode, count, index), engine::ArgumentOutOfRangeException);
    }
    EXPECT_THROW(list->ChangeItemsCount(static_cast<ItemCountChangeMode>(7), 1, 0), engine::ArgumentException);
    // The calls that threw changed nothing: the count and the rows are as they were before.
    EXPECT_EQ(list->GetItemsCount(), 3);
    EXPECT_EQ(Shown(*list), "0:a 1:b 2:c");
}

TEST_F(AdaptersTest, ATemplateFromJsonShowsItsItems) {
    // The JSON names its components by type, so the types must be registered before the template
    // is parsed.
    engine::RegisterUiComponents();
    framework::RegisterViewComponents();
    framework::RegisterListAdapterComponents();
    // The row template is an inactive child of the list; settings by field.
    const char* json = R"({"id": 1, "name": "List", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": {"x": 200, "y": 100}}},
        {"type": "ScrollRect"},
        {"type": "ListViewBindingAdapter", "fields": {
            "content": {"ref": 2, "component": "RectTransform"}, "itemPrefab": {"ref": 3},
            "defaultItemSize": 25, "spacing": 5, "keepVelocity": true}}],
      "children": [
        {"id": 2, "name": "Content", "components": [{"type": "RectTransform"}]},
        {"id": 3, "name": "Row", "active": false, "components": [{"type": "RectTransform"}, {"type": "UIView"}]}]})";
    auto tree = engine::ObjectTree::ParseTemplate(json, "list.prefab");
    auto go = engine::Engine::Instantiate(*tree, canvas->transform());
    auto* list = go->GetComponent<ListViewBindingAdapter>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->_Params.keepVelocity);
    // Set before the first frame, so the set-up in the step below counts these items.
    list->SetItems(Letters("abcdef"));
    eng->Step();
    // 100 pixels show rows at 0, 30, 60 and 90.
    EXPECT_EQ(Shown(*list), "0:a 1:b 2:c 3:d");
    // The "ref" to object 2 must lead to the new object's own Content child, not to the one in the
    // template tree.
    EXPECT_EQ(list->contentPanel()->gameObject()->transform()->parent(), go->transform());

    const char* badGrid = R"({"id": 1, "name": "Grid", "components": [
        {"type": "GridViewBindingAdapter", "fields": {"cellsPerGroup": 0}}]})";
    // A group size of 0 is rejected while the template is being parsed, before any object is
    // created from it.
    EXPECT_THROW(engine::ObjectTree::ParseTemplate(badGrid, "grid.prefab"), engine::ObjectTreeError);
}

}  // namespace
}  // namespace adapters_test
