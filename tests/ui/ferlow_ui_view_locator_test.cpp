// The view locator over real bundles: the weak template cache, the window
// forms and their manager, the asynchronous forms, the clear operations and
// broken templates.
#include "locator_fixture.hpp"

#include "engine/assets/template_asset.hpp"
#include "engine/exceptions.hpp"
#include "framework/views/ui_view.hpp"
#include "framework/views/window.hpp"

using namespace uitest;
using framework::IWindow;
using framework::UIView;
using framework::Window;

namespace {

constexpr const char* kPanel = "Assets/UI/Panel.prefab";
constexpr const char* kBig = "Assets/UI/Big.prefab";
constexpr const char* kLogin = "Assets/UI/Login/LoginWindow.prefab";

// The template object the bundle's asset holds for a path.
std::shared_ptr<engine::GameObject> TemplateOf(framework::ResourceService& resources, const std::string& path) {
    // Goes to the resource service and not through the locator, so it makes no clone and leaves
    // the locator's cache untouched.
    return resources.LoadAsset<engine::TemplateAsset>(path)->Root();
}

}  // namespace

TEST_F(LocatorTest, LoadingTwiceGivesTwoInactiveClonesNamedAsTheTemplateFromOneFetch) {
    auto a = locator->LoadView(kPanel);
    // The resource service is gone: a second load can only come from the cache.
    Container().Unregister<framework::ResourceService>();
    // The fixture still owns the resource service, so the template stays alive and the cached
    // entry stays usable although the container no longer offers the service.
    auto b = locator->LoadView(kPanel);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(a->gameObject(), b->gameObject());
    for (auto& v : {a, b}) {
        EXPECT_EQ(v->gameObject()->Name(), "Panel");
        EXPECT_FALSE(v->gameObject()->activeSelf());
        EXPECT_EQ(v->gameObject()->scene(), scene.get());
    }
    EXPECT_FALSE(TemplateOf(*resources, kPanel)->activeSelf());
    // Two loads leave one entry, since the cache holds templates by name and not the clones it
    // hands out.
    EXPECT_EQ(locator->CachedNames(), std::vector<std::string>{kPanel});
}

TEST_F(LocatorTest, DestroyedTemplateIsLoadedAgainAndReplacesItsEntry) {
    ASSERT_TRUE(locator->LoadView(kPanel));
    auto old = TemplateOf(*resources, kPanel);
    // The pointer above keeps the destroyed object in memory, so its cache entry has not expired.
    // The locator has to notice that the object is destroyed, not merely that it is gone.
    engine::Engine::DestroyImmediate(old.get());
    auto again = locator->LoadView(kPanel);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->gameObject()->Name(), "Panel");
    auto fresh = TemplateOf(*resources, kPanel);
    // The comparison of addresses is reliable because the old object is still held and its address
    // cannot have been reused.
    EXPECT_NE(fresh.get(), old.get());
    // The new entry serves later loads without the resource service.
    Container().Unregister<framework::ResourceService>();
    EXPECT_TRUE(locator->LoadView(kPanel));
}

TEST_F(LocatorTest, NamesDifferingInCaseAreSeparateEntries) {
    auto upper = locator->LoadView("Assets/UI/Panel.prefab");
    auto lower = locator->LoadView("Assets/UI/panel.prefab");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper->gameObject()->Name(), "Panel");
    EXPECT_EQ(lower->gameObject()->Name(), "LowerPanel");
    EXPECT_EQ(locator->CachedNames(), (std::vector<std::string>{"Assets/UI/Panel.prefab", "Assets/UI/panel.prefab"}));
    // A spelling that matches no asset exactly finds nothing, even with two entries cached that
    // differ from it only in case.
    EXPECT_EQ(locator->LoadView("ASSETS/UI/PANEL.PREFAB"), nullptr);
}

TEST_F(LocatorTest, SynchronousLoadGivesNilAndNoCloneForUnknownNamesAndMissingComponents) {
    // Settles the scene first, so the number of root objects taken here is a steady baseline.
    eng.Step();
    const size_t roots = LiveRoots();
    EXPECT_EQ(locator->LoadView("Assets/UI/Nothing.prefab"), nullptr);
    EXPECT_EQ(locator->LoadView("Assets/UI/Plain.prefab"), nullptr);
    // Panel has a view component but not a window, so asking for a more specific type than the
    // template offers gives null just like an unknown name.
    EXPECT_EQ(locator->LoadView<Window>(kPanel), nullptr);
    EXPECT_EQ(locator->LoadWindow("Assets/UI/Plain.prefab"), nullptr);
    eng.Step();
    // Counted after another frame: a clone made before the missing component was noticed must have
    // been removed again.
    EXPECT_EQ(LiveRoots(), roots);
}

TEST_F(LocatorTest, AsynchronousLoadFailsWithTheNameAndProgressOne) {
    for (const std::string name : {"Assets/UI/Nothing.prefab", "Assets/UI/Plain.prefab"}) {
        SCOPED_TRACE(name);
        auto r = locator->LoadViewAsync(name);
        StepUntil([&] { return r->IsDone(); });
        ASSERT_TRUE(r->IsFailed());
        // An asynchronous load reports through its result what the synchronous one expresses as
        // null, with the requested name as the whole message.
        EXPECT_THROW(std::rethrow_exception(r->Exception()), engine::NotFoundException);
        EXPECT_EQ(ErrorText(r), name);
        // Progress reaches 1 on failure as well, so a progress display tied to it does not stop
        // halfway.
        EXPECT_FLOAT_EQ(r->Progress(), 1.0f);
    }
    // The cached template lacks a window: failed within the call.
    auto w = locator->LoadWindowAsync(kPanel);
    ASSERT_TRUE(w->IsFailed());
    EXPECT_EQ(ErrorText(w), kPanel);
}

TEST_F(LocatorTest, AsynchronousLoadOfAnUncachedTemplateTakesFramesThenCachedOneEndsInTheCall) {
    std::vector<float> progress;
    auto r = locator->LoadViewAsync(kBig);
    // Attached after the load has started, which is early enough because the load still needs
    // frames to finish.
    r->OnProgressCallback([&](const float& p) { progress.push_back(p); });
    EXPECT_FALSE(r->IsDone());
    const int frames = StepUntil([&] { return r->IsDone(); });
    EXPECT_GT(frames, 1);
    ASSERT_FALSE(r->IsFailed()) << ErrorText(r);
    EXPECT_EQ(r->Result()->gameObject()->Name(), "Big");
    EXPECT_FLOAT_EQ(r->Progress(), 1.0f);
    ASSERT_FALSE(progress.empty());
    // Reported values may repeat but must not go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // The template is cached by now, so the second load completes before the call returns, yet it
    // still makes a clone of its own.
    auto cached = locator->LoadViewAsync(kBig);
    ASSERT_TRUE(cached->IsDone());
    EXPECT_NE(cached->Result().get(), r->Result().get());
}

TEST_F(LocatorTest, LoadedWindowIsInactiveWithItsManagerAndNeitherCreatedNorShown) {
    // A second manager beside the global one, to tell the forms that take a manager from those
    // that fall back to the global one.
    auto own = engine::GameObject::Create("Popups", scene.get())->AddComponent<framework::WindowManager>();
    struct Case {
        const char* form;
        std::function<std::shared_ptr<IWindow>()> load;
        framework::IWindowManager* manager;
    };
    std::vector<Case> cases = {
        {"LoadWindow(name)", [&] { return locator->LoadWindow(kLogin); }, global.get()},
        {"LoadWindow(manager, name)", [&] { return locator->LoadWindow(own, kLogin); }, own.get()},
        {"LoadWindowAsync(name)", [&] { return locator->LoadWindowAsync(kLogin)->Result(); }, global.get()},
        {"LoadWindowAsync(manager, name)", [&] { return locator->LoadWindowAsync(own, kLogin)->Result(); }, own.get()},
    };
    // Must come before the loop. The asynchronous forms in the table read Result() at once and run
    // no step, which works only with the template already cached.
    ASSERT_TRUE(locator->LoadWindow(kLogin));  // cached: the asynchronous forms end in the call
    for (auto& c : cases) {
        SCOPED_TRACE(c.form);
        auto w = c.load();
        ASSERT_TRUE(w);
        auto* window = dynamic_cast<Window*>(w.get());
        ASSERT_TRUE(window);
        EXPECT_FALSE(window->gameObject()->activeSelf());  // the template said "active": true
        EXPECT_EQ(w->GetWindowManager().get(), c.manager);
        EXPECT_FALSE(w->Created());
        EXPECT_EQ(w->State(), framework::WindowState::None);
        EXPECT_FALSE(w->Visibility());
        // The link goes one way at this stage: the window knows its manager, but the manager does
        // not list the window until it is created.
        EXPECT_FALSE(c.manager->Contains(*w));
    }
}

TEST_F(LocatorTest, WindowFormsWithoutGlobalManagerFailAtCallTimeBeforeAnyLoad) {
    engine::Engine::DestroyImmediate(canvas.get());
    // The inner handler checks the message and throws the same exception on, so that the outer
    // macro can check its type.
    EXPECT_THROW(
        {
            try {
                locator->LoadWindow(kLogin);
            } catch (const engine::NotFoundException& e) {
                EXPECT_STREQ(e.what(), "GlobalWindowManager");
                throw;
            }
        },
        engine::NotFoundException);
    // The name is unknown too, but the error is still the one for the manager, which shows that
    // the manager is looked up before the name.
    EXPECT_THROW(locator->LoadWindow("Assets/UI/Nothing.prefab"), engine::NotFoundException);
    // The asynchronous form also throws from the call itself here, and does not return a failed
    // result.
    EXPECT_THROW(locator->LoadWindowAsync(kLogin), engine::NotFoundException);
    EXPECT_TRUE(locator->CachedNames().empty());
    // Views never need the manager.
    EXPECT_TRUE(locator->LoadView(kPanel));
    // Even a window template loads without a manager when it is requested as a view. Only the
    // window forms need one.
    EXPECT_TRUE(locator->LoadViewAsync<Window>(kLogin));
}

TEST_F(LocatorTest, RememberedGlobalManagerIsLookedUpAgainOnceDestroyed) {
    ASSERT_EQ(locator->LoadWindow(kLogin)->GetWindowManager().get(), global.get());
    engine::Engine::DestroyImmediate(canvas.get());
    auto next = engine::GameObject::Create("Canvas2", scene.get())->AddComponent<framework::GlobalWindowManager>();
    // The first load made the locator remember the old manager. Returning the new one requires
    // checking on each use that the remembered manager still exists.
    EXPECT_EQ(locator->LoadWindow(kLogin)->GetWindowManager().get(), next.get());
}

TEST_F(LocatorTest, ClearModuleCacheRemovesPlainPrefixMatchesAndLogsEach) {
    // Listed in the order CachedNames returns them, since the kept names and the log lines are
    // compared in sequence.
    const std::vector<std::string> names = {"Assets/UI/Hall/HallWindow.prefab", "Assets/UI/Login/LoginWindow.prefab",
                                            "Assets/UI/LoginExtra/Extra.prefab", kPanel};
    struct Case {
        std::string prefix;
        std::vector<std::string> removed, kept;
    };
    // The prefix is compared character by character, without regard to path segments.
    // "Assets/UI/Log" removes two entries, the trailing slash of "Assets/UI/Login/" narrows that
    // to one, and "Assets/ui/" matches none because case counts.
    const std::vector<Case> cases = {
        {"", names, {}},
        // Ends mid-segment: "LoginExtra" goes with "Login".
        {"Assets/UI/Log", {names[1], names[2]}, {names[0], names[3]}},
        {"Assets/UI/Login/", {names[1]}, {names[0], names[2], names[3]}},
        {"Assets/ui/", {}, names},
    };
    for (auto& c : cases) {
        SCOPED_TRACE("prefix '" + c.prefix + "'");
        // Empties the cache so that every row starts from the same four entries, whatever the
        // previous row removed.
        locator->ClearAllCache();
        for (auto& n : names) ASSERT_TRUE(locator->LoadView(n)) << n;
        // Clearing and loading may log as well, so the log is emptied just before the call under
        // test and can then be compared as a whole.
        logs.clear();
        locator->ClearModuleCache(c.prefix);
        EXPECT_EQ(locator->CachedNames(), c.kept);
        std::vector<std::string> expected;
        for (auto& n : c.removed) expected.push_back("3 Clear UIAsset " + n);
        EXPECT_EQ(logs, expected);
    }
}

TEST_F(LocatorTest, ClearedNameOfALiveTemplateIsFetchedAgainAndCached) {
    auto first = locator->LoadView(kPanel);
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one initializer list.
    for (auto clear : {+[](Script::FerlowUIViewLocator& l) { l.ClearAllCache(); },
                       +[](Script::FerlowUIViewLocator& l) { l.ClearModuleCache("Assets/"); }}) {
        clear(*locator);
        EXPECT_TRUE(locator->CachedNames().empty());
        EXPECT_FALSE(first->IsDestroyed());  // handed-out clones stay
        Container().Unregister<framework::ResourceService>();
        // The template itself is still alive, so an entry that had survived the clearing would
        // have served this load. The exception proves that the locator went back to the container.
        EXPECT_THROW(locator->LoadView(kPanel), engine::NotFoundException);  // it asks the service again
        Container().Register<framework::ResourceService>(resources);
        // Besides checking the reload, this fills the cache again, so the second way of clearing
        // has an entry to remove.
        ASSERT_TRUE(locator->LoadView(kPanel));
        EXPECT_EQ(locator->CachedNames(), std::vector<std::string>{kPanel});
    }
}

TEST_F(LocatorTest, BrokenTemplatesFailTheirLoadNamingTheAsset) {
    for (const std::string name : {"Assets/Bad/Dangling.prefab", "Assets/Bad/Unknown.prefab", "Assets/Bad/Malformed.prefab"}) {
        SCOPED_TRACE(name);
        // Written as a handler because the exact type is left open: any standard exception will do
        // as long as its message names the asset.
        try {
            locator->LoadView(name);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        // The same faults must arrive through the result here, with no exception leaving the call.
        auto r = locator->LoadViewAsync(name);
        StepUntil([&] { return r->IsDone(); });
        ASSERT_TRUE(r->IsFailed());
        EXPECT_NE(ErrorText(r).find(name), std::string::npos) << ErrorText(r);
        // Neither form may leave an entry behind, or a later load would be served from a broken
        // template.
        EXPECT_TRUE(locator->CachedNames().empty());
    }
}

TEST_F(LocatorTest, AsynchronousLoadKeepsTheLocatorAliveUntilItEnds) {
    auto r = locator->LoadViewAsync(kBig);
    // The load has to be still running for the rest to mean anything, which is why the template
    // that takes several frames is used.
    ASSERT_FALSE(r->IsDone());
    std::weak_ptr<Script::FerlowUIViewLocator> weak = locator;
    locator.reset();
    // The fixture's pointer is gone, so the pending load is what keeps the locator alive. Without
    // that hold it would continue in a destroyed object.
    EXPECT_FALSE(weak.expired());
    StepUntil([&] { return r->IsDone(); });
    EXPECT_FALSE(r->IsFailed()) << ErrorText(r);
    // The runner can still hold the finished routine, and through it the locator. Once it is
    // cleared no owner may remain, so the last check would reveal a reference cycle.
    framework::RoutineRunner::Instance().Clear();
    EXPECT_TRUE(weak.expired());
}
