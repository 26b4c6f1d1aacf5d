#include "engine/component_registry.hpp"
#include "host/commands.hpp"
#include "host/lifecycle_logger.hpp"

namespace host {

void RegisterAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineComponents();
    engine::ComponentRegistry::Instance().Register<LifecycleLogger>(
        "Ferlow.LifecycleLogger", [](LifecycleLogger& c, const engine::SerializedFields& f) {
            c.quitAfterFrames = f.Int("quitAfterFrames", -1);
        });
}

}  // namespace host
