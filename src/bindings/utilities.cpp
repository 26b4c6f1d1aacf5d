// The general helpers for scripts: Script.Utility.Util and
// Script.Utility.RaycastUtil, plus the engine pieces they take and give:
// Engine.Camera, Engine.Collider and Engine.RaycastHit (Engine.RenderTexture
// is published with the UI in engine_ui.cpp).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/exceptions.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_texture.hpp"
#include "framework/routine.hpp"
#include "lua/class_builder.hpp"
#include "storage/raycast_util.hpp"
#include "storage/util.hpp"

namespace {

using Script::Utility::RaycastUtil;
using Script::Utility::Util;

// A hit record as scripts keep it: the collider is held weakly, so a record
// that outlives its collider reads nil instead of a dangling object.
struct RaycastHitRecord {
    std::weak_ptr<engine::Component> collider;
    engine::Vector3 point;
    engine::Vector3 normal;
    float distance = 0;

    static RaycastHitRecord From(const engine::RaycastHit& hit) {
        RaycastHitRecord r;
        if (hit.collider) r.collider = std::static_pointer_cast<engine::Component>(hit.collider->shared_from_this());
        r.point = hit.point;
        r.normal = hit.normal;
        r.distance = hit.distance;
        return r;
    }
    engine::Collider* Collider() const { return static_cast<engine::Collider*>(engine::Alive(collider).get()); }
};

// Raycast(ray) gives the hit flag, then the record (empty on a miss).
lua::Pushed Raycast(lua::State s, engine::Ray ray) {
    engine::RaycastHit hit;
    const bool any = RaycastUtil::Raycast(ray, hit);
    lua_pushboolean(s.L, any);
    lua::Stack<RaycastHitRecord>::Push(s.L, RaycastHitRecord::From(hit));
    return {2};
}

void TestStringArr(std::optional<std::vector<std::string>> a) {
    if (!a) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'a')");
    Util::TestStringArr(*a);
}

// The copy runs on the frame's routine runner at once; scripts watch the
// handle (IsRunning, Error) or stop it.
std::shared_ptr<framework::RoutineHandle> Copy(const std::string& fromPath, const std::string& desPath) {
    return framework::RoutineRunner::Instance().Start(Util::Copy(fromPath, desPath), [](std::exception_ptr) {});
}

struct Factories {
    static std::shared_ptr<Util> NewUtil() { return std::make_shared<Util>(); }
    static std::shared_ptr<RaycastUtil> NewRaycastUtil() { return std::make_shared<RaycastUtil>(); }
};

}  // namespace

FERLOW_LUA_CLASS(engine::Camera, "Engine.Camera") {
    using engine::Camera;
    c.Base<engine::Behaviour>();
    c.Property<[](const Camera& cam) { return static_cast<int>(cam.clearFlags); },
               [](Camera& cam, int flags) {
                   if (flags < 1 || 4 < flags) throw engine::ArgumentException("clearFlags must be 1 to 4");
                   cam.clearFlags = static_cast<engine::CameraClearFlags>(flags);
               }>("clearFlags");
    c.Field<&Camera::backgroundColor>("backgroundColor");
    c.Property<&Camera::targetTexture, &Camera::SetTargetTexture>("targetTexture");
    c.Field<&Camera::depth>("depth");
    c.Property<&Camera::pixelWidth>("pixelWidth");
    c.Property<&Camera::pixelHeight>("pixelHeight");
    c.Method<&Camera::Render>("Render");
    c.StaticProperty<&Camera::main>("main");
}

FERLOW_LUA_CLASS(engine::Collider, "Engine.Collider") {
    c.Base<engine::Behaviour>();
    c.Field<&engine::Collider::isTrigger>("isTrigger");
}

FERLOW_LUA_CLASS(RaycastHitRecord, "Engine.RaycastHit") {
    c.Constructor<>();
    c.Property<&RaycastHitRecord::Collider>("collider");
    c.Field<&RaycastHitRecord::point>("point");
    c.Field<&RaycastHitRecord::normal>("normal");
    c.Field<&RaycastHitRecord::distance>("distance");
}

FERLOW_LUA_CLASS(Util, "Script.Utility.Util") {
    c.Factory<&Factories::NewUtil>();
    c.Static<&Util::GetTime>("GetTime");
    c.Static<&TestStringArr>("TestStringArr");
    c.Static<&Util::CaptureScreenshot>("CaptureScreenshot").NoFuzz("CaptureScreenshot");
    c.Static<&Util::SimpleCaptureTransparentScreenshot>("SimpleCaptureTransparentScreenshot")
        .NoFuzz("SimpleCaptureTransparentScreenshot");
    c.Static<&Util::ReadFile>("ReadFile").NoFuzz("ReadFile");
    c.Static<&Copy>("Copy").NoFuzz("Copy");
    c.Static<&Util::IsPointerOverUIObject>("IsPointerOverUIObject");
}

FERLOW_LUA_CLASS(RaycastUtil, "Script.Utility.RaycastUtil") {
    c.Factory<&Factories::NewRaycastUtil>();
    c.Static<&Raycast>("Raycast");
}
