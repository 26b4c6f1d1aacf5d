// DownloadBundles: the transfer limit, progress with in-flight bytes, the
// failure path, and refusing unsafe input.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "downloader_fixture.hpp"
#include "engine/exceptions.hpp"

namespace {

namespace fs = std::filesystem;
using content_update_test::CutShort;
using content_update_test::DownloaderTest;
using content_update_test::Info;
using content_update_test::InfoFor;
using content_update_test::Pattern;
using content_update_test::Stalled;
using ferlow_test::HttpTestServer;
using ferlow_test::ReadFile;
using framework::BundleInfoPtr;
using Script::Downloader::BundleList;
using Script::Downloader::ProgressPtr;

class BundleTransferTest : public DownloaderTest {};

TEST_F(BundleTransferTest, CountsStartFromPresentBundlesAndIncludeInFlightBytes) {
    const std::string b = Pattern(200, 'b'), c = Pattern(300, 'c');
    // This bundle is already in the storable folder, so counting starts at 1 of 3 bundles and 100
    // of 600 bytes, and the server must not be asked for it.
    dir.Write("persist/bundles/a.bundle", Pattern(100));
    server.Route("/b.bundle", Stalled(b, 50));
    server.Route("/sub/c.bundle", Stalled(c, 70));
    auto result = Make(4)->DownloadBundles(
        {Info("a", "a.bundle", 100), Info("b", "b.bundle", 200), Info("c", "sub/c.bundle", 300)});
    std::vector<ProgressPtr> published;
    result->OnProgressCallback([&](const ProgressPtr& p) { published.push_back(p); });
    EXPECT_EQ(result->Progress(), nullptr);  // counted, not yet published
    eng.Step();
    ASSERT_EQ(published.size(), 1u);
    // Kept for the rest of the test: the transfer updates this same object in place, so later
    // reads through p give current figures without waiting for another callback.
    const ProgressPtr p = published[0];
    EXPECT_EQ(p->TotalSize(), 600);
    EXPECT_EQ(p->TotalCount(), 3);
    EXPECT_EQ(p->CompletedCount(), 1);
    EXPECT_GE(p->CompletedSize(), 100);

    ASSERT_TRUE(server.WaitForStalled(2));
    // The server having sent the bytes is not enough, since the client takes them in as frames
    // run. The expected 220 is 100 for the present bundle plus 50 and 70 still in flight, while
    // the count stays at 1 because neither transfer has finished.
    EXPECT_TRUE(StepUntil([&] { return p->CompletedSize() == 100 + 50 + 70; }));
    EXPECT_EQ(p->CompletedCount(), 1);
    // Unfinished data is never visible under the bundle's own name; otherwise a half-written file
    // would pass for a present bundle.
    EXPECT_FALSE(fs::exists(Storable("b.bundle")));

    server.ReleaseStalls();
    ASSERT_TRUE(StepUntilDone(result));
    ASSERT_FALSE(result->IsFailed()) << ErrorOf(result);
    EXPECT_TRUE(result->Result());
    EXPECT_EQ(ReadFile(Storable("b.bundle")), b);
    EXPECT_EQ(ReadFile(Storable("sub/c.bundle")), c);
    EXPECT_EQ(p->CompletedCount(), 3);
    EXPECT_EQ(p->CompletedSize(), 600);
    for (auto& each : published) EXPECT_EQ(each, p);  // one live record
    EXPECT_EQ(server.RequestCount("/a.bundle"), 0);
}

TEST_F(BundleTransferTest, NeverMoreThanMaxTaskCountInFlight) {
    // Each body goes out as four chunks of 5,000 bytes with a pause between them. This keeps
    // responses open long enough to overlap, without which the server might never see the limit
    // reached.
    HttpTestServer::Response slow;
    slow.body = Pattern(20'000);
    slow.chunkSize = 5'000;
    slow.chunkDelay = std::chrono::milliseconds(5);
    BundleList bundles;
    for (int i = 0; i < 7; ++i) {
        std::string name = "b" + std::to_string(i) + ".bundle";
        server.Route("/" + name, slow);
        bundles.push_back(Info("b" + std::to_string(i), name, 20'000));
    }
    for (int limit : {1, 2, 3}) {
        SCOPED_TRACE(limit);
        // Bundles from the previous round would count as present and not be requested. In the
        // first round there is nothing to remove, and fs::remove then simply returns false.
        for (auto& info : bundles) fs::remove(Storable(info->Filename));
        server.ResetCounters();
        auto result = Make(limit)->DownloadBundles(bundles);
        ASSERT_TRUE(StepUntilDone(result));
        ASSERT_FALSE(result->IsFailed()) << ErrorOf(result);
        // Equality tests both sides: the limit is not exceeded, and with seven bundles waiting it
        // is also fully used.
        EXPECT_EQ(server.MaxInFlight(), limit);
        EXPECT_EQ(server.TotalRequests(), 7);
        for (auto& info : bundles) EXPECT_EQ(fs::file_size(Storable(info->Filename)), 20'000u);
    }
}

TEST_F(BundleTransferTest, FreedSlotIsRefilledOnTheNextFrame) {
    server.SetBody("/fast.bundle", "fast");
    // Occupies one of the two slots until released, so the only slot that can open for next.bundle
    // is the one fast.bundle gives up.
    server.Route("/held.bundle", Stalled("held", 0));
    server.SetBody("/next.bundle", "next");
    auto result = Make(2)->DownloadBundles(
        {Info("fast", "fast.bundle", 4), Info("held", "held.bundle", 4), Info("next", "next.bundle", 4)});
    ProgressPtr p;
    result->OnProgressCallback([&](const ProgressPtr& published) { p = published; });
    // The poll that removes the finished transfer does not start the next one...
    ASSERT_TRUE(StepUntil([&] { return p && p->CompletedCount() == 1; }));
    EXPECT_FALSE(fs::exists(Storable("next.bundle.tmp")));  // its file handler opens the ".tmp" at creation
    // ...the next frame does.
    eng.Step();
    // Either name is accepted, because the four-byte body may already have arrived and been moved
    // to its final name within this step.
    EXPECT_TRUE(fs::exists(Storable("next.bundle.tmp")) || fs::exists(Storable("next.bundle")));
    ASSERT_TRUE(server.WaitForStalled(1));  // a response on its way to the stall is not released
    server.ReleaseStalls();
    ASSERT_TRUE(StepUntilDone(result));
    EXPECT_TRUE(result->Result()) << ErrorOf(result);
}

TEST_F(BundleTransferTest, NothingToFetchEndsAfterOneFrameWithoutProgress) {
    dir.Write("persist/bundles/a.bundle", "a");
    // A bundle that came with the application counts as present, just like one downloaded earlier
    // into the storable folder.
    dir.Write("shipped/bundles/b.bundle", "b");
    for (BundleList bundles : {BundleList{}, BundleList{Info("a", "a.bundle", 1), Info("b", "b.bundle", 1)}}) {
        SCOPED_TRACE(bundles.size());
        auto result = Make()->DownloadBundles(bundles);
        int published = 0;
        result->OnProgressCallback([&](const ProgressPtr&) { ++published; });
        // Even with nothing to do the result is not done on return, so a caller can still attach
        // its callback before the routine ends on the next frame.
        EXPECT_FALSE(result->IsDone());
        eng.Step();
        ASSERT_TRUE(result->IsDone());
        EXPECT_TRUE(result->Result());
        EXPECT_EQ(published, 0);
    }
    EXPECT_EQ(server.TotalRequests(), 0);
}

TEST_F(BundleTransferTest, FailureAbortsTheOthersKeepsFinishedOnesAndPublishesNoMore) {
    server.SetBody("/a.bundle", Pattern(100, 'a'));
    HttpTestServer::Response failing;  // headers at once, then held until released
    // Holding this response until ReleaseStalls() fixes the order of events: a finishes first, and
    // b fails only when the test says so.
    failing.status = 500;
    failing.body = "server error page";
    failing.stallAfter = 0;
    server.Route("/b.bundle", failing);
    HttpTestServer::Response slow;  // still running when b fails
    // At 1,000 bytes every 20 ms the 50,000 bytes take about a second, which leaves c in the
    // middle of its body when b fails.
    slow.body = Pattern(50'000, 'c');
    slow.chunkSize = 1000;
    slow.chunkDelay = std::chrono::milliseconds(20);
    server.Route("/c.bundle", slow);
    auto result = Make(3)->DownloadBundles(
        {Info("a", "a.bundle", 100), Info("b", "b.bundle", 200, "hd"), Info("c", "c.bundle", 50'000)});
    ProgressPtr p;
    int published = 0;
    result->OnProgressCallback([&](const ProgressPtr& each) {
        p = each;
        ++published;
    });
    ASSERT_TRUE(StepUntil([&] { return p && p->CompletedCount() == 1; }));  // a finished and polled
    ASSERT_TRUE(server.WaitForStalled(1));
    // Copied as a number because p points at the live record, whose size can still change.
    const int64_t lastPublishedSize = p->CompletedSize();
    server.ReleaseStalls();  // b ends with its error status
    ASSERT_TRUE(StepUntilDone(result));

    const std::string error = "HTTP/1.1 500 Internal Server Error";
    EXPECT_EQ(ErrorOf(result), error);
    const int publishedAtFailure = published;
    // Runs more frames after the failure so that a routine that was still alive would have the
    // chance to publish again.
    for (int i = 0; i < 5; ++i) eng.Step();
    EXPECT_EQ(published, publishedAtFailure);
    EXPECT_EQ(p->CompletedCount(), 2);  // includes the failed bundle
    EXPECT_GE(p->CompletedSize(), lastPublishedSize);
    EXPECT_TRUE(server.WaitForInFlight(0));  // c was aborted
    // A bundle that finished before the failure stays under its own name, so a later attempt finds
    // it present and does not fetch it again.
    EXPECT_EQ(ReadFile(Storable("a.bundle")), Pattern(100, 'a'));
    EXPECT_FALSE(fs::exists(Storable("b.bundle")));
    EXPECT_FALSE(fs::exists(Storable("c.bundle")));
    // Exactly one entry is expected: the aborted transfer of c is not logged as a failure of its
    // own. The name 'b.hd' is the bundle's name joined with its variant.
    EXPECT_EQ(logs.Errors(), std::vector<std::string>{"Downloads AssetBundle 'b.hd' failure from the address '" +
                                                      server.Url("/b.bundle") + "'.Reason:" + error});
}

TEST_F(BundleTransferTest, FailedTransferLeavesNoFileUnderTheBundlesName) {
    server.SetStatus("/missing.bundle", 404, "not found page");
    server.Route("/cut.bundle", CutShort(Pattern(4000), 1500));
    // A file with the folder's name makes it impossible to create blocked/x.bundle, so this case
    // fails on the local side, without any error status from the server.
    dir.Write("persist/bundles/blocked", "a file where a folder is needed");
    struct Case {
        std::string file;
        std::string error;  // the exact text, or empty for "some transfer error"
    };
    for (const Case& c : {Case{"missing.bundle", "HTTP/1.1 404 Not Found"}, Case{"cut.bundle", ""},
                          Case{"blocked/x.bundle", ""}}) {
        SCOPED_TRACE(c.file);
        auto result = Make(2)->DownloadBundles({Info("x", c.file, 4000)});
        ASSERT_TRUE(StepUntilDone(result));
        ASSERT_TRUE(result->IsFailed());
        if (!c.error.empty()) {
            EXPECT_EQ(ErrorOf(result), c.error);
        }
        // Where the exact text is left open, the failure must still carry some message.
        EXPECT_FALSE(ErrorOf(result).empty());
        EXPECT_FALSE(fs::exists(Storable(c.file)));
    }
}

TEST_F(BundleTransferTest, CorruptBodyFailsNeverTakesTheBundlesNameAndIsFetchedAgain) {
    const std::string good = Pattern(3000, 'g');
    const std::string md5 = Script::Utility::UtilMd5::md5(good);
    std::string flipped = good;
    // Changes one bit and leaves the length at 3,000 bytes, so only the MD5 comparison can notice
    // it.
    flipped[1234] ^= 0x20;
    struct Case {
        std::string what;
        std::string served;  // with its own (correct) Content-Length
        std::string error;
    };
    // Each body is complete as far as HTTP is concerned, so the transfer itself succeeds and only
    // the comparison with the bundle info can reject it. The longer one has 3,004 bytes; its
    // message says "received more", without a received count or MD5.
    for (const Case& c : {
             Case{"shorter Content-Length", good.substr(0, 1000),
                  "The bundle 'ui.hd' is corrupt: expected 3000 bytes with MD5 " + md5 + ", received 1000 bytes with MD5 " +
                      Script::Utility::UtilMd5::md5(good.substr(0, 1000))},
             Case{"one flipped byte", flipped,
                  "The bundle 'ui.hd' is corrupt: expected 3000 bytes with MD5 " + md5 +
                      ", received 3000 bytes with MD5 " + Script::Utility::UtilMd5::md5(flipped)},
             Case{"longer body", good + "tail", "The bundle 'ui.hd' is corrupt: expected 3000 bytes, received more"},
         }) {
        SCOPED_TRACE(c.what);
        server.SetBody("/ui.hd.bundle", c.served);
        auto downloader = Make(2);
        auto info = InfoFor("ui", "ui.hd.bundle", good);
        info->Variant = "hd";
        auto result = downloader->DownloadBundles({info});
        ASSERT_TRUE(StepUntilDone(result));
        EXPECT_EQ(ErrorOf(result), c.error);
        EXPECT_FALSE(fs::exists(Storable("ui.hd.bundle")));
        // The partial file must go as well. A ".tmp" left behind can be the starting point of a
        // resumed transfer, and the bad bytes would then end up in the next attempt.
        EXPECT_FALSE(fs::exists(Storable("ui.hd.bundle.tmp")));
        ASSERT_FALSE(logs.Errors().empty());
        EXPECT_NE(logs.Errors().back().find(c.error), std::string::npos);

        // Still missing, so the next update fetches it again.
        auto list = downloader->GetDownloadList(
            std::make_shared<framework::BundleManifest>(1, "", std::vector<BundleInfoPtr>{info}));
        ASSERT_TRUE(StepUntilDone(list));
        EXPECT_EQ(list->Result().size(), 1u);
        server.SetBody("/ui.hd.bundle", good);
        auto again = downloader->DownloadBundles(list->Result());
        ASSERT_TRUE(StepUntilDone(again));
        EXPECT_TRUE(again->Result()) << ErrorOf(again);
        EXPECT_EQ(ReadFile(Storable("ui.hd.bundle")), good);
        // Removes the good copy so that the next case starts with the bundle missing again.
        fs::remove(Storable("ui.hd.bundle"));
    }
}

TEST_F(BundleTransferTest, ProgressIsPublishedAtMostEvery50MillisecondsAndAlwaysAtTheEnd) {
    // With a manual clock the publishing interval passes only when the test advances it, however
    // long the real transfer takes. The bundle stalls at 100 of 400 bytes, which keeps the routine
    // running meanwhile.
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Clock::Install(clock);
    const std::string body = Pattern(400);
    server.Route("/a.bundle", Stalled(body, 100));
    auto result = Make(2)->DownloadBundles({InfoFor("a", "a.bundle", body)});
    int published = 0;
    int64_t lastSize = -1;
    result->OnProgressCallback([&](const ProgressPtr& p) {
        ++published;
        lastSize = p->CompletedSize();
    });
    eng.Step();  // counts, then the transfer starts and the first figures go out
    ASSERT_TRUE(server.WaitForStalled(1));
    // Received bytes may still change the record during these frames, but neither frames nor new
    // bytes alone cause another callback.
    for (int i = 0; i < 50; ++i) eng.Step();  // frames without real time passing
    EXPECT_EQ(published, 1);
    // Tests the edge of the interval: 49 ms after the first callback nothing is published, and one
    // more millisecond makes exactly 50, which is enough.
    clock->AdvanceMillis(49);
    eng.Step();
    EXPECT_EQ(published, 1);
    clock->AdvanceMillis(1);
    eng.Step();
    EXPECT_EQ(published, 2);
    server.ReleaseStalls();
    ASSERT_TRUE(StepUntilDone(result));  // the clock stands still: the end is published anyway
    EXPECT_TRUE(result->Result()) << ErrorOf(result);
    // One callback at the start, one at 50 ms and one at the end.
    EXPECT_EQ(published, 3);
    EXPECT_EQ(lastSize, 400);
    // Takes the manual clock out again so that later tests do not run on a clock that stands
    // still.
    engine::Clock::Install(nullptr);
}

TEST_F(BundleTransferTest, StallTimeoutIsTheDownloadersSetting) {
    server.Route("/a.bundle", Stalled(Pattern(400), 100));
    auto downloader = Make(1);
    EXPECT_EQ(downloader->StallTimeout(), 60.0);
    // Set before the transfer starts, and short so that the test need not wait out the default of
    // 60 seconds.
    downloader->SetStallTimeout(0.2);
    auto result = downloader->DownloadBundles({Info("a", "a.bundle", 400)});
    ASSERT_TRUE(StepUntilDone(result));
    // The stall is never released. The 100 bytes that did arrive do not prevent the timeout,
    // because what counts is the time without new data, not whether any came.
    EXPECT_EQ(ErrorOf(result), "Stall timeout: no data received for 0.2 seconds");
    EXPECT_FALSE(fs::exists(Storable("a.bundle")));
}

TEST_F(BundleTransferTest, UnsafeOrMissingInfosFailBeforeAnyTransfer) {
    server.SetBody("/ok.bundle", "ok");
    struct Case {
        framework::BundleInfoPtr bad;
        std::string message;
    };
    for (const Case& c : {Case{Info("up", "../../escape.bundle", 1), "climbs out of its folder"},
                          Case{Info("abs", (dir / "abs.bundle").string(), 1), "it is absolute"},
                          Case{Info("noname", "", 1), "it is empty"},
                          Case{nullptr, "none bundle info"}}) {
        SCOPED_TRACE(c.message);
        // The valid bundle stands first on purpose. If the infos were checked one by one as
        // transfers start, ok.bundle would already have been requested; the zero request count
        // after the loop shows that the whole list is checked beforehand.
        auto result = Make()->DownloadBundles({Info("ok", "ok.bundle", 2), c.bad});
        ASSERT_TRUE(StepUntilDone(result));
        // Get() throws the stored exception, which lets the type be checked here, while ErrorOf
        // gives only its text.
        EXPECT_THROW(result->Get(), engine::ArgumentException);
        EXPECT_NE(ErrorOf(result).find(c.message), std::string::npos) << ErrorOf(result);
    }
    EXPECT_EQ(server.TotalRequests(), 0);
    EXPECT_FALSE(fs::exists(dir / "escape.bundle"));
    EXPECT_FALSE(fs::exists(dir / "abs.bundle"));
}

TEST_F(BundleTransferTest, AbandonedRoutineAbortsItsTransfers) {
    server.Route("/a.bundle", Stalled(Pattern(1000), 10));
    server.Route("/b.bundle", Stalled(Pattern(1000), 10));
    auto result = Make(2)->DownloadBundles({Info("a", "a.bundle", 1000), Info("b", "b.bundle", 1000)});
    eng.Step();
    // Both requests must have reached the server before the shutdown, or there would be nothing to
    // abort. The limit of 2 lets both start.
    ASSERT_TRUE(server.WaitForInFlight(2));
    eng.Shutdown();
    // The stalls are never released, so the responses can end only because the client gave up its
    // connections.
    EXPECT_TRUE(server.WaitForInFlight(0));
    EXPECT_FALSE(fs::exists(Storable("a.bundle")));
}

}  // namespace
