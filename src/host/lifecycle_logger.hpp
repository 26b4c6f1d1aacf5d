#pragma once
// A behaviour that writes each lifecycle moment to the log; the small example
// package uses it to show the frame loop at work.
#include "engine/component.hpp"

namespace host {

class LifecycleLogger : public engine::Cloneable<LifecycleLogger, engine::Behaviour> {
public:
    const char* TypeName() const override { return "Ferlow.LifecycleLogger"; }
    // Asks the application to quit after this many updates (< 0: never).
    int quitAfterFrames = -1;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    int updates_ = 0;
};

}  // namespace host
