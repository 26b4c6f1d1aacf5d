// The log console as the sample game ships it, in a running engine: what a
// logged message becomes, copying, the toggle, its end, when lines are
// measured, bad templates, and a screenshot against a reference image.
#include <gtest/gtest.h>

#include <string>

#include "console_scene.hpp"
#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/clipboard.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui_fixture.hpp"
#include "framework/context.hpp"
#include "framework/routine.hpp"
#include "framework/views/window.hpp"
#include "framework/views/window_manager.hpp"
#include "support/reference_image.hpp"
#include "support/temp_dir.hpp"
#include "ui/ferlow_ui_view_locator.hpp"
#include "view_bundles.hpp"

namespace {

using engine::LogType;
using framework::listview::ItemCountChangeMode;
using Script::Common::Console::ConsoleScrollView;
using Script::Common::Console::LogItemModel;

// The 200 × 100 canvas: the copy button's and the toggle's centres.
constexpr engine::Vector2 kCopyButton{168, 88};
constexpr engine::Vector2 kToggle{50, 88};

// Each test opens the console itself, because some need an edited template or a message logged
// before the list starts. Until then all members of `console` are null, and View(), Data() and
// Line() dereference without a check.
class ConsoleTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A known text to overwrite: copying an empty console writes "", which could not be told
        // from a click that did nothing if the clipboard began empty.
        engine::Clipboard::SetText("before");
    }
    // Opens the console and lets it start.
    void Open(const std::string& json = {}) {
        console = console_scene::Open(canvas->transform(), json);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's next
        // lines still run.
        ASSERT_NE(console.output, nullptr);
        // The list gets its data in its first frame. Before this step View().Data() is null, so
        // Data() and Line() may be used only after it.
        eng->Step();
    }
    ConsoleScrollView& View() { return *console.view; }
    const ConsoleScrollView::DataHelper& Data() { return *View().Data(); }
    LogItemModel& Line(int i) { return *(*View().Data())[i]; }
    std::string LastLine() { return Data().Count() ? Line(Data().Count() - 1).LogMsg() : "<none>"; }
    void Click(engine::Vector2 at) {
        engine::Input::InjectClick(at);
        // The injected click takes effect in this frame, so a caller can check the result directly
        // after Click().
        eng->Step();
    }

    // Only `root` is owning. `output` and `view` are plain pointers into that tree, so they must
    // not be used once the objects they point to are destroyed.
    console_scene::Console console;
};

// ---------- what a message becomes ----------

struct MessageCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and made
    // of letters, digits or underscores.
    const char* name;
    LogType type;
    const char* expected;
};

class MessageCases : public ConsoleTest, public ::testing::WithParamInterface<MessageCase> {};

// Each case logs the same message and the same trace, so the type alone decides the result. For
// the three error types the two strings are joined as they are, "happened" running straight into
// "at"; for Warning and Log the trace is left out.
TEST_P(MessageCases, ErrorsCarryTheirStackTraceDirectlyAfterTheMessage) {
    Open();
    engine::Debug::Write(GetParam().type, "Something happened", "at main.lua:3\n");
    ASSERT_EQ(Data().Count(), 1);
    EXPECT_EQ(LastLine(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Types, MessageCases,
                         ::testing::Values(MessageCase{"Error", LogType::Error, "Something happenedat main.lua:3\n"},
                                           MessageCase{"Assert", LogType::Assert, "Something happenedat main.lua:3\n"},
                                           MessageCase{"Exception", LogType::Exception,
                                                       "Something happenedat main.lua:3\n"},
                                           MessageCase{"Warning", LogType::Warning, "Something happened"},
                                           MessageCase{"Log", LogType::Log, "Something happened"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, EveryMessageBecomesALineAndTheNewestIsScrolledTo) {
    Open();
    // Far more lines than fit, so the list has to scroll. With the empty message below they make
    // 41, and the newest has index 40.
    for (int i = 0; i < 40; ++i) engine::Debug::Log("line " + std::to_string(i));
    engine::Debug::Log("");  // an empty message is an empty line
    ASSERT_EQ(Data().Count(), 41);
    EXPECT_EQ(Line(7).LogMsg(), "line 7");
    EXPECT_EQ(LastLine(), "");
    // The lines are stored during the Log calls, but the checks on scrolling and on visible rows
    // need a frame to have run.
    eng->Step();
    EXPECT_NE(View().GetItemViewsHolderIfVisible(40), nullptr);
    // Content size minus viewport size is the largest offset, which puts the end of the newest
    // line at the end of the view.
    EXPECT_FLOAT_EQ(View().ScrollOffset(), View().ContentSize() - View().ViewportSize());
    // Rows are reused: 41 lines may not cost 41 row objects, only those in view plus at most two
    // spare ones.
    EXPECT_LE(View().ViewsHoldersCount(), View().VisibleItemsCount() + 2);
}

TEST_F(ConsoleTest, MessagesBeforeTheListStartsAreDropped) {
    // Calls the scene's Open and not the fixture's, which would step the engine and so start the
    // list.
    console = console_scene::Open(canvas->transform());  // awake, not started
    engine::Debug::Log("too early");
    EXPECT_EQ(console.view->Data(), nullptr);
    eng->Step();
    engine::Debug::Log("in time");
    // One line and not two: the early message was not queued for later delivery.
    ASSERT_EQ(Data().Count(), 1);
    EXPECT_EQ(LastLine(), "in time");
}

// ---------- copying ----------

TEST_F(ConsoleTest, CopyJoinsEveryLineWithNothingBetween) {
    Open();
    // Nothing has been logged yet, so this click must replace the "before" from SetUp with an
    // empty text.
    Click(kCopyButton);
    EXPECT_EQ(engine::Clipboard::text(), "");  // an empty console writes an empty text
    for (const char* s : {"a", "b", "c"}) engine::Debug::Log(s);
    Click(kCopyButton);
    EXPECT_EQ(engine::Clipboard::text(), "abc");
}

// ---------- the toggle ----------

TEST_F(ConsoleTest, TheToggleHidesAndShowsThePanelWhileCaptureGoesOn) {
    Open();
    auto* panel = engine::Alive(console.output->panel)->gameObject();
    ASSERT_TRUE(panel->activeSelf());  // the template's toggle starts on
    Click(kToggle);
    EXPECT_FALSE(panel->activeSelf());
    engine::Debug::Log("while hidden");
    // Checked before the next step, since capture happens inside the Log call and does not wait
    // for a frame or for the panel to be visible.
    EXPECT_EQ(LastLine(), "while hidden");
    eng->Step();
    Click(kToggle);
    EXPECT_TRUE(panel->activeSelf());
    // Click() has already run the frame that shows the panel; this further one gives the list time
    // to measure the line it took in while hidden.
    eng->Step();
    // Lines added while hidden are measured once shown.
    EXPECT_FALSE(Line(0).HasPendingSizeChange());
}

TEST_F(ConsoleTest, WithTheToggleOffAtStartLinesWaitForTheFirstShow) {
    console = console_scene::Open(canvas->transform(), [] {
        std::string json = console_scene::SampleTemplate();
        const std::string on = R"("isOn": true)";
        // Changes the first match only and relies on the template spelling it exactly so. If the
        // text were absent, find() would return npos and replace() would throw std::out_of_range.
        json.replace(json.find(on), on.size(), R"("isOn": false)");
        return json;
    }());
    // The panel is still to be hidden when the console starts, so the toggle's off state is
    // visible only after this frame.
    eng->Step();
    EXPECT_FALSE(engine::Alive(console.output->panel)->gameObject()->activeSelf());
    engine::Debug::Log("dropped: the list has not started");
    // The list sits in the hidden panel and so has not started, even though a frame has passed.
    // Its data stays null and the message above has nowhere to go.
    EXPECT_EQ(console.view->Data(), nullptr);
    Click(kToggle);
    eng->Step();  // the list starts in the frame after it is shown
    engine::Debug::Log("kept");
    ASSERT_NE(console.view->Data(), nullptr);
    EXPECT_EQ(LastLine(), "kept");
}

// ---------- the end of the console ----------

TEST_F(ConsoleTest, AfterTheConsoleIsDestroyedLoggingNoLongerReachesIt) {
    Open();
    engine::Debug::Log("one");
    // The panel and the toggle are reached through the output component, so both are fetched
    // before it is destroyed.
    auto* panel = engine::Alive(console.output->panel)->gameObject();
    auto toggle = engine::Alive(console.output->toggle);
    // Destroys the one component, not its object. The scroll view and its lines live on, which is
    // why Data() can still be read below.
    engine::Engine::Destroy(console.output);
    eng->Step();
    engine::Debug::Log("two");
    EXPECT_EQ(Data().Count(), 1);
    // With the listener still attached this would hide the panel, as a click on the toggle does in
    // the tests above.
    toggle->SetIsOn(false);
    EXPECT_TRUE(panel->activeSelf());  // no longer listening to the toggle either
    // The whole console gone: logging goes on, reaching nothing.
    engine::Engine::Destroy(console.root.get());
    eng->Step();
    // Lets go of the fixture's shared pointer and of the two plain pointers, so the last message
    // is logged with no console held here. The check is that logging and stepping still run
    // through.
    console = {};
    engine::Debug::LogError("three");
    eng->Step();
}

// ---------- when lines are measured ----------

TEST_F(ConsoleTest, TheSameTextKeepsItsMeasuredHeightAChangedTextIsMeasuredAgain) {
    Open();
    for (int i = 0; i < 12; ++i) engine::Debug::Log("short " + std::to_string(i));
    eng->Step();
    View().ScrollTo(0);
    eng->Step();
    ASSERT_FALSE(Line(0).HasPendingSizeChange());
    const float oneLine = View().GetItemSize(0);

    View().ScrollTo(11);  // line 0 leaves the view
    Line(0).SetLogMsg("short 0");
    EXPECT_FALSE(Line(0).HasPendingSizeChange());
    View().ScrollTo(0);  // shown again: nothing to measure
    // Asked before the step: the pass is scheduled inside ScrollTo, and the frame that follows
    // would carry it out.
    EXPECT_FALSE(View().IsTwinPassScheduled());
    eng->Step();
    EXPECT_FLOAT_EQ(View().GetItemSize(0), oneLine);

    View().ScrollTo(11);
    Line(0).SetLogMsg("a longer text\nover\nthree lines");
    // A new text marks the line while it is out of view. The measuring itself waits until the line
    // is shown.
    EXPECT_TRUE(Line(0).HasPendingSizeChange());
    View().ScrollTo(0);
    EXPECT_TRUE(View().IsTwinPassScheduled());
    eng->Step();
    EXPECT_FALSE(Line(0).HasPendingSizeChange());
    // Three lines of text against one. The factor is 2.5 and not 3 to leave room for height that
    // does not grow with the number of lines.
    EXPECT_GT(View().GetItemSize(0), 2.5f * oneLine);
    auto& holder = static_cast<Script::Common::Console::MyItemViewsHolder&>(*View().GetItemViewsHolderIfVisible(0));
    EXPECT_EQ(engine::Alive(holder.msgText)->text(), "a longer text\nover\nthree lines");
    // The fitter must be off again after the measuring pass, so that it does not go on sizing the
    // row in later frames.
    EXPECT_FALSE(holder.rootObject()->GetComponent<engine::ContentSizeFitter>()->enabled());
}

TEST_F(ConsoleTest, ASizeChangeMeasuresEveryLineAgainWhenItIsNextShown) {
    Open();
    const std::string text = "a message that wraps once the console becomes narrow";
    for (int i = 0; i < 20; ++i) engine::Debug::Log(text);
    View().ScrollTo(0);
    eng->Step();
    View().ScrollTo(19);
    eng->Step();
    const float wide = View().GetItemSize(0);
    ASSERT_FALSE(Line(0).HasPendingSizeChange());
    // Equal texts at equal width have equal heights, so `wide` can serve as the old height of both
    // lines.
    ASSERT_FLOAT_EQ(View().GetItemSize(19), wide);

    static_cast<engine::RectTransform*>(View().transform())->SetSizeDelta({-120, -28});  // 80 px instead of 192
    eng->Step();
    // The lines in view were measured again at once, the others wait.
    EXPECT_GT(View().GetItemSize(19), wide);
    EXPECT_FALSE(Line(19).HasPendingSizeChange());
    EXPECT_TRUE(Line(0).HasPendingSizeChange());
    EXPECT_FLOAT_EQ(View().GetItemSize(0), wide);
    View().ScrollTo(0);
    eng->Step();
    EXPECT_GT(View().GetItemSize(0), wide);
    EXPECT_FALSE(Line(0).HasPendingSizeChange());

    // A reset of the count marks every line too.
    View().ChangeItemsCount(ItemCountChangeMode::RESET, Data().Count());
    // Checked before any frame runs, because the reset marks the lines at once and the next step
    // already measures those in view.
    for (int i = 0; i < Data().Count(); ++i) ASSERT_TRUE(Line(i).HasPendingSizeChange()) << i;
    eng->Step();
    EXPECT_FALSE(Line(0).HasPendingSizeChange());
    EXPECT_TRUE(Line(19).HasPendingSizeChange());
}

// ---------- bad input ----------

struct TemplateCase {
    const char* name;
    // The piece of the template to replace with `to`. It must match the file character for
    // character, and only its first occurrence is changed.
    const char* from;
    const char* to;
    const char* error;
};

class BadTemplates : public ConsoleTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(BadTemplates, AreASetUpErrorThatNamesTheMissingPart) {
    const TemplateCase& c = GetParam();
    std::string json = console_scene::SampleTemplate();
    auto at = json.find(c.from);
    // Stops the test when the template no longer contains the piece. Otherwise the case would run
    // on a good template.
    ASSERT_NE(at, std::string::npos);
    json.replace(at, std::string(c.from).size(), c.to);
    // Opening still succeeds with a broken line template: the output component exists and the
    // fault arrives as a logged error, not as an exception.
    Open(json);
    EXPECT_TRUE(Logged(LogType::Error, c.error)) << c.error;
    engine::Debug::Log("a line the console cannot show");
    eng->Step();
    EXPECT_EQ(View().VisibleItemsCount(), 0);
    EXPECT_EQ(View().contentPanel()->childCount(), 0);
    // A lower bound, since other messages logged by then may have become lines too.
    EXPECT_GE(Data().Count(), 1);  // kept, still copied
}

// The pieces cut out include their trailing comma, so the JSON stays valid and the error comes
// from the console's own check and not from the parser. The title case renames the child, which
// leaves a Text present but not under the expected name.
INSTANTIATE_TEST_SUITE_P(
    Templates, BadTemplates,
    ::testing::Values(
        TemplateCase{"NoFitter", R"({"type": "ContentSizeFitter", "fields": {"verticalFit": 2}},)", "",
                     "The console's line template 'Line' has no ContentSizeFitter at its root."},
        TemplateCase{"NoTitleText", R"("name": "TitleText")", R"("name": "Title")",
                     "The console's line template 'Line' has no direct child \"TitleText\" carrying a Text."},
        TemplateCase{"NoTemplate", R"("itemPrefab": {"ref": 6}, )", "", "has no line template (itemPrefab)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, CountChangesFromScriptsAreCheckedAndAMismatchWithTheLinesOnlyLogs) {
    Open();
    for (const char* s : {"a", "b"}) engine::Debug::Log(s);
    // A negative count and a range outside the two lines are both refused with an exception, and
    // the count below shows that neither call changed anything.
    EXPECT_THROW(View().ChangeItemsCount(ItemCountChangeMode::RESET, -1), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(View().ChangeItemsCount(ItemCountChangeMode::REMOVE, 1, 5), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(View().GetItemsCount(), 2);
    // More rows than lines: the rows without a line log (and those logs
    // become lines), nothing loops or breaks.
    View().ChangeItemsCount(ItemCountChangeMode::RESET, 6);
    // A row without a line logs, and that log is itself captured as a line. Several frames are
    // needed to see that this settles.
    for (int i = 0; i < 3; ++i) eng->Step();
    EXPECT_TRUE(Logged(LogType::Exception, "The console has no model for line"));
    // Starting from two lines, a loop in which each log caused another would soon pass this bound.
    EXPECT_LT(Data().Count(), 20);
    EXPECT_LE(View().ViewsHoldersCount(), View().VisibleItemsCount() + 2);
}

// ---------- the sample game's console, as a script opens it ----------

TEST_F(ConsoleTest, TheSampleGamesConsoleOpensAsAWindowThroughTheViewLocator) {
    // This test does not go through console_scene::Open, which otherwise registers the components,
    // so it has to do so before anything is loaded.
    console_scene::RegisterComponents();
    ferlow_test::TempDir packed;
    auto summary = framework::BuildContent(console_scene::SourceDir() / "examples/sample/content/content.json",
                                           packed / "bundles", viewbundles::kKey, viewbundles::kIv);
    auto& container = framework::Context::GetApplicationContext().GetContainer();
    // The container belongs to the application context and outlives the test, so the entry is
    // taken out again at the end.
    container.Register<framework::ResourceService>(viewbundles::MakeResources(summary.ManifestPath));
    canvas->gameObject()->AddComponent<framework::GlobalWindowManager>();

    auto locator = std::make_shared<Script::FerlowUIViewLocator>();
    auto window = locator->LoadWindow<framework::Window>("Assets/UI/Console.prefab");
    ASSERT_NE(window, nullptr);
    window->Create();
    window->Show(true);
    // The list needs a frame to start; without it view->Data() would still be null below.
    eng->Step();
    auto* output = window->gameObject()->GetComponent<Script::ConsoleOutput>();
    ASSERT_NE(output, nullptr);
    auto view = engine::Alive(output->scrollView);
    ASSERT_TRUE(view && view->Data());
    engine::Debug::LogWarning("shown in the sample's console");
    EXPECT_EQ((*view->Data())[view->Data()->Count() - 1]->LogMsg(), "shown in the sample's console");
    window->Dismiss(true);
    eng->Step();
    // Has no expectation of its own: the call has to return normally although the console's window
    // was dismissed.
    engine::Debug::Log("after the window is gone");

    // The routine runner is shared by the whole process. Clearing it keeps routines begun here
    // from running on in later tests.
    framework::RoutineRunner::Instance().Clear();
    container.Unregister<framework::ResourceService>();
}

// ---------- what it looks like ----------

class ConsoleScreenshot : public ConsoleTest {
protected:
    static constexpr int kW = 240, kH = 150;
    void SetUp() override {
        // Has to come first, since the lines below use the canvas and the scene it sets up.
        ConsoleTest::SetUp();
        engine::Screen::SetResolution(kW, kH);
        canvas->LayoutFor(kW, kH);
        auto go = engine::GameObject::Create("Camera", scene.get());
        cam = go->AddComponent<engine::Camera>().get();
        // Ties the canvas to the camera, so that the picture captured from `cam` contains the
        // console.
        canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = std::static_pointer_cast<engine::Camera>(cam->shared_from_this());
    }
    engine::Camera* cam = nullptr;
    ferlow_test::TempDir tmp;
};

// Regenerate the reference after an intended change of the look with
//   FERLOW_UPDATE_REFERENCE=1 ferlow_tests_ui --gtest_filter='ConsoleScreenshot.*'
TEST_F(ConsoleScreenshot, LinesOfDifferentHeightsMatchTheReferenceImage) {
    Open();
    engine::Debug::Log("Ready.");
    engine::Debug::LogWarning("A warning long enough to wrap onto a second line of the console.");
    // The trace begins with a line break because nothing is put between message and trace. The
    // entry therefore has three lines of text.
    engine::Debug::Write(LogType::Error, "Error: bundle 'ui' is missing",
                         "\n  at Loader.Load (loader.lua:12)\n  at main (main.lua:3)");
    engine::Debug::Log("Done.");
    for (int i = 0; i < 3; ++i) eng->Step();
    ASSERT_EQ(Data().Count(), 4);
    // "Ready." and "Done." take one line each and must be equally high. The wrapped warning has to
    // be clearly higher, and the three-line error higher still.
    EXPECT_FLOAT_EQ(View().GetItemSize(0), View().GetItemSize(3));
    EXPECT_GT(View().GetItemSize(1), 1.5f * View().GetItemSize(0));
    EXPECT_GT(View().GetItemSize(2), View().GetItemSize(1));

    auto frame = ferlow_test::CapturePng(*cam, kW, kH, (tmp / "console.png").string(), {0.3f, 0.35f, 0.3f, 1});
    const std::string reference = "tests/data/console_lines.png";
    // True when the reference was just written. Comparing the frame with itself would prove
    // nothing, so the test is skipped.
    if (ferlow_test::RewriteReference(*frame, reference)) GTEST_SKIP() << "reference written to " << reference;
    EXPECT_TRUE(ferlow_test::MatchesReference(*frame, reference));
}

// A line's text sits half a pixel off when its row has an odd height; its
// glyphs must still land on whole pixels, or a hyphen (one pixel tall)
// vanishes: "plain-one" must draw more than "plain one".
TEST_F(ConsoleScreenshot, HyphensDrawInLinesOfAnyHeight) {
    Open();
    engine::Debug::Log("plain-one-two-three");
    engine::Debug::Log("plain one two three");
    for (int i = 0; i < 3; ++i) eng->Step();
    auto frame = ferlow_test::CapturePng(*cam, kW, kH, (tmp / "hyphens.png").string(), {0.3f, 0.35f, 0.3f, 1});
    // Bright pixels per line, indexed by ItemIndex, hence the bound asserted in the loop.
    int lit[2] = {0, 0};
    for (auto& vh : View().VisibleItems()) {
        ASSERT_LT(vh->ItemIndex, 2);
        engine::Vector3 c[4];
        vh->root()->GetWorldCorners(c);
        // Walks the row from its lower left corner c[0] up to c[1], leaving out the lowest pixel
        // row; the width runs from c[0] to c[2].
        for (int y = static_cast<int>(c[0].y) + 1; y < static_cast<int>(c[1].y); ++y)
            for (int x = static_cast<int>(c[0].x); x < static_cast<int>(c[2].x); ++x)
                if (ferlow_test::PixelFromBottom(*frame, x, y).r > 150) ++lit[vh->ItemIndex];
    }
    // Makes sure text was drawn at all, so that the comparison below is between two rendered
    // lines.
    EXPECT_GT(lit[1], 0);
    // The texts differ only in their three hyphens, so the surplus is theirs: 3 times 3 pixels
    // makes at least 9.
    EXPECT_GE(lit[0], lit[1] + 3 * 3) << "three hyphens of at least three pixels each";
}

}  // namespace
