// The recycling list in a running engine: holders only for what is in view,
// the height pass, scrolling to an item, count changes and their flags, the
// hooks, and bad input.
#include <gtest/gtest.h>

#include <string>

#include "engine/exceptions.hpp"
#include "framework/listview/data_helper.hpp"
#include "listview_fixture.hpp"

namespace {

using framework::listview::BaseItemViewsHolder;
using framework::listview::ItemCountChangeMode;
using framework::listview::ListViewBase;
using listview_test::ListFixture;
using listview_test::Row;

// An empty subclass, so that the plain tests get a suite name of their own beside the
// parameterized suites built on the same fixture.
class ListViewTest : public ListFixture {};

// ---------- holders and recycling ----------

TEST_F(ListViewTest, OnlyTheItemsInViewHaveHoldersAndTheyAreReusedWhileScrolling) {
    Start(1000);
    EXPECT_EQ(list->j.initialized, 1);
    EXPECT_EQ(VisibleIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(content->rect().height, 20000);
    // Taken as the baseline for the check at the end: scrolling may add a few holders for partly
    // visible rows, but the number must not grow with the distance scrolled.
    const int createdAtStart = list->j.created;
    // Down the whole list in uneven steps, one frame each.
    for (float offset = 0; offset <= 19900; offset += 137) {
        ScrollContentTo(offset);
        eng->Step();
        auto shown = VisibleIndices();
        ASSERT_FALSE(shown.empty());
        // A row counts as in view when it covers at least one pixel of the 100. At offset 137 the
        // first is 137 / 20 = 6 and the last is 236 / 20 = 11, six rows. Using 99 and not 100
        // leaves out a row that would start exactly at the bottom edge: at offset 0 the last is 4,
        // not 5.
        const int first = static_cast<int>(offset) / 20, last = (static_cast<int>(offset) + 99) / 20;
        ASSERT_EQ(shown.front(), first) << "at " << offset;
        ASSERT_EQ(shown.back(), last) << "at " << offset;
        ASSERT_EQ(static_cast<int>(shown.size()), last - first + 1);
        ASSERT_LE(list->ViewsHoldersCount(), list->VisibleItemsCount() + 2);
        for (auto& vh : list->VisibleItems()) {
            // Rows are placed in the content, not in the viewport, so the position depends on the
            // index alone. Row 6 sits at -120 wherever the content is scrolled; a reused holder
            // that kept its old place would show up here.
            ASSERT_FLOAT_EQ(vh->root()->anchoredPosition().y, -20.f * vh->ItemIndex);
            ASSERT_TRUE(vh->rootObject()->activeSelf());
        }
    }
    // 137 does not divide 19900 and the loop ends at 19865, so the last offset is set separately.
    ScrollContentTo(19900);
    eng->Step();
    EXPECT_EQ(VisibleIndices().back(), 999);
    // Six rows at most are ever in view: a handful of holders served 1000 items.
    EXPECT_LE(list->j.created, createdAtStart + 3);
}

// The list gives each row the pivot (0.5, 1); a template that keeps the
// default centre pivot still has its stretched children laid over the row,
// not half a row above it.
TEST_F(ListViewTest, ChildrenStretchedOverARowSitOnTheRowWhateverTheTemplatesPivot) {
    // The label is put into the template before the list starts, so the rows cloned from it carry
    // one too. Anchors at 0 and 1 with no size delta make it exactly as large as its row.
    auto* label = Add("label", 0, 0, 0, 0, prefab);
    Rt(label)->SetAnchorMin({0, 0});
    Rt(label)->SetAnchorMax({1, 1});
    Rt(label)->SetSizeDelta({0, 0});
    Rt(label)->SetAnchoredPosition({0, 0});
    Start(3);
    ASSERT_EQ(VisibleIndices(), (std::vector<int>{0, 1, 2}));
    for (auto& vh : list->VisibleItems()) {
        auto* row = vh->root();
        auto* text = Rt(row->gameObject()->transform()->Find("label")->gameObject());
        engine::Vector3 r[4], t[4];
        row->GetWorldCorners(r);
        text->GetWorldCorners(t);
        // A row laid out around a centre pivot would be off by half its height, 10 units for a 20
        // high row, far beyond the tolerance.
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(t[i].x, r[i].x, 1e-3) << "row " << vh->ItemIndex << " corner " << i;
            EXPECT_NEAR(t[i].y, r[i].y, 1e-3) << "row " << vh->ItemIndex << " corner " << i;
        }
    }
}

TEST_F(ListViewTest, TheHolderThatShowedAnIndexShowsItAgainAfterAReset) {
    Start(10);
    std::vector<const BaseItemViewsHolder*> before;
    // Only the addresses are kept, to be compared after the reset; the list goes on owning the
    // holders.
    for (auto& vh : list->VisibleItems()) before.push_back(vh.get());
    list->ResetItems(10);
    ASSERT_EQ(list->VisibleItemsCount(), static_cast<int>(before.size()));
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(list->VisibleItems()[i].get(), before[i]);
}

// ---------- the height pass ----------

TEST_F(ListViewTest, TheHeightPassMeasuresWithTheFitterAndTheSecondPassFillsTheFreedSpace) {
    list->heightOf = [](int) { return 10.f; };
    // The list has to be started before the reset, so that the counts below show the state between
    // the reset and the first height pass.
    eng->Step();
    list->ResetItems(50);
    EXPECT_EQ(list->VisibleItemsCount(), 5);  // at the default 20 until measured
    EXPECT_TRUE(list->IsTwinPassScheduled());
    eng->Step();
    // Measured at 10, ten rows fit; the five that came into view were
    // filled and measured within the same frame.
    EXPECT_EQ(list->VisibleItemsCount(), 10);
    EXPECT_FALSE(list->IsTwinPassScheduled());
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(list->GetItemSize(i), 10) << i;
    EXPECT_FLOAT_EQ(list->GetItemSize(10), 20);  // never shown, never measured
    // Ten changes for ten measured rows: the five that came in with the second round were reported
    // too, and the first five were not reported again.
    EXPECT_EQ(list->j.heightChanged, 10);
    for (auto& vh : list->VisibleItems()) {
        auto& row = static_cast<Row&>(*vh);
        // One mark per row shows that the second round measured just the newcomers. The fitter is
        // off again by the time the frame ends.
        EXPECT_EQ(row.marks, 1);
        EXPECT_FALSE(row.csf->enabled());
        EXPECT_FALSE(row.IsMarkedForRebuild());
        EXPECT_FLOAT_EQ(row.root()->rect().height, 10);
    }
    // Measured rows count with their own height and the others with the default: 10 × 10 + 40 × 20
    // = 900. The content height is thus an estimate that changes as more rows are shown.
    EXPECT_FLOAT_EQ(content->rect().height, 10 * 10 + 40 * 20);
}

TEST_F(ListViewTest, TheFitterIsOffOutsideMeasurementsSoContentChangesWaitForTheNextPass) {
    // Row 0 differs from the default size and the others match it, so a change in where row 1
    // stands can come from row 0 alone.
    list->heightOf = [](int i) { return i == 0 ? 30.f : 20.f; };
    Start(10);
    auto& row = static_cast<Row&>(*list->GetItemViewsHolderIfVisible(0));
    ASSERT_FLOAT_EQ(row.root()->rect().height, 30);
    row.block->wanted = 55;  // the content grows, nobody asks for a pass
    eng->Step();
    EXPECT_FLOAT_EQ(row.root()->rect().height, 30);
    list->ScheduleComputeVisibilityTwinPass();  // outside a fill: every visible row
    eng->Step();
    EXPECT_FLOAT_EQ(row.root()->rect().height, 55);
    EXPECT_FLOAT_EQ(list->GetItemSize(0), 55);
    // Row 1 starts where row 0 ends, so the new size has moved the rows after it as well, from -30
    // to -55.
    EXPECT_FLOAT_EQ(list->GetItemViewsHolderIfVisible(1)->root()->anchoredPosition().y, -55);
}

TEST_F(ListViewTest, ItemsMeasuredWithoutHeightStillLeaveABoundedNumberInView) {
    list->heightOf = [](int) { return 0.f; };
    Start(5000);
    // A measured height of 0 is raised to 1. Without that floor all 5000 rows would fit into the
    // view and each would need a holder. With it 100 rows fill the view, and one more can be cut
    // by its edge.
    EXPECT_FLOAT_EQ(list->GetItemSize(0), 1);
    EXPECT_LE(list->VisibleItemsCount(), 101);
    EXPECT_LE(list->ViewsHoldersCount(), list->VisibleItemsCount() + 2);
}

TEST_F(ListViewTest, AnInactiveListWaitsWithItsHeightPassUntilItIsShown) {
    list->heightOf = [](int) { return 12.f; };
    // The list starts while it is still active; what is tested is a started list that is hidden
    // later, not one that never ran.
    eng->Step();
    view->SetActive(false);
    list->ResetItems(20);
    eng->Step();
    // The reset is accepted while hidden, but the pass stays pending across the frame and the size
    // stays at the default 20. Showing the list is enough to have it done, with no new request.
    EXPECT_TRUE(list->IsTwinPassScheduled());
    EXPECT_FLOAT_EQ(list->GetItemSize(0), 20);
    view->SetActive(true);
    eng->Step();
    EXPECT_FLOAT_EQ(list->GetItemSize(0), 12);
}

TEST_F(ListViewTest, AViewportSizeChangeRebuildsAndRefillsEveryVisibleRow) {
    list->heightOf = [](int) { return 25.f; };
    Start(40);
    // Both numbers are taken after the first fill, so the checks below count only what the size
    // change causes.
    const int updates = list->j.updates;
    const int shown = list->VisibleItemsCount();
    Rt(view)->SetSizeDelta({80, 150});
    eng->Step();
    EXPECT_EQ(list->j.rebuilds, 1);
    // At least one more update for each row that was in view. More are allowed, because the taller
    // view also brings in new rows.
    EXPECT_GE(list->j.updates, updates + shown);
    EXPECT_EQ(list->VisibleItemsCount(), 6);  // 150 / 25
    EXPECT_FLOAT_EQ(list->VisibleItems()[0]->root()->rect().width, 80);
    eng->Step();
    // A further frame with the same size must not rebuild again: the rebuild answers a change, not
    // a state.
    EXPECT_EQ(list->j.rebuilds, 1);
}

// ---------- scrolling to an item ----------

struct ScrollCase {
    const char* name;
    int index;
    // `offset` is a fraction of the viewport and `pivot` a fraction of the item, while
    // `paddingStart` is in pixels. The expected value is padding + 20 × index + 20 × pivot - 100 ×
    // offset, held between 0 and the content's height less 100. Index 10 with 0.5 and 0.5 gives
    // 200 + 10 - 50 = 160; index 49 gives 980, held to 900; index 1 at 0.5 gives -30, held to 0.
    float offset, pivot, paddingStart;
    float expected;
};

class ScrollToCases : public ListFixture, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollToCases, PlacesTheItemPivotAtTheViewportFractionWithinTheContent) {
    const ScrollCase& c = GetParam();
    list->_Params.paddingStart = c.paddingStart;
    list->measure = false;
    Start(50);  // 20 px rows: content 1000 (+ padding), viewport 100
    // Given a speed first, so that the check for 0 below proves that ScrollTo stops the movement.
    // Left running, it would carry the content away from the target.
    scroll->SetVelocity({0, 300});
    list->ScrollTo(c.index, c.offset, c.pivot);
    EXPECT_FLOAT_EQ(list->ScrollOffset(), c.expected);
    EXPECT_EQ(scroll->velocity().y, 0);
    EXPECT_NE(list->GetItemViewsHolderIfVisible(c.index), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Items, ScrollToCases,
    ::testing::Values(ScrollCase{"First", 0, 0, 0, 0, 0}, ScrollCase{"StartAtViewportStart", 10, 0, 0, 0, 200},
                      ScrollCase{"StartAtViewportMiddle", 10, 0.5f, 0, 0, 150},
                      ScrollCase{"MiddleAtViewportMiddle", 10, 0.5f, 0.5f, 0, 160},
                      ScrollCase{"EndAtViewportEnd", 10, 1, 1, 0, 120},
                      ScrollCase{"WithPadding", 10, 0, 0, 5, 205}, ScrollCase{"LastIsClampedToTheEnd", 49, 0, 0, 0, 900},
                      ScrollCase{"EarlyIsClampedToTheStart", 1, 0.5f, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, AScrollTargetHoldsThroughTheHeightPassUntilTheContentIsScrolledOtherwise) {
    list->heightOf = [](int) { return 40.f; };
    list->freeze = true;  // without a target a pass keeps the content's end edge
    Start(50);
    list->ScrollTo(20);
    eng->Step();  // rows 20.. grow from 20 to 40
    ASSERT_FLOAT_EQ(list->GetItemSize(20), 40);
    auto* row = list->GetItemViewsHolderIfVisible(20);
    ASSERT_NE(row, nullptr);
    // A row at -y in the content is at the viewport's top when the scroll offset is y, so equality
    // means that the target kept its place while rows changed size.
    EXPECT_FLOAT_EQ(row->root()->anchoredPosition().y, -list->ScrollOffset());  // still at the viewport's top
    const float held = list->ScrollOffset();
    ScrollContentTo(held + 150);  // the user scrolls: unmeasured rows come into view and grow
    eng->Step();
    // Three outcomes can be told apart here: a target still in force would pull the offset back to
    // `held`, a held start edge would leave it at `held` + 150, and a held end edge raises it by
    // the amount the rows have grown.
    EXPECT_GT(list->ScrollOffset(), held + 150);  // the end edge held, not the target
}

// ---------- count changes ----------

struct CountCase {
    const char* name;
    ItemCountChangeMode mode;
    int count, index;
    // Holding the end edge adds the change in content height to the offset; holding the start edge
    // leaves the offset alone. Either result is then kept within the content. Five rows more at
    // offset 300 give 400, five fewer give 200. A reset from 50 to 30 rows gives 300 - 400 = -100,
    // which becomes 0.
    bool endEdgeStationary, keepVelocity;
    int expectedCount;
    float expectedOffset;
};

class CountChangeCases : public ListFixture, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountChangeCases, KeepTheStartOrEndEdgeAndTheVelocityAsAsked) {
    const CountCase& c = GetParam();
    list->measure = false;
    Start(50);  // content 1000
    list->ScrollTo(15);  // offset 300: item 15 at the viewport's top
    scroll->SetVelocity({0, 50});
    list->ChangeItemsCount(c.mode, c.count, c.index, c.endEdgeStationary, c.keepVelocity);
    EXPECT_EQ(list->GetItemsCount(), c.expectedCount);
    EXPECT_FLOAT_EQ(content->rect().height, 20.f * c.expectedCount);
    EXPECT_FLOAT_EQ(list->ScrollOffset(), c.expectedOffset);
    EXPECT_EQ(scroll->velocity().y, c.keepVelocity ? 50 : 0);
    auto shown = VisibleIndices();
    // An empty list is the one case with no row in view; asking for the front of an empty vector
    // would be undefined.
    ASSERT_EQ(shown.empty(), c.expectedCount == 0);
    if (!shown.empty()) {
        // The expected offsets are whole multiples of 20, so the first row in view starts exactly
        // at the top: offset 400 shows row 20 first.
        EXPECT_EQ(shown.front(), static_cast<int>(c.expectedOffset) / 20);
    }
}

// In InsertBelowEndEdge the new rows come after the ones in view and the offset still moves from
// 300 to 400: the end edge rule goes by the content's height, not by where the rows were inserted.
INSTANTIATE_TEST_SUITE_P(
    Changes, CountChangeCases,
    ::testing::Values(
        // The rows in view stay in place when the end edge is held and
        // rows come or go above them; the start edge holds the offset.
        CountCase{"InsertAboveEndEdge", ItemCountChangeMode::INSERT, 5, 0, true, false, 55, 400},
        CountCase{"InsertAboveStartEdge", ItemCountChangeMode::INSERT, 5, 0, false, true, 55, 300},
        CountCase{"InsertBelowEndEdge", ItemCountChangeMode::INSERT, 5, 40, true, true, 55, 400},
        CountCase{"RemoveAboveEndEdge", ItemCountChangeMode::REMOVE, 5, 0, true, false, 45, 200},
        CountCase{"RemoveAboveStartEdge", ItemCountChangeMode::REMOVE, 5, 0, false, true, 45, 300},
        CountCase{"ResetStartEdge", ItemCountChangeMode::RESET, 30, -1, false, true, 30, 300},
        CountCase{"ResetEndEdgeClampsAtTheStart", ItemCountChangeMode::RESET, 30, -1, true, false, 30, 0},
        CountCase{"ResetShorterThanTheOffsetClampsToTheEnd", ItemCountChangeMode::RESET, 10, -1, false, false, 10, 100},
        CountCase{"ResetToEmpty", ItemCountChangeMode::RESET, 0, -1, false, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, InsertAndRemoveShiftTheIndicesOfTheRowsAfterThemThroughTheHook) {
    list->measure = false;
    Start(20);
    // Drops the fills of the start, so that the list below holds those of the insert alone.
    list->j.filled.clear();
    list->InsertItems(2, 3);
    using Shift = std::tuple<int, int, bool, int>;
    // Each entry reads new index, old index, whether it was an insert, and the index of the
    // change. Three rows inserted at 2 turn row 2 into 5. Rows 0 and 1 stand before the change and
    // are not reported.
    EXPECT_EQ(list->j.shifts, (std::vector<Shift>{{5, 2, true, 2}, {6, 3, true, 2}, {7, 4, true, 2}}));
    EXPECT_EQ(VisibleIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list->j.filled, (std::vector<int>{2, 3, 4}));  // the new rows, shifted ones left view
    list->j.shifts.clear();
    list->RemoveItems(0, 1);
    // The removed row 0 gets no call. Rows 1 to 4 move down by one, and row 4 of the shortened
    // list then comes into view from below.
    EXPECT_EQ(list->j.shifts, (std::vector<Shift>{{0, 1, false, 0}, {1, 2, false, 0}, {2, 3, false, 0}, {3, 4, false, 0}}));
    EXPECT_EQ(VisibleIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list->GetItemsCount(), 22);
}

TEST_F(ListViewTest, BadCountsAndIndicesAreRefusedAndChangeNothing) {
    list->measure = false;
    Start(20);
    const auto shown = VisibleIndices();
    struct Bad {
        const char* what;
        std::function<void()> call;
    };
    // The cases sit on both sides of the valid range. With 20 items, an insert at 20 would still
    // append, so the first refused index is 21; removing and scrolling need an existing item, so
    // 20 is already refused.
    const std::vector<Bad> bad = {
        {"negative reset", [&] { list->ResetItems(-1); }},
        {"huge reset", [&] { list->ResetItems(ListViewBase::kMaxItemsCount + 1); }},
        {"insert before the start", [&] { list->InsertItems(-1, 1); }},
        {"insert past the end", [&] { list->InsertItems(21, 1); }},
        {"insert a negative count", [&] { list->InsertItems(0, -2); }},
        {"remove more than there is", [&] { list->RemoveItems(0, 21); }},
        {"remove before the start", [&] { list->RemoveItems(-1, 1); }},
        {"remove at the end", [&] { list->RemoveItems(20, 1); }},
        {"insert mode without an index", [&] { list->ChangeItemsCount(ItemCountChangeMode::INSERT, 1); }},
        {"unknown mode", [&] { list->ChangeItemsCount(static_cast<ItemCountChangeMode>(7), 1, 0); }},
        {"scroll past the end", [&] { list->ScrollTo(20); }},
        {"scroll before the start", [&] { list->ScrollTo(-1); }},
        {"size of a missing item", [&] { (void)list->GetItemSize(20); }},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        try {
            b.call();
            ADD_FAILURE() << "accepted";
        } catch (const engine::ArgumentException& e) {
            EXPECT_NE(std::string(e.what()), "");
        }
        // Checked after each case and not once at the end, so a call that changed something before
        // it threw is named by the trace.
        EXPECT_EQ(list->GetItemsCount(), 20);
        EXPECT_EQ(VisibleIndices(), shown);
    }
    // The messages say what was wrong with what.
    try {
        // The loop above has already shown that this call throws; here the text is compared. The
        // count of one gives "item", where the list of 20 gives "items".
        list->InsertItems(21, 1);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Cannot insert 1 item at index 21 into a list of 20 items.");
    }
}

TEST_F(ListViewTest, ChangesAskedFromAHookRunAfterTheCurrentOneAndAreCheckedAtOnce) {
    list->measure = false;
    eng->Step();
    bool once = true;
    std::string refused;
    list->onUpdate = [&](Row& vh) {
        // The queued insert can lead to further fills. Without the flag, a later fill of row 0
        // would ask for the same changes again.
        if (vh.ItemIndex != 0 || !once) return;
        once = false;
        // The row count this fill happens in is 3; the insert waits for it.
        list->InsertItems(3, 2);
        list->ScrollTo(4);  // valid once the insert has run
        try {
            // Checked against the count as it will be, 3 + 2 = 5, although the list still reports
            // 3 here. Six is too many for either, and the message shows which count was used. The
            // exception is caught inside the hook so that the fill under way can go on.
            list->RemoveItems(0, 6);
        } catch (const std::exception& e) {
            refused = e.what();
        }
        EXPECT_EQ(list->GetItemsCount(), 3);
    };
    list->ResetItems(3);
    // The queued insert has run by the time ResetItems returns; no frame has to pass.
    EXPECT_EQ(list->GetItemsCount(), 5);
    EXPECT_EQ(refused, "Cannot remove 6 items at index 0 from a list of 5 items.");
    EXPECT_FLOAT_EQ(list->ScrollOffset(), 0);  // item 4 of 100 px of content: nothing to scroll
    EXPECT_EQ(VisibleIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ListViewTest, AHookThatInsertsOnEveryFillCannotLoopForever) {
    list->measure = false;
    eng->Step();
    list->onUpdate = [&](Row&) { list->InsertItems(0, 1); };  // each insert brings a new row 0 into view
    list->ResetItems(1);
    // Read right after the call: the chain of insert, fill and insert has to stop by itself within
    // one ResetItems. The bounds are loose on purpose, since the test is about ending, not about
    // an exact number of rounds.
    const int afterReset = list->GetItemsCount();
    EXPECT_GT(afterReset, 1);
    EXPECT_LT(afterReset, 100);
    for (int i = 0; i < 3; ++i) eng->Step();
    EXPECT_LT(list->GetItemsCount(), afterReset + 300);
    // With the hook gone the list gets a frame to settle, and then the usual limit of two spare
    // holders must hold again.
    list->onUpdate = nullptr;
    eng->Step();
    EXPECT_LE(list->ViewsHoldersCount(), list->VisibleItemsCount() + 2);
}

// ---------- set-up, destruction, templates ----------

TEST_F(ListViewTest, ATemplateTheHolderRefusesFailsTheListOnceAndLeavesNoClone) {
    // Set before the first step, so the very first attempt to make a row meets the refusal.
    list->refuseTemplate = true;
    eng->Step();
    list->ResetItems(5);
    list->ResetItems(8);
    list->ScrollTo(3);
    eng->Step();
    int errors = 0;
    for (auto& [type, text] : logs)
        if (type == engine::LogType::Error && text.find("cannot create a views holder: the row template has no block") !=
                                                  std::string::npos)
            ++errors;
    // Two resets and a scroll each give the list reason to make rows, yet the log holds a single
    // error: after the first failure it stops trying. The empty content shows that the refused
    // clone was removed.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(list->VisibleItemsCount(), 0);
    EXPECT_EQ(content->childCount(), 0);
}

TEST_F(ListViewTest, AListWithoutAScrollViewSaysSoAtStart) {
    auto* bare = Add("bare", 0, 0, 50, 50)->AddComponent<listview_test::TestList>().get();
    eng->Step();
    // The list's own object has no ScrollRect, so start-up ends with an error and the list stays
    // uninitialized.
    EXPECT_FALSE(bare->IsInitialized());
    EXPECT_TRUE(Logged(engine::LogType::Error, "needs a ScrollRect on its object"));
    bare->ResetItems(3);  // kept, shown by no one
    EXPECT_EQ(bare->GetItemsCount(), 3);
}

TEST_F(ListViewTest, DestroyingTheListCallsItsHookAndRemovesEveryHolder) {
    Start(10);
    ASSERT_GT(content->childCount(), 0);
    // Copied out beforehand, because the counter is read after the list itself is gone.
    auto destroyed = list->destroyed;
    engine::Engine::Destroy(list);
    eng->Step();
    EXPECT_EQ(*destroyed, 1);
    EXPECT_EQ(content->childCount(), 0);
    eng->Step();  // its frame hook is gone too
}

TEST_F(ListViewTest, AClonedListUsesTheClonesTemplateAndContent) {
    // The content is named explicitly here, so that the copy has a reference to carry over. Both
    // it and the template lie under the view, and references within a cloned tree must lead to the
    // clone's own objects.
    list->_Params.content = std::static_pointer_cast<engine::RectTransform>(content->shared_from_this());
    auto clone = engine::Engine::Instantiate(*view, canvas->transform());
    auto* copy = clone->GetComponent<listview_test::TestList>();
    ASSERT_NE(copy, nullptr);
    auto* cloneContent = clone->transform()->Find("content");
    EXPECT_EQ(engine::Alive(copy->_Params.itemPrefab).get(), clone->transform()->Find("item")->gameObject());
    EXPECT_EQ(engine::Alive(copy->_Params.content).get(), cloneContent);
    eng->Step();
    copy->ResetItems(3);
    // Three rows of 20 fit into the view, so each has a holder, and they hang under the clone's
    // content. A reference still leading to the source would have put them under the other one.
    EXPECT_EQ(cloneContent->childCount(), 3);
    EXPECT_EQ(content->childCount(), 0);
}

// ---------- the data helper ----------

TEST_F(ListViewTest, TheDataHelperKeepsTheListCountInStepAndMayOutliveTheList) {
    list->measure = false;
    eng->Step();
    framework::listview::SimpleDataHelper<std::string> data(*list, true);
    scroll->SetVelocity({0, 40});
    for (const char* s : {"a", "b", "c"}) data.InsertOneAtEnd(s);
    EXPECT_EQ(data.Count(), 3);
    EXPECT_EQ(list->GetItemsCount(), 3);
    EXPECT_EQ(scroll->velocity().y, 40);  // made with keep-velocity
    std::string joined;
    for (auto& s : data) joined += s;
    EXPECT_EQ(joined, "abc");
    EXPECT_EQ(data[1], "b");
    EXPECT_THROW((void)data[3], engine::ArgumentOutOfRangeException);
    EXPECT_THROW((void)data[-1], engine::ArgumentOutOfRangeException);

    engine::Engine::Destroy(list);
    // The helper reports no list straight after Destroy, before any frame has passed. Inserts on
    // either side of that frame change the helper's data alone, which brings the count to 3 + 2 =
    // 5.
    EXPECT_EQ(data.List(), nullptr);
    data.InsertOneAtEnd("d");  // kept, told to no one
    eng->Step();
    data.InsertOneAtEnd("e");
    EXPECT_EQ(data.Count(), 5);
}

}  // namespace
