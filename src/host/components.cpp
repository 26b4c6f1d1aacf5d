/*
 * Gathers the component registrations of the engine, framework, UI, start-up and platform bridge
 * layers behind one call, and adds the lifecycle logger, the one component registered directly
 * here.
 */
#include "engine/audio/register_audio.hpp"
#include "engine/component_registry.hpp"
#include "framework/views/register_view_components.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "host/commands.hpp"
#include "host/lifecycle_logger.hpp"
#include "platform_bridge/platform_invoke.hpp"
#include "framework/listview/register_listview_components.hpp"
#include "ui/adapters/register_list_adapter_components.hpp"
#include "ui/console/register_console_components.hpp"
#include "ui/register_effect_components.hpp"
#include "startup/launcher.hpp"

namespace host {

void RegisterAllComponents() {
    // The flag is set before the registrations run, so a second call returns at once, even one
    // made from inside them.
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineComponents();
    framework::RegisterViewComponents();
    engine::RegisterUiComponents();
    engine::RegisterAudio();
    Script::RegisterEffectComponents();
    Script::RegisterStartupComponents();
    framework::RegisterListAdapterComponents();
    framework::listview::RegisterListViewComponents();
    Script::RegisterConsoleComponents();
    LuaFramework::RegisterPlatformBridgeComponents();
    engine::ComponentRegistry::Instance().Register<LifecycleLogger>(
        "Ferlow.LifecycleLogger", [](LifecycleLogger& c, const engine::SerializedFields& f) {
            // The fallback of -1 stands for a scene that does not give the field.
            c.quitAfterFrames = f.Int("quitAfterFrames", -1);
        });
}

}  // namespace host
