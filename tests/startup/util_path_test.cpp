/*
 * Checks the folder paths that UtilPath and AppConst build from the platform, the application's
 * folders, its name and its Lua path. These inputs are static state shared by the whole process,
 * so the fixture sets the folders and names afresh before each test. Several tests change one
 * input and ask again, which shows that the paths are worked out at the call and not kept from an
 * earlier one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "startup/app_const.hpp"
#include "startup/util_path.hpp"

using engine::Application;
using engine::RuntimePlatform;
using Script::AppConst;
using Script::Utility::UtilPath;

namespace {
class UtilPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::SetFolders("/game/Data", "/home/u/.local/share/p", "/game/StreamingAssets", "/tmp/c");
        AppConst::AppName = "Ferlow";
        AppConst::LuaPath = "LuaScripts";
    }
    // The platform is put back here because SetUp leaves it alone. Tests that begin without
    // setting one, such as the relative path test, count on LinuxPlayer.
    void TearDown() override { Application::SetPlatform(RuntimePlatform::LinuxPlayer); }
};
}  // namespace

TEST_F(UtilPathTest, CheckPathEndAddsExactlyOneSlash) {
    EXPECT_EQ(UtilPath::CheckPathEnd("a/"), "a/");
    EXPECT_EQ(UtilPath::CheckPathEnd("a"), "a/");
    EXPECT_EQ(UtilPath::CheckPathEnd(""), "/");
}

TEST_F(UtilPathTest, DataPathPerPlatform) {
    struct Case {
        RuntimePlatform platform;
        const char* expected;
    } cases[] = {
        {RuntimePlatform::Android, "/home/u/.local/share/p/ferlow/"},
        {RuntimePlatform::OSXPlayer, "/home/u/.local/share/p/ferlow/"},
        {RuntimePlatform::WindowsPlayer, "/home/u/.local/share/p/ferlow/"},
        {RuntimePlatform::IPhonePlayer, "/home/u/.local/share/p/ferlow/"},
        {RuntimePlatform::LinuxPlayer, "/home/u/.local/share/p/ferlow/"},
        {RuntimePlatform::OSXEditor, "/game/Data/ferlow_tmp/"},
        {RuntimePlatform::WindowsEditor, "c:/ferlow/"},
    };
    // Ferlow is lowered to ferlow in each path. The OSX editor adds it with _tmp to the data
    // folder, giving /game/Data/ferlow_tmp/, while the Windows editor uses a fixed drive and none
    // of the folders set above. A platform without a path would show up as "none" in the failure.
    for (auto& c : cases) {
        Application::SetPlatform(c.platform);
        EXPECT_EQ(UtilPath::DataPath().value_or("none"), c.expected) << engine::RuntimePlatformName(c.platform);
    }
}

TEST_F(UtilPathTest, UnknownPlatformLogsAndYieldsNone) {
    Application::SetPlatform(RuntimePlatform::LinuxEditor);
    std::vector<std::pair<std::string, engine::LogType>> seen;
    int h = engine::Debug::AddListener(
        [&](const std::string& m, const std::string&, engine::LogType t) { seen.emplace_back(m, t); });
    EXPECT_FALSE(UtilPath::DataPath().has_value());
    // The listener holds a reference to the local vector, so it has to go before the test returns.
    engine::Debug::RemoveListener(h);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "未设置当前平台数据路径");
    EXPECT_EQ(seen[0].second, engine::LogType::Error);
}

TEST_F(UtilPathTest, RelativePathsJoinAndEndWithSlash) {
    EXPECT_EQ(UtilPath::GetRelativeDataPath(), "file:///home/u/.local/share/p/ferlow/");
    // The closing slash is added even when the sub-path names a file.
    EXPECT_EQ(UtilPath::ReadFilePath("save/a.txt"), "file:///home/u/.local/share/p/ferlow/save/a.txt/");
    EXPECT_EQ(UtilPath::GetRelativePathWithSubPath("/abs/x"), "/abs/x/") << "a rooted sub-path replaces";
    AppConst::AppName = "MyGame";
    EXPECT_EQ(UtilPath::GetRelativeDataPath(), "file:///home/u/.local/share/p/mygame/");
}

TEST_F(UtilPathTest, StreamingAssetsPrefixPerPlatform) {
    EXPECT_EQ(UtilPath::StreamingAssetsPath(), "file:///game/StreamingAssets/");
    Application::SetPlatform(RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(UtilPath::StreamingAssetsPath(), "file:///game/StreamingAssets/");
    Application::SetPlatform(RuntimePlatform::Android);
    Application::SetFolders("/d", "/p", "jar:file:///app.apk!/assets", "/c");
    EXPECT_EQ(UtilPath::StreamingAssetsPath(), "jar:file://jar:file:///app.apk!/assets/")
        << "the prefix goes in front even of a path with a scheme";
}

TEST_F(UtilPathTest, LuaBundlePathRootFollowsLuaPath) {
    EXPECT_EQ(AppConst::LuaBundlePathRoot(), "luascripts");
    AppConst::LuaPath = "Scripts/Lua";
    EXPECT_EQ(AppConst::LuaBundlePathRoot(), "scripts/lua");
    EXPECT_FALSE(AppConst::IsSimulatorMode());
    EXPECT_FALSE(AppConst::IsLocalVersion());
    EXPECT_FALSE(AppConst::IsWechatMiniGame());
}

TEST_F(UtilPathTest, FullPathToAssetPathRemovesWorkingDirectory) {
    std::string cwd = std::filesystem::current_path().string();
    // Just the working directory is cut off. The slash after it stays, so the result still begins
    // with one, and a path outside that directory comes back unchanged.
    EXPECT_EQ(UtilPath::FullPathToAssetPath(cwd + "/Assets/x.png"), "/Assets/x.png");
    EXPECT_EQ(UtilPath::FullPathToAssetPath("/elsewhere/x.png"), "/elsewhere/x.png");
}
