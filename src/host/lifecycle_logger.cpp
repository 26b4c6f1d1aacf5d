/*
 * Logs each lifecycle callback under its object's name and can end the run after a set number of
 * updates, counted per component.
 */
#include "host/lifecycle_logger.hpp"

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/game_object.hpp"
#include "engine/time.hpp"

namespace host {

namespace {
// A behaviour without a game object is logged as "?".
void Say(const engine::Behaviour& b, const std::string& what) {
    engine::Debug::Log((b.gameObject() ? b.gameObject()->Name() : std::string("?")) + ": " + what);
}
}  // namespace

void LifecycleLogger::Awake() { Say(*this, "Awake"); }
void LifecycleLogger::OnEnable() { Say(*this, "OnEnable"); }
void LifecycleLogger::Start() { Say(*this, "Start"); }
void LifecycleLogger::Update() {
    ++updates_;
    Say(*this, "Update frame " + std::to_string(engine::Time::frameCount()));
    // The count is raised first, so a limit of 3 quits during the third update, and 0 quits during
    // the first, like 1.
    if (quitAfterFrames >= 0 && updates_ >= quitAfterFrames) engine::Application::Quit(0);
}
void LifecycleLogger::OnDisable() { Say(*this, "OnDisable"); }
void LifecycleLogger::OnDestroy() { Say(*this, "OnDestroy"); }
void LifecycleLogger::OnApplicationFocus(bool focus) { Say(*this, focus ? "focus gained" : "focus lost"); }
void LifecycleLogger::OnApplicationPause(bool paused) { Say(*this, paused ? "paused" : "resumed"); }
void LifecycleLogger::OnApplicationQuit() { Say(*this, "OnApplicationQuit"); }

}  // namespace host
