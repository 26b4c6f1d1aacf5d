/*
 * Loads small JSON object trees and checks what the loader builds from them: components picked by
 * their type name, a window's manager reference resolved to a component on another root, and an
 * animation type read from its text. The second test gives an unknown type and expects the load to
 * throw an error that carries both the file name and the field.
 */
#include <gtest/gtest.h>

#include "engine/object_tree.hpp"
#include "engine/serialized_fields.hpp"
#include "views_fixture.hpp"

using namespace framework;
using viewtest::ViewsTest;

TEST_F(ViewsTest, SceneNamesWindowsManagersAndAnimationsByType) {
    // The reference pairs an object id with a component type, so the window must end up with the
    // manager on id 2 and not the global one on id 1.
    auto roots = engine::ObjectTree::ParseScene(R"({"name": "UI", "objects": [
        {"id": 1, "name": "Canvas", "components": [{"type": "GlobalWindowManager"}]},
        {"id": 2, "name": "Popups", "components": [{"type": "WindowManager"}]},
        {"id": 3, "name": "Shop", "active": false, "components": [
            {"type": "Window", "fields": {"windowManager": {"ref": 2, "component": "WindowManager"}}},
            {"type": "UIAnimation", "fields": {"animationType": "Exit"}}]}]})",
                                                "Scenes/UI.json");
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_NE(roots[0]->GetComponent<GlobalWindowManager>(), nullptr);
    auto* popups = roots[1]->GetComponent<WindowManager>();
    auto* shop = roots[2]->GetComponent<Window>();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->GetWindowManager().get(), static_cast<IWindowManager*>(popups));
    EXPECT_EQ(roots[2]->GetComponent<UIAnimation>()->Type(), AnimationType::ExitAnimation);
    EXPECT_TRUE(shop->ExitAnimation());
    // The only animation on the Shop object is of the Exit type, so the enter side has to stay
    // empty.
    EXPECT_FALSE(shop->EnterAnimation());
}

TEST_F(ViewsTest, UnknownAnimationTypeFailsTheLoadNamingTheFileAndField) {
    try {
        engine::ObjectTree::ParseTemplate(R"({"components": [{"type": "UIAnimation", "fields": {"animationType": "Spin"}}]})",
                                          "UI/Fancy.prefab");
        FAIL() << "loaded";
    } catch (const engine::ObjectTreeError& e) {
        EXPECT_EQ(e.File(), "UI/Fancy.prefab");
        EXPECT_NE(std::string(e.what()).find("animationType"), std::string::npos) << e.what();
    }
}
