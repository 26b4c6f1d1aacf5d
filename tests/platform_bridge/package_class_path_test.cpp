// The platform code comes with the application package: with no class path
// set, the VM starts with the jars of the package's java/ folder, from a
// package folder or out of a zipped package. A VM is made once per process,
// so each case runs in a fresh process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <zip.h>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/java/java_bridge.hpp"
#include "lua/lua_env.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Exit codes: 0 when a request reached the package's platform code and its
// reply reached Lua; 2 when it did not; 3 when the class path is not the
// expected one. The child process leaves by _Exit() (the leak checker of
// sanitizer builds cannot stop the VM's threads there), so it removes its
// own copy of the test's folder, `scratch`, itself.
[[maybe_unused]] void RequestThroughThePackage(const std::string& dataPath, const std::string& cache,
                                               const fs::path& expectedJar, const fs::path& scratch) {
    engine::Debug::SetStderrEnabled(false);
    engine::Application::SetFolders(dataPath, cache, dataPath, cache);
    engine::Engine eng;
    lua::LuaEnv::ResetShared();
    auto& env = lua::LuaEnv::Shared();
    env.DoString("got = nil; r = LuaFramework.PlatformInvoke.LuaCallAndroid('echo:from the package', "
                 "function(s) got = s end)",
                 "=test");
    const bool answered = env.Globals().Get<int>("r") == 16 &&
                          env.Globals().Get<std::string>("got") == "from the package";
    lua::LuaEnv::ResetShared();
    auto cp = engine::JavaBridge::ClassPath();
    const bool expected = cp.size() == 1 && fs::path(cp[0]) == expectedJar && fs::is_regular_file(expectedJar);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    std::_Exit(!answered ? 2 : expected ? 0 : 3);
}

class PackageClassPathDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
#if !defined(FERLOW_HAS_JNI) || !defined(FERLOW_TEST_PLATFORM_JAR)
        GTEST_SKIP() << "built without the Java bridge";
#else
        GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    }
    ferlow_test::TempDir dir;
};

TEST_F(PackageClassPathDeathTest, AFolderPackagesJarsAreTheClassPath) {
#ifdef FERLOW_TEST_PLATFORM_JAR
    const fs::path package = dir / "package";
    fs::create_directories(package / "java");
    fs::copy_file(FERLOW_TEST_PLATFORM_JAR, package / "java" / "platform.jar");
    EXPECT_EXIT(RequestThroughThePackage(package.string(), (dir / "cache").string(), package / "java" / "platform.jar", dir.path()),
                ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(PackageClassPathDeathTest, AZippedPackagesJarsAreCopiedOutToTheCacheFirst) {
#ifdef FERLOW_TEST_PLATFORM_JAR
    const std::string zipPath = (dir / "package.zip").string();
    int err = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    const std::string appJson = R"({"firstScene": "Main"})";
    zip_source_t* json = zip_source_buffer(z, appJson.data(), appJson.size(), 0);
    zip_source_t* jar = zip_source_file(z, FERLOW_TEST_PLATFORM_JAR, 0, -1);
    ASSERT_TRUE(json && jar);
    ASSERT_GE(zip_file_add(z, "app.json", json, 0), 0);
    ASSERT_GE(zip_file_add(z, "java/platform.jar", jar, 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    const fs::path cache = dir / "cache";
    EXPECT_EXIT(RequestThroughThePackage(zipPath, cache.string(), cache / "java" / "platform.jar", dir.path()),
                ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
