/*
 * Loads assets out of an in-memory bundle in slices spread over frames, and checks progress, the
 * final asset and the failure paths. A test starts a load, which may finish within the call, and
 * otherwise ticks the routine runner until the result is done.
 */
#include "framework/bundles/asset_loading.hpp"

#include <gtest/gtest.h>

#include "engine/assets/text_asset.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/main_thread.hpp"
#include "framework/routine.hpp"

using namespace framework;
using namespace ferlow_test;

namespace {

class AssetLoadingTest : public ::testing::Test {
protected:
    void SetUp() override { engine::MainThread::Bind(); }
    // The runner is one shared instance, so a load left unfinished by a failed test would
    // otherwise keep ticking in the next one.
    void TearDown() override { RoutineRunner::Instance().Clear(); }
    static void RunUntilDone(const AssetResultPtr& r, int maxFrames = 100) {
        // The frame limit turns a load that never ends into a failed IsDone check instead of a
        // hang.
        for (int i = 0; i < maxFrames && !r->IsDone(); ++i) RoutineRunner::Instance().Tick();
    }
    const std::vector<uint8_t> big = RandomBytes(10000);
    std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromMemory(
        MakeZip({{"Assets/big.bytes", big}, {"Assets/bad.prefab", Bytes("[")}, {"Assets/empty.txt", {}}}), "b");
};

TEST_F(AssetLoadingTest, ReadsASlicePerFrameWithProgressAndKeepsTheAsset) {
    auto r = LoadAssetAsync(bundle, "Assets/big.bytes", 4000);
    // The first slice is read before anyone can subscribe, so its progress, 4000 / 10000 = 0.4,
    // has to be fetched by hand. The later slices report 0.8 and, with the remaining 2000 bytes,
    // 1.0.
    std::vector<float> progress{r->Progress()};
    r->OnProgressCallback([&](const float& p) { progress.push_back(p); });
    EXPECT_FALSE(r->IsDone()) << "the first slice is read in the call, the rest in later frames";
    RunUntilDone(r);
    ASSERT_TRUE(r->IsDone());
    ASSERT_FALSE(r->IsFailed());
    EXPECT_EQ(progress, (std::vector<float>{0.4f, 0.8f, 1.0f}));
    auto text = std::dynamic_pointer_cast<engine::TextAsset>(r->Result());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Bytes(), big);
    EXPECT_EQ(bundle->LoadAsset("Assets/big.bytes"), r->Result()) << "the bundle keeps what was loaded";
    EXPECT_TRUE(LoadAssetAsync(bundle, "Assets/big.bytes")->IsDone()) << "an already-loaded asset comes at once";
}

TEST_F(AssetLoadingTest, EndsWithNoneForAMissingPathAndWithTheErrorForBadBytes) {
    auto missing = LoadAssetAsync(bundle, "Assets/none.txt");
    ASSERT_TRUE(missing->IsDone());
    // A path the bundle lacks is a normal completion with a null asset, so callers must test the
    // result as well as IsFailed.
    EXPECT_EQ(missing->Result(), nullptr);
    EXPECT_FALSE(missing->IsFailed());

    auto empty = LoadAssetAsync(bundle, "Assets/empty.txt");
    ASSERT_TRUE(empty->IsDone());
    // An empty entry has no length to divide by, yet must still report full progress.
    EXPECT_FLOAT_EQ(empty->Progress(), 1.0f);

    auto bad = LoadAssetAsync(bundle, "Assets/bad.prefab");
    RunUntilDone(bad);
    ASSERT_TRUE(bad->IsFailed());
    EXPECT_THROW(std::rethrow_exception(bad->Exception()), engine::FormatException);

    bundle->Unload(true);
    auto unloaded = LoadAssetAsync(bundle, "Assets/big.bytes");
    ASSERT_TRUE(unloaded->IsFailed());
    EXPECT_THROW(std::rethrow_exception(unloaded->Exception()), engine::InvalidOperationException);
}

}  // namespace
