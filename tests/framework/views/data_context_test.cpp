/*
 * Covers what a view is bound to and the objects that carry it: change notices for the data
 * context, type-erased object references, parameter bundles and the alert dialog's view model.
 * Notices are recorded in lists as they arrive, so both their order and their number are compared.
 * A recurring rule is identity: one object reached through its class or through a contract counts
 * as the same object, and setting an equal value again tells nobody.
 */
#include <gtest/gtest.h>

#include "framework/views/alert_dialog_view_model.hpp"
#include "framework/views/object_ref.hpp"
#include "framework/views/parameter_bundle.hpp"
#include "framework/views/ui_view.hpp"
#include "views_fixture.hpp"

using namespace framework;
using viewtest::ViewsTest;

namespace {

// A view that records, at the moment it is told, which context it sees.
class RecordingView : public UIView {
public:
    // Raw addresses are kept for comparison and not dereferenced, so the list does not keep an old
    // context alive.
    std::vector<const void*> seen;

protected:
    // Reads the context during the call, which shows that the new object is already in place when
    // the view is told.
    void OnDataContextChanged() override { seen.push_back(DataContext().Address()); }
};

// A class with no base, to show that a context need not implement any contract.
struct Plain {
    int value = 0;
};

}  // namespace

TEST_F(ViewsTest, DataContextChangeReachesTheViewThenItsSubscribersOnlyWhenTheObjectChanges) {
    auto go = engine::GameObject::Create("View", scene.get());
    auto view = go->AddComponent<RecordingView>();
    std::vector<std::string> order;
    // The text includes how many hook calls the view has had so far. "hook 1" for the first change
    // therefore proves that the view was told before its subscribers.
    int token = view->AddDataContextChanged([&](UIView& v) {
        EXPECT_EQ(&v, view.get());
        order.push_back("subscriber saw hook " + std::to_string(view->seen.size()));
    });
    auto first = std::make_shared<AlertDialogViewModel>();
    auto second = std::make_shared<Plain>();

    view->SetDataContext(first);
    // The same object through its contract is no change.
    view->SetDataContext(std::static_pointer_cast<IViewModel>(first));
    view->SetDataContext(second);
    // Removed before the last change, so the view sees three changes and the subscriber only two.
    view->RemoveDataContextChanged(token);
    // Clearing the context counts as a change and is recorded as a null address.
    view->SetDataContext(nullptr);

    EXPECT_EQ(view->seen, (std::vector<const void*>{first.get(), second.get(), nullptr}));
    EXPECT_EQ(order, (std::vector<std::string>{"subscriber saw hook 1", "subscriber saw hook 2"}));
}

TEST_F(ViewsTest, ClonedViewKeepsItsAnimationsButNotItsDataContext) {
    auto go = engine::GameObject::Create("View");
    auto view = go->AddComponent<UIView>();
    // Counted through a captured reference, so a play on the copy shows up here.
    int plays = 0;
    view->SetEnterAnimation([&](UIView&, std::function<void()>, std::function<void()>) { ++plays; });
    view->SetDataContext(std::make_shared<Plain>());
    // The animation is set on the component in code before copying, so it can reach the clone only
    // if cloning carries it over.
    auto copy = engine::Engine::Instantiate(*go)->GetComponentShared<UIView>();
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->DataContext());
    // Fatal, because the next line calls the stored function and an empty one would throw.
    ASSERT_TRUE(copy->EnterAnimation());
    copy->EnterAnimation()(*copy, {}, {});
    EXPECT_EQ(plays, 1);
}

TEST(ObjectRef, FindsTheObjectAsItsClassOrThroughItsContracts) {
    auto vm = std::make_shared<AlertDialogViewModel>();
    // Made from a pointer to the contract, so the class behind it has to be found at run time.
    ObjectRef viaContract = std::static_pointer_cast<IViewModel>(vm);
    EXPECT_EQ(viaContract.As<AlertDialogViewModel>(), vm);
    // Compared with a static cast because a base part may sit at another address than the object
    // itself.
    EXPECT_EQ(viaContract.As<IObservableObject>().get(), static_cast<IObservableObject*>(vm.get()));
    EXPECT_EQ(viaContract, ObjectRef(vm));
    // The type reported is that of the object and not of the pointer it was given as.
    EXPECT_EQ(viaContract.Type(), std::type_index(typeid(AlertDialogViewModel)));

    auto go = engine::GameObject::Create("G");
    ObjectRef object = std::static_pointer_cast<engine::Object>(go);
    EXPECT_EQ(object.As<engine::GameObject>(), go);
    // Asking for an unrelated class gives null and does not throw. An empty reference behaves the
    // same way, as the last line shows.
    EXPECT_EQ(object.As<AlertDialogViewModel>(), nullptr);

    auto plain = std::make_shared<Plain>();
    ObjectRef p = plain;
    EXPECT_EQ(p.As<Plain>(), plain);
    EXPECT_EQ(p.As<int>(), nullptr);
    EXPECT_FALSE(ObjectRef());
    EXPECT_EQ(ObjectRef().As<Plain>(), nullptr);
}

TEST(ParameterBundle, KeepsEachKindAndConvertsOnlyBetweenNumbers) {
    ParameterBundle b;
    b.Put("flag", true);
    b.Put("count", 3);
    b.Put("ratio", 0.5);
    // A string literal must be stored as text. A pointer also converts to bool, so a careless
    // overload would keep it as true.
    b.Put("name", "dialog");
    auto plain = std::make_shared<Plain>();
    b.Put("model", ObjectRef(plain));

    EXPECT_TRUE(std::holds_alternative<bool>(*b.Find("flag")));
    EXPECT_TRUE(std::holds_alternative<double>(*b.Find("ratio")));
    EXPECT_EQ(b.Get<bool>("flag"), true);
    // Stored as an integer and read as a double. The other way round the fraction is cut off, so
    // 0.5 reads as 0.
    EXPECT_EQ(b.Get<double>("count"), 3.0);
    EXPECT_EQ(b.Get<int>("ratio"), 0);
    EXPECT_EQ(b.Get<std::string>("name"), "dialog");
    EXPECT_EQ(b.Get<ObjectRef>("model").As<Plain>(), plain);
    // Another kind or an absent key gives the fallback.
    EXPECT_EQ(b.Get<int>("name", -1), -1);
    // A number is not turned into text: the stored 3 gives the fallback and not "3".
    EXPECT_EQ(b.Get<std::string>("count", "none"), "none");
    EXPECT_EQ(b.Get<bool>("missing", true), true);
    // The keys come back in alphabetical order and not in the order they were put.
    EXPECT_EQ(b.Keys(), (std::vector<std::string>{"count", "flag", "model", "name", "ratio"}));
}

TEST(AlertDialogViewModel, TheFirstPressClosesItAndLaterPressesAreIgnored) {
    AlertDialogViewModel vm;
    std::vector<std::string> changes;
    vm.AddPropertyChanged([&](IObservableObject&, const std::string& name) { changes.push_back(name); });
    std::vector<int> clicks;
    vm.SetClick([&](int which) { clicks.push_back(which); });
    vm.SetTitle("T");
    // The same title again is no change, so "Title" appears once in the list below.
    vm.SetTitle("T");
    vm.OnClick(AlertDialogButton::Negative);
    // Comes after the dialog has closed, so it changes neither the result nor the list of clicks.
    vm.OnClick(AlertDialogButton::Positive);
    EXPECT_EQ(vm.Result(), AlertDialogButton::Negative);
    EXPECT_TRUE(vm.Closed());
    EXPECT_EQ(clicks, std::vector<int>{AlertDialogButton::Negative});
    // The result is announced before the closing, so an observer that reacts to "Closed" can
    // already read which button was pressed.
    EXPECT_EQ(changes, (std::vector<std::string>{"Title", "Result", "Closed"}));
}

TEST(AlertDialogViewModel, AFailingClickHandlerStillClosesIt) {
    AlertDialogViewModel vm;
    vm.SetClick([](int) { throw engine::InvalidOperationException("click broke"); });
    // The handler's error reaches the caller of OnClick and is not swallowed.
    EXPECT_THROW(vm.OnClick(AlertDialogButton::Positive), engine::InvalidOperationException);
    // The state is set in spite of the error. Otherwise a broken handler would leave a dialog that
    // cannot be dismissed.
    EXPECT_TRUE(vm.Closed());
    EXPECT_EQ(vm.Result(), AlertDialogButton::Positive);
}
