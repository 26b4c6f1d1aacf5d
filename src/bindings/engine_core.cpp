// The engine classes scripts use, published under "Engine.": objects, game
// objects, components, transforms, time, application, screen and log.
#include "engine/application.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/component_registry.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/scene.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "lua/class_builder.hpp"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Transform;

// Walks the engine's scenes in list order and returns the first loaded one. The result is null
// when no engine is current or no scene is loaded, and the two factories below hand that null on
// to GameObject::Create. The pointer is borrowed from the engine's list, so use it at once and do
// not store it.
engine::Scene* ActiveScene() {
    auto* eng = engine::Engine::Current();
    if (!eng) return nullptr;
    for (auto& s : eng->Scenes())
        if (s->IsLoaded()) return s.get();
    return nullptr;
}

// Game objects made by scripts go into the first loaded scene (outside any
// scene when there is none).
std::shared_ptr<GameObject> NewGameObject() { return GameObject::Create("GameObject", ActiveScene()); }
// The name is taken by value so that it can be moved into Create.
std::shared_ptr<GameObject> NewNamedGameObject(std::string name) { return GameObject::Create(std::move(name), ActiveScene()); }

// Gives back the raw pointer behind the handle that the lookup returns. That handle ends with this
// statement, so the pointer is good just as long as something else, such as the game object, keeps
// the component.
Component* FindComponent(const GameObject& go, const std::string& typeName) {
    return go.FindComponentByTypeName(typeName).get();
}

// Builds a component from its registered type name and attaches it to the object. The result is
// the attached component, so a script can go on to configure it.
Component* AddComponentByName(GameObject& go, const std::string& typeName) {
    auto& registry = engine::ComponentRegistry::Instance();
    // The name is tested before Create, so an unknown type raises an error that quotes the name
    // and leaves the game object as it was.
    if (!registry.Has(typeName)) throw engine::ArgumentException("unknown component type: " + typeName);
    return go.AddComponent(registry.Create(typeName)).get();
}

// Asks the scenes in list order and stops at the first match: if two scenes both hold a "Door",
// the one in the earlier scene is returned. Unlike ActiveScene there is no IsLoaded test here.
// Null means no current engine or no match.
GameObject* FindGameObject(const std::string& name) {
    auto* eng = engine::Engine::Current();
    if (!eng) return nullptr;
    for (auto& s : eng->Scenes())
        if (auto* go = s->Find(name)) return go;
    return nullptr;
}

}  // namespace

FERLOW_LUA_CLASS(engine::Object, "Engine.Object") {
    c.Property<&engine::Object::Name, &engine::Object::SetName>("name");
    c.Method<&engine::Object::InstanceId>("GetInstanceID");
    // The type name is copied into a std::string, so the value given to Lua does not depend on the
    // object's own storage.
    c.Method<[](const engine::Object& o) { return std::string(o.TypeName()); }>("GetTypeName");
    c.Static<[](engine::Object* o) { engine::Engine::Destroy(o); }>("Destroy");
    c.Static<[](engine::Object* o) { engine::Engine::DestroyImmediate(o); }>("DestroyImmediate");
    // Takes lua::ObjectNullness in place of an Object pointer, because the answer is the flag
    // recorded while the argument was converted and no object has to be reached.
    c.Static<[](lua::ObjectNullness o) { return o.isNull; }>("IsNull");
}

FERLOW_LUA_CLASS(GameObject, "Engine.GameObject") {
    c.Base<engine::Object>();
    // Factories are used because game objects are made through GameObject::Create. With no
    // argument the object is called "GameObject", and with one string it takes that name.
    c.Factory<&NewGameObject>().Factory<&NewNamedGameObject>();
    c.Property<&GameObject::transform>("transform");
    // Both active states can be read but not assigned; a script changes them by calling SetActive.
    c.Property<&GameObject::activeSelf>("activeSelf");
    c.Property<&GameObject::activeInHierarchy>("activeInHierarchy");
    c.Method<&GameObject::SetActive>("SetActive");
    // Free functions that take the game object as their first parameter are published as methods,
    // so Lua's colon call supplies that argument.
    c.Method<&FindComponent>("GetComponent");
    c.Method<&AddComponentByName>("AddComponent");
    // An object outside a scene gives an empty string, not an error, so the null scene is tested
    // before Name is read.
    c.Property<[](const GameObject& go) { return go.scene() ? go.scene()->Name() : std::string(); }>("sceneName");
    c.Static<&FindGameObject>("Find");
}

FERLOW_LUA_CLASS(Component, "Engine.Component") {
    c.Base<engine::Object>();
    c.Property<&Component::gameObject>("gameObject");
    c.Property<&Component::transform>("transform");
    // Uses the same lookup as GameObject's GetComponent, so both searches give the same answer. A
    // component without a game object gives null, since there is nothing to search.
    c.Method<[](const Component& self, const std::string& typeName) {
        return self.gameObject() ? FindComponent(*self.gameObject(), typeName) : nullptr;
    }>("GetComponent");
}

FERLOW_LUA_CLASS(engine::Behaviour, "Engine.Behaviour") {
    c.Base<Component>();
    c.Property<&engine::Behaviour::enabled, &engine::Behaviour::SetEnabled>("enabled");
    c.Property<&engine::Behaviour::isActiveAndEnabled>("isActiveAndEnabled");
}

FERLOW_LUA_CLASS(Transform, "Engine.Transform") {
    c.Base<Component>();
    c.Property<&Transform::parent>("parent");
    // SetParent has two forms for scripts. A member pointer cannot carry default arguments, so the
    // lambda supplies the call with just a parent, while the next line publishes the full
    // signature under the same name.
    c.Method<[](Transform& t, Transform* parent) { t.SetParent(parent); }>("SetParent");
    c.Method<&Transform::SetParent>("SetParent");
    c.Property<&Transform::childCount>("childCount");
    c.Method<&Transform::GetChild>("GetChild");
    c.Method<&Transform::Find>("Find");
    c.Method<&Transform::GetSiblingIndex>("GetSiblingIndex").Method<&Transform::SetSiblingIndex>("SetSiblingIndex");
    c.Method<&Transform::SetAsLastSibling>("SetAsLastSibling").Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling");
    c.Method<&Transform::IsChildOf>("IsChildOf");
    c.Property<&Transform::root>("root");
    c.Property<&Transform::localPosition, &Transform::SetLocalPosition>("localPosition");
    c.Property<&Transform::localRotation, &Transform::SetLocalRotation>("localRotation");
    c.Property<&Transform::localScale, &Transform::SetLocalScale>("localScale");
    c.Property<&Transform::localEulerAngles, &Transform::SetLocalEulerAngles>("localEulerAngles");
    c.Property<&Transform::position, &Transform::SetPosition>("position");
    c.Property<&Transform::rotation, &Transform::SetRotation>("rotation");
    // World scale can be read but not set; a script changes size through localScale.
    c.Property<&Transform::lossyScale>("lossyScale");
    c.Method<&Transform::TransformPoint>("TransformPoint").Method<&Transform::InverseTransformPoint>("InverseTransformPoint");
}

FERLOW_LUA_CLASS(engine::Time, "Engine.Time") {
    using engine::Time;
    c.StaticProperty<&Time::frameCount>("frameCount");
    c.StaticProperty<&Time::deltaTime>("deltaTime").StaticProperty<&Time::unscaledDeltaTime>("unscaledDeltaTime");
    c.StaticProperty<&Time::time>("time").StaticProperty<&Time::unscaledTime>("unscaledTime");
    c.StaticProperty<&Time::realtimeSinceStartup>("realtimeSinceStartup");
    // timeScale is the one value of this class that scripts may assign; the others have getters
    // alone.
    c.StaticProperty<&Time::timeScale, &Time::SetTimeScale>("timeScale");
}

FERLOW_LUA_CLASS(engine::Application, "Engine.Application") {
    using engine::Application;
    c.StaticProperty<&Application::platform>("platform");
    c.StaticProperty<&Application::isMobilePlatform>("isMobilePlatform");
    c.StaticProperty<&Application::productName>("productName").StaticProperty<&Application::identifier>("identifier");
    c.StaticProperty<&Application::version>("version").StaticProperty<&Application::companyName>("companyName");
    c.StaticProperty<&Application::dataPath>("dataPath");
    c.StaticProperty<&Application::persistentDataPath>("persistentDataPath");
    c.StaticProperty<&Application::streamingAssetsPath>("streamingAssetsPath");
    c.StaticProperty<&Application::temporaryCachePath>("temporaryCachePath");
    // The one Application value with a setter.
    c.StaticProperty<&Application::targetFrameRate, &Application::SetTargetFrameRate>("targetFrameRate");
    c.StaticProperty<&Application::systemLanguage>("systemLanguage");
    c.StaticProperty<&Application::isFocused>("isFocused").StaticProperty<&Application::isPaused>("isPaused");
    c.StaticProperty<&Application::isBatchMode>("isBatchMode");
    // Quit() ends with exit code 0, and the second form lets the script pass the code itself.
    c.Static<[] { Application::Quit(0); }>("Quit").Static<&Application::Quit>("Quit").NoFuzz("Quit");
}

FERLOW_LUA_CLASS(engine::Screen, "Engine.Screen") {
    using engine::Screen;
    c.StaticProperty<&Screen::sleepTimeout, &Screen::SetSleepTimeout>("sleepTimeout");
    c.StaticProperty<&Screen::width>("width").StaticProperty<&Screen::height>("height");
    c.Static<&Screen::SetResolution>("SetResolution").NoFuzz("SetResolution");
    // Both constants are taken from Screen and not repeated as numbers, so the script names follow
    // the engine's values.
    c.Constant("NeverSleep", Screen::NeverSleep).Constant("SystemSetting", Screen::SystemSetting);
}

FERLOW_LUA_CLASS(engine::Debug, "Engine.Debug") {
    using engine::Debug;
    // The four lambdas fix the script signature to one string, so a message of another type has to
    // be turned into text by the caller.
    c.Static<[](const std::string& m) { Debug::Log(m); }>("Log");
    c.Static<[](const std::string& m) { Debug::LogWarning(m); }>("LogWarning");
    c.Static<[](const std::string& m) { Debug::LogError(m); }>("LogError");
    c.Static<[](const std::string& m) { Debug::LogAssertion(m); }>("LogAssertion");
}

FERLOW_LUA_CLASS(engine::Texture2D, "Engine.Texture2D") {
    c.Base<engine::Object>();
    c.Property<&engine::Texture2D::width>("width");
    c.Property<&engine::Texture2D::height>("height");
}
