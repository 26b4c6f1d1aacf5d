// The game's key-value preferences for scripts: Framework.Preferences, all
// static. Values live in the process and in the data folder's
// preferences.json (see framework/preferences.hpp).
#include "framework/preferences.hpp"
#include "lua/class_builder.hpp"

namespace {
// An empty type that gives the class builder something to register the name under. The binding
// adds neither constructor nor factory, so scripts call its functions on the class itself and make
// no instance.
struct PreferencesStatics {};
using framework::Preferences;
}  // namespace

FERLOW_LUA_CLASS(PreferencesStatics, "Framework.Preferences") {
    c.Static<&Preferences::SetInt>("SetInt");
    c.Static<&Preferences::SetFloat>("SetFloat");
    c.Static<&Preferences::SetString>("SetString");
    // Each getter is registered twice under one name. GetInt(key) leaves the fallback to the
    // native default, while GetInt(key, 5) passes 5 on. The lambdas are needed because a function
    // pointer does not carry a default argument.
    c.Static<[](const std::string& key) { return Preferences::GetInt(key); }>("GetInt");
    c.Static<[](const std::string& key, int fallback) { return Preferences::GetInt(key, fallback); }>("GetInt");
    c.Static<[](const std::string& key) { return Preferences::GetFloat(key); }>("GetFloat");
    c.Static<[](const std::string& key, float fallback) { return Preferences::GetFloat(key, fallback); }>(
        "GetFloat");
    c.Static<[](const std::string& key) { return Preferences::GetString(key); }>("GetString");
    c.Static<[](const std::string& key, const std::string& fallback) {
        return Preferences::GetString(key, fallback);
    }>("GetString");
    c.Static<&Preferences::HasKey>("HasKey");
    c.Static<&Preferences::DeleteKey>("DeleteKey");
    c.Static<&Preferences::DeleteAll>("DeleteAll").NoFuzz("DeleteAll");
    c.Static<&Preferences::Save>("Save").NoFuzz("Save");
    c.StaticProperty<&Preferences::FilePath>("filePath");
}
