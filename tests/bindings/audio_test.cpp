// Scene clips found in the game's bundles: a scene names a clip by asset
// path, the binding's resolver asks the resource service (packed, encrypted
// bundles) before the file system, and scripts see the source and its clip.
#include <gtest/gtest.h>

#include "bindings/bindings_fixture.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/register_audio.hpp"
#include "engine/audio/sound_files.hpp"
#include "engine/component_registry.hpp"
#include "engine/engine.hpp"
#include "engine/object_tree.hpp"
#include "framework/context.hpp"
#include "support/temp_dir.hpp"
#include "ui/view_bundles.hpp"

namespace {

TEST_F(BindingsTest, SceneClipPathsResolveInTheGamesBundlesFirst) {
    ferlow_test::TempDir dir;
    const auto content = dir.path() / "content";
    std::filesystem::create_directories(content / "Assets/Sounds");
    ferlow_test::WriteSound(content / "Assets/Sounds/beep.wav", ferlow_test::kWav16, 48000, 1,
                            ferlow_test::Sine(880, 48000, 2400));
    viewbundles::WriteText(content / "content.json", R"({"version": 1, "module": "app", "bundles": [
        {"name": "sounds", "assets": ["Assets/Sounds/*.wav"], "encrypted": true}]})");
    const auto manifest =
        framework::BuildContent(content / "content.json", dir.path() / "out", viewbundles::kKey, viewbundles::kIv)
            .ManifestPath;
    // The source folder goes away: only the bundle still has the clip.
    std::filesystem::remove_all(content / "Assets");
    auto& services = framework::Context::GetApplicationContext().GetContainer();
    services.Register<framework::ResourceService>(viewbundles::MakeResources(manifest));

    engine::RegisterEngineComponents();
    engine::RegisterAudio();
    {
        engine::Engine eng;
        auto scene = eng.CreateScene("Main");
        for (auto& root : engine::ObjectTree::ParseScene(R"({"name": "Main", "objects": [
            {"id": 1, "name": "Beeper", "components": [{"type": "AudioSource",
               "fields": {"clip": "Assets/Sounds/beep.wav", "volume": 0.5}}]}]})", "main.json"))
            scene->AddRoot(root);
        auto* source = scene->Find("Beeper")->GetComponent<engine::AudioSource>();
        ASSERT_NE(source->clip(), nullptr);
        EXPECT_EQ(source->clip()->Path(), "Assets/Sounds/beep.wav");
        EXPECT_TRUE(source->isPlaying());

        Run(R"(
            local src = Engine.GameObject.Find("Beeper"):GetComponent("AudioSource")
            assert(src.clip.samples == 2400 and src.clip.name == "beep", "the bundle's clip")
            assert(src.volume == 0.5 and src.isPlaying, "the scene's settings")
            src:Stop()
            assert(not src.isPlaying, "stopped from Lua")
        )");
    }
    services.Unregister<framework::ResourceService>();
}

}  // namespace
