/*
 * Checks two class path helpers without starting a VM: one input that must be refused and one
 * folder listing.
 */
#include <gtest/gtest.h>


#include "engine/java/java_bridge.hpp"
#include "support/temp_dir.hpp"

using namespace engine;

namespace {

TEST(JavaSettingsTest, ClassPathEntryWithThePathSeparatorIsRefused) {
    EXPECT_THROW(JavaBridge::SetClassPath({"/a.jar:/b.jar"}), ArgumentException);
}

TEST(JavaSettingsTest, JarsInListsOnlyJarFilesSortedAndNothingForAMissingFolder) {
    ferlow_test::TempDir dir;
    for (const char* name : {"b.jar", "a.jar", "notes.txt"}) dir.Write(name, "x");
    // A folder with a jar name: the extension alone must not be enough to be listed.
    std::filesystem::create_directory(dir.path() / "c.jar");
    EXPECT_EQ(JavaBridge::JarsIn(dir.path()),
              (std::vector<std::string>{(dir.path() / "a.jar").string(), (dir.path() / "b.jar").string()}));
    EXPECT_TRUE(JavaBridge::JarsIn(dir.path() / "missing").empty());
}

}  // namespace
