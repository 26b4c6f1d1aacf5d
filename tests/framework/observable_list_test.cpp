// The observable list: what each change announces (kind, elements, indices)
// after making it, the property changes before it, bad indices, and changes
// refused while an announcement to several handlers runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/exceptions.hpp"
#include "framework/observable_list.hpp"

namespace {

using framework::NotifyCollectionChangedAction;
using framework::NotifyCollectionChangedEventArgs;
using framework::ObjectRef;
using framework::ObservableList;

struct Item {
    std::string name;
};

// Lists of named elements, so contents and announcements read as text.
struct Fixture {
    // Holds on to the elements made, including those since removed from the list, so that Find can
    // still hand out the very same object.
    std::vector<std::shared_ptr<Item>> pool;
    std::shared_ptr<ObservableList> list = std::make_shared<ObservableList>();
    std::vector<NotifyCollectionChangedEventArgs> heard;
    std::vector<std::string> properties;

    // One letter makes one element: "abc" gives a, b and c. The handlers are attached only after
    // the list is filled, so heard and properties start out empty. They capture this, so a Fixture
    // must stay where it was built and not be copied or moved.
    explicit Fixture(const std::string& initial) {
        for (char c : initial) list->Add(Make(std::string(1, c)));
        list->AddCollectionChanged([this](auto&, const NotifyCollectionChangedEventArgs& e) { heard.push_back(e); });
        list->AddPropertyChanged([this](auto&, const std::string& p) { properties.push_back(p); });
    }
    ObjectRef Make(const std::string& name) {
        pool.push_back(std::make_shared<Item>(Item{name}));
        return ObjectRef(pool.back());
    }
    // Gives the first element made with that name, or an empty reference when there is none.
    // Removal compares objects, not names, so a test must get the element from here instead of
    // making a new one.
    ObjectRef Find(const std::string& name) const {
        for (auto& p : pool)
            if (p->name == name) return ObjectRef(p);
        return {};
    }
    static std::string Names(const std::vector<ObjectRef>& refs) {
        std::string s;
        for (auto& r : refs) s += r.As<Item>()->name;
        return s;
    }
    std::string Contents() const { return Names(list->Items()); }
};

// One change to a list of a, b and c, with the announcement it must cause. A side that does not
// apply has no items and the index -1.
struct ChangeCase {
    const char* what;
    std::function<void(Fixture&)> change;
    std::string contents;
    NotifyCollectionChangedAction action;
    std::string newItems;
    int newIndex;
    std::string oldItems;
    int oldIndex;
    bool countChanged;
};

TEST(ObservableListTest, EachChangeAnnouncesItsKindElementsAndIndicesAfterMakingIt) {
    using A = NotifyCollectionChangedAction;
    // Indices of a move are those before and after it: taking a from 0 leaves "bc", and putting it
    // back at 2 gives "bca". RemoveRange takes a start and a count, so (1, 2) removes b and c.
    // Clear announces a reset, which does not list the elements that went.
    const std::vector<ChangeCase> cases = {
        {"add at the end", [](Fixture& f) { f.list->Add(f.Make("x")); }, "abcx", A::Add, "x", 3, "", -1, true},
        {"insert three at 2",
         [](Fixture& f) { f.list->InsertRange(2, {f.Make("x"), f.Make("y"), f.Make("z")}); }, "abxyzc", A::Add,
         "xyz", 2, "", -1, true},
        {"insert at 0", [](Fixture& f) { f.list->Insert(0, f.Make("x")); }, "xabc", A::Add, "x", 0, "", -1, true},
        {"remove at 0", [](Fixture& f) { f.list->RemoveAt(0); }, "bc", A::Remove, "", -1, "a", 0, true},
        {"remove a range", [](Fixture& f) { f.list->RemoveRange(1, 2); }, "a", A::Remove, "", -1, "bc", 1, true},
        {"remove by element", [](Fixture& f) { EXPECT_TRUE(f.list->Remove(f.Find("c"))); }, "ab", A::Remove, "",
         -1, "c", 2, true},
        {"replace", [](Fixture& f) { f.list->Set(1, f.Make("x")); }, "axc", A::Replace, "x", 1, "b", 1, false},
        {"move forward", [](Fixture& f) { f.list->Move(0, 2); }, "bca", A::Move, "a", 2, "a", 0, false},
        {"clear", [](Fixture& f) { f.list->Clear(); }, "", A::Reset, "", -1, "", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f("abc");
        // Handlers see the list as already changed.
        std::string seen;
        // The local handler only reads the list. It runs next to the fixture's own, and with two
        // handlers attached a change from inside one would be refused.
        f.list->AddCollectionChanged([&](auto&, auto&) { seen = f.Contents(); });
        c.change(f);
        EXPECT_EQ(f.Contents(), c.contents);
        EXPECT_EQ(seen, c.contents);
        // A change of several elements is still a single announcement. This must be an assertion
        // that stops the test, because the next line reads the first one.
        ASSERT_EQ(f.heard.size(), 1u);
        const auto& e = f.heard[0];
        EXPECT_EQ(e.Action, c.action);
        EXPECT_EQ(Fixture::Names(e.NewItems), c.newItems);
        EXPECT_EQ(e.NewStartingIndex, c.newIndex);
        EXPECT_EQ(Fixture::Names(e.OldItems), c.oldItems);
        EXPECT_EQ(e.OldStartingIndex, c.oldIndex);
        // "Item[]" is announced for every change in the table, and "Count" comes before it only
        // when the number of elements differs. Replace and move keep that number, so they announce
        // "Item[]" alone.
        std::vector<std::string> props = {"Item[]"};
        if (c.countChanged) props.insert(props.begin(), "Count");
        EXPECT_EQ(f.properties, props);
    }
}

// An empty range, a count of zero and a move onto the same index are valid calls, so they must
// neither throw nor announce.
TEST(ObservableListTest, ChangesThatChangeNothingAnnounceNothing) {
    Fixture f("abc");
    f.list->InsertRange(1, {});
    f.list->RemoveRange(2, 0);
    f.list->Move(1, 1);
    EXPECT_FALSE(f.list->Remove(ObjectRef(std::make_shared<Item>(Item{"a"}))));  // equal name, other object
    EXPECT_TRUE(f.heard.empty());
    EXPECT_EQ(f.Contents(), "abc");
}

TEST(ObservableListTest, BadIndicesThrowAndLeaveTheListAlone) {
    // The limits differ by call. Insert may use the count itself as its index, so 4 is the first
    // bad value for three elements, while the calls that need an existing element already fail at
    // 3. RemoveRange(2, 2) would end at 4 and must not remove the one element that is in range.
    const std::vector<std::pair<const char*, std::function<void(Fixture&)>>> cases = {
        {"insert past the end", [](Fixture& f) { f.list->Insert(4, f.Make("x")); }},
        {"insert before 0", [](Fixture& f) { f.list->Insert(-1, f.Make("x")); }},
        {"remove at the count", [](Fixture& f) { f.list->RemoveAt(3); }},
        {"remove a range past the end", [](Fixture& f) { f.list->RemoveRange(2, 2); }},
        {"remove a negative count", [](Fixture& f) { f.list->RemoveRange(0, -1); }},
        {"replace past the end", [](Fixture& f) { f.list->Set(3, f.Make("x")); }},
        {"move to the count", [](Fixture& f) { f.list->Move(0, 3); }},
        {"read past the end", [](Fixture& f) { f.list->At(3); }},
        {"read before 0", [](Fixture& f) { f.list->At(-1); }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        Fixture f("abc");
        EXPECT_THROW(change(f), engine::ArgumentOutOfRangeException);
        EXPECT_EQ(f.Contents(), "abc");
        EXPECT_TRUE(f.heard.empty());
    }
}

TEST(ObservableListTest, ARemovedHandlerHearsNothingMore) {
    Fixture f("");
    int calls = 0;
    int token = f.list->AddCollectionChanged([&](auto&, auto&) { ++calls; });
    f.list->Add(f.Make("a"));
    // A token works once: the first removal finds the handler, the second reports that there is
    // nothing left to remove. The fixture's own handler stays attached and hears both additions,
    // against one for the removed handler.
    EXPECT_TRUE(f.list->RemoveCollectionChanged(token));
    EXPECT_FALSE(f.list->RemoveCollectionChanged(token));
    f.list->Add(f.Make("b"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.heard.size(), 2u);
}

TEST(ObservableListTest, AHandlerMayChangeTheListOnlyWhenItIsTheOnlyOne) {
    // Alone, a handler may react by changing the list (the change nests).
    auto alone = std::make_shared<ObservableList>();
    // The handler captures a plain pointer, because a shared one stored inside the list it points
    // to would keep that list alive forever.
    ObservableList* self = alone.get();
    alone->AddCollectionChanged([self](auto&, const NotifyCollectionChangedEventArgs& e) {
        // The limit ends the nesting: the outer call makes the count 1, the handler adds the same
        // object again for 2, then again for 3, and stops there. A list may thus hold one object
        // several times.
        if (self->Count() < 3) self->Add(e.NewItems[0]);
    });
    alone->Add(ObjectRef(std::make_shared<Item>(Item{"a"})));
    EXPECT_EQ(alone->Count(), 3);

    // With a second handler, the second would hear the changes out of order.
    Fixture f("a");
    // The fixture already attached one handler, so this is the second, and its Add is refused
    // while the announcement runs.
    f.list->AddCollectionChanged([&](auto&, auto&) { f.list->Add(f.Make("z")); });
    EXPECT_THROW(f.list->Add(f.Make("b")), engine::InvalidOperationException);
    // The exception passes out through the outer Add, but b was in the list before the
    // announcement began and is not taken out again. Only z is missing.
    EXPECT_EQ(f.Contents(), "ab");
    // After the failed announcement the list takes changes again.
    f.list->RemoveCollectionChanged(2);
    // The ban on changes must be lifted even when a handler throws, or this call would be refused
    // as well. Token 2 must be that of the handler added above: left in place, it would try to add
    // during this removal and throw again.
    EXPECT_NO_THROW(f.list->RemoveAt(0));
}

// Both calls must give the same pointer, not just equal contents. The list offers no change
// notifications, so code that looks for that interface finds none to subscribe to.
TEST(ObservableListTest, TheEmptyListIsSharedAndHasNoElements) {
    const auto& empty = framework::EmptyList();
    EXPECT_EQ(empty, framework::EmptyList());
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_THROW(empty->At(0), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(dynamic_cast<framework::INotifyCollectionChanged*>(empty.get()), nullptr);
    // As a data context it is found again as a list.
    EXPECT_EQ(ObjectRef(empty).As<framework::IList>(), empty);
}

}  // namespace
