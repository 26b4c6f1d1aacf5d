// Key-value preferences in a real file: kinds, save on demand and at
// shutdown, an unreadable store kept aside, and a store that survives its
// writer being killed in the middle of saves.
#include "framework/preferences.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "support/temp_dir.hpp"

namespace {

using framework::Preferences;

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = engine::Application::persistentDataPath();
        engine::Application::SetFolders(engine::Application::dataPath(), dir.str(),
                                        engine::Application::streamingAssetsPath(),
                                        engine::Application::temporaryCachePath());
        Preferences::Reload();
    }
    void TearDown() override {
        Preferences::Reload();
        engine::Application::SetFolders(engine::Application::dataPath(), old_,
                                        engine::Application::streamingAssetsPath(),
                                        engine::Application::temporaryCachePath());
    }
    ferlow_test::TempDir dir;
    std::string old_;
};

TEST_F(PreferencesTest, KindsSurviveASaveAndAReloadAndMismatchesReadTheFallback) {
    Preferences::SetInt("volume", 7);
    Preferences::SetFloat("sensitivity", 0.25f);
    Preferences::SetString("name", "玩家 \"one\"\n");
    Preferences::SetInt("gone", 1);
    Preferences::DeleteKey("gone");
    Preferences::Save();
    Preferences::Reload();
    EXPECT_EQ(Preferences::GetInt("volume"), 7);
    EXPECT_FLOAT_EQ(Preferences::GetFloat("sensitivity"), 0.25f);
    EXPECT_EQ(Preferences::GetString("name"), "玩家 \"one\"\n");
    EXPECT_FALSE(Preferences::HasKey("gone"));
    EXPECT_EQ(Preferences::GetInt("name", -1), -1);  // a string is no int
    EXPECT_EQ(Preferences::GetString("missing", "x"), "x");
    EXPECT_TRUE(std::filesystem::exists(dir / "preferences.json"));
}

TEST_F(PreferencesTest, ChangesAreSavedWhenTheEngineShutsDown) {
    {
        engine::Engine eng;
        Preferences::SetString("level", "3-2");
        eng.Step();
    }  // the engine's shutdown: the quit moment, then the save
    Preferences::Reload();
    EXPECT_EQ(Preferences::GetString("level"), "3-2");
}

TEST_F(PreferencesTest, AnUnreadableStoreIsMovedAsideAndLogged) {
    dir.Write("preferences.json", "{not json");
    engine::Debug::SetStderrEnabled(false);
    std::string logged;
    int id = engine::Debug::AddListener([&](const std::string& text, const std::string&, engine::LogType) { logged += text; });
    EXPECT_FALSE(Preferences::HasKey("anything"));
    engine::Debug::RemoveListener(id);
    engine::Debug::SetStderrEnabled(true);
    EXPECT_NE(logged.find("not a preferences file"), std::string::npos);
    EXPECT_EQ(ferlow_test::ReadFile(dir / "preferences.json.unreadable"), "{not json");
}

TEST_F(PreferencesTest, WithoutADataFolderTheyLiveInMemoryAndSaveRefuses) {
    engine::Application::SetFolders(engine::Application::dataPath(), "", engine::Application::streamingAssetsPath(),
                                    engine::Application::temporaryCachePath());
    Preferences::Reload();
    {
        engine::Engine eng;
        Preferences::SetInt("volume", 3);
        EXPECT_EQ(Preferences::GetInt("volume"), 3);
        EXPECT_THROW(Preferences::Save(), engine::IOException);
    }  // no save at shutdown either, and nothing written at the root
    EXPECT_FALSE(std::filesystem::exists("/preferences.json"));
}

// A child saves over and over, each save holding a counter and a large
// value made from it; it is killed after a number of saves it reports
// through a pipe. The store must always read whole: both values from one save.
TEST_F(PreferencesTest, AKillDuringSavesLeavesTheLastWholeStore) {
    for (int kill_after : {1, 7, 23}) {
        Preferences::Reload();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            for (int i = 1;; ++i) {
                Preferences::SetInt("counter", i);
                Preferences::SetString("blob", std::string(200000, static_cast<char>('0' + i % 10)));
                Preferences::Save();
                char b = 1;
                if (write(fds[1], &b, 1) != 1) _exit(1);
            }
        }
        close(fds[1]);
        int saves = 0;
        char b;
        while (saves < kill_after && read(fds[0], &b, 1) == 1) ++saves;
        kill(child, SIGKILL);  // most likely in the middle of the next save
        int status = 0;
        waitpid(child, &status, 0);
        close(fds[0]);
        ASSERT_EQ(saves, kill_after);
        Preferences::Reload();
        int counter = Preferences::GetInt("counter", -1);
        ASSERT_GE(counter, kill_after) << "a finished save was lost";
        EXPECT_EQ(Preferences::GetString("blob"), std::string(200000, static_cast<char>('0' + counter % 10)));
        EXPECT_FALSE(std::filesystem::exists(dir / "preferences.json.unreadable"));
    }
}

}  // namespace
