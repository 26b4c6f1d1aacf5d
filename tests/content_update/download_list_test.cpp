// GetDownloadList: which bundles are missing, its progress, and the slicing
// of long manifests over frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "downloader_fixture.hpp"
#include "engine/clock.hpp"
#include "engine/exceptions.hpp"

namespace {

using content_update_test::DownloaderTest;
using content_update_test::Info;
using framework::BundleInfoPtr;

std::shared_ptr<framework::BundleManifest> ManifestOf(std::vector<BundleInfoPtr> infos) {
    return std::make_shared<framework::BundleManifest>(1, "", std::move(infos));
}

class DownloadListTest : public DownloaderTest {};

TEST_F(DownloadListTest, ListsOnlyMissingBundlesInManifestOrder) {
    // b lies in a subfolder, so it is found only if the lookup uses the whole relative path and
    // not just the last part of it.
    auto a = Info("a", "a.bundle", 1), b = Info("b", "sub/b.bundle", 1), c = Info("c", "c.bundle", 1);
    auto shipped = Info("d", "d.bundle", 1), cached = Info("e", "e.bundle", 1);
    cached->Hash = "e-hash";
    dir.Write("persist/bundles/sub/b.bundle", "x");
    dir.Write("shipped/bundles/d.bundle", "x");
    // Answers true only for e's file name together with e's hash, so the entry's own Hash has to
    // be handed on. The fixture clears this function when the test ends.
    framework::SetBundleCacheTest(
        [](const std::string& file, const std::string& hash) { return file == "e.bundle" && hash == "e-hash"; });

    // Present in the storable folder, the shipped folder or the cache: not listed.
    auto result = Make()->GetDownloadList(ManifestOf({a, b, c, shipped, cached}));
    EXPECT_TRUE(result->IsDone());  // a short list ends inside the call
    ASSERT_FALSE(result->IsFailed()) << ErrorOf(result);
    // This compares shared pointers: the list has to hold the manifest's own entries, not equal
    // copies.
    EXPECT_EQ(result->Result(), (std::vector<BundleInfoPtr>{a, c}));
    EXPECT_EQ(result->Progress(), 1.0f);
}

TEST_F(DownloadListTest, EntriesAreTestedInSlicesOfAbout150MillisecondsPerFrame) {
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Clock::Install(clock);
    // None of the files exists in a folder, so each entry gets as far as this function, the only
    // place where time moves. One entry therefore costs exactly 100 ms, and the slices come out
    // the same on a fast or slow machine.
    framework::SetBundleCacheTest([&](const std::string&, const std::string&) {
        clock->AdvanceMillis(100);
        return false;
    });
    std::vector<BundleInfoPtr> infos;
    for (int i = 0; i < 7; ++i) infos.push_back(Info("b" + std::to_string(i), "b" + std::to_string(i) + ".bundle", 1));
    int frame = 0;
    std::vector<std::pair<int, float>> seen;  // (frame, progress)
    auto result = Make()->GetDownloadList(ManifestOf(infos));
    // Subscribed after the first step, which tested entries 0 and 1.
    seen.push_back({frame, result->Progress()});
    result->OnProgressCallback([&](float p) { seen.push_back({frame, p}); });
    // The bound of ten frames turns a list that never ends into a failed check instead of a hang.
    while (!result->IsDone() && frame < 10) {
        ++frame;
        eng.Step();
    }
    // The installed clock is global, so it is taken out before later tests can inherit it.
    engine::Clock::Install(nullptr);
    // Entry 2 is reached 200 ms into the first slice (> 150 ms): wait a
    // frame. Each slice then holds two entries.
    EXPECT_EQ(seen, (std::vector<std::pair<int, float>>{
                        {0, 2 / 7.0f}, {1, 3 / 7.0f}, {1, 4 / 7.0f}, {2, 5 / 7.0f}, {2, 6 / 7.0f}, {3, 1.0f}}));
    EXPECT_EQ(result->Result().size(), 7u);
}

TEST_F(DownloadListTest, EmptyManifestGivesAnEmptyListWithoutProgress) {
    auto result = Make()->GetDownloadList(ManifestOf({}));
    int published = 0;
    result->OnProgressCallback([&](float) { ++published; });
    ASSERT_TRUE(StepUntilDone(result));
    EXPECT_FALSE(result->IsFailed());
    EXPECT_TRUE(result->Result().empty());
    // Progress stays at 0 here although the result is done, so callers have to watch IsDone and
    // not wait for progress to reach 1.
    EXPECT_EQ(result->Progress(), 0.0f);
    EXPECT_EQ(published, 0);
}

TEST_F(DownloadListTest, MissingManifestAndUnsafeFileNamesFailTheResult) {
    // A null manifest does not throw out of the call. The error is kept in the result and thrown
    // by Get.
    auto none = Make()->GetDownloadList(nullptr);
    ASSERT_TRUE(StepUntilDone(none));
    EXPECT_THROW(none->Get(), engine::ArgumentNullException);

    // The third name only leaves the folder once its ".." parts are resolved: "a" is entered, then
    // left twice.
    for (const char* name : {"../outside.bundle", "/etc/passwd", "a/../../b.bundle", ""}) {
        SCOPED_TRACE(name);
        // The good entry comes first, so a single bad name has to fail the whole list rather than
        // be skipped.
        auto result = Make()->GetDownloadList(ManifestOf({Info("ok", "ok.bundle", 1), Info("bad", name, 1)}));
        ASSERT_TRUE(StepUntilDone(result));
        EXPECT_THROW(result->Get(), engine::ArgumentException);
        EXPECT_NE(ErrorOf(result).find("Invalid bundle file name"), std::string::npos) << ErrorOf(result);
    }
}

}  // namespace
