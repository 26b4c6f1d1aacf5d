// The current localisation as scripts read it.
#include "engine/debug.hpp"
#include "framework/localization/localization.hpp"
#include "lua/class_builder.hpp"

using framework::Localization;

namespace {
std::shared_ptr<Localization> Current() { return Localization::Current(); }
std::shared_ptr<framework::AsyncResultBase> SetCulture(Localization& l, const std::string& name) {
    return l.SetCulture(framework::CultureInfo(name));
}
// f(cultureName) after each change of culture (and each reload of the
// culture's documents). An error it raises is logged: the other listeners
// and the change itself go on. Once the Lua state has closed it does nothing.
int AddCultureChanged(Localization& l, lua::LuaFunction f) {
    if (!f.IsValid()) return 0;
    auto fn = std::make_shared<lua::LuaFunction>(std::move(f));
    return l.AddCultureChangedListener([fn](const framework::CultureInfo& culture) {
        if (!fn->IsValid()) return;
        try {
            fn->Call<void>(culture.Name());
        } catch (const std::exception& e) {
            engine::Debug::LogException(e);
        }
    });
}
}  // namespace

FERLOW_LUA_CLASS(Localization, "Framework.Localization") {
    c.Static<&Current>("Current");
    c.Property<[](const Localization& l) { return l.Culture().Name(); }>("Culture");
    c.Method<&SetCulture>("SetCulture");
    c.Method<[](const Localization& l, const std::string& key) { return l.Get(key); }>("Get");
    c.Method<[](const Localization& l, const std::string& key, const std::string& fallback) {
        return l.GetString(key, fallback);
    }>("GetString");
    c.Method<[](const Localization& l, const std::string& key, int64_t fallback) { return l.GetInt(key, fallback); }>(
        "GetInt");
    c.Method<[](const Localization& l, const std::string& key, double fallback) {
        return l.GetFloat(key, fallback);
    }>("GetFloat");
    c.Method<[](const Localization& l, const std::string& key, bool fallback) { return l.GetBool(key, fallback); }>(
        "GetBool");
    c.Method<[](const Localization& l, const std::string& key) { return l.Contains(key); }>("Contains");
    c.Method<&AddCultureChanged>("AddCultureChanged");
    c.Method<[](Localization& l, int token) { l.RemoveCultureChangedListener(token); }>("RemoveCultureChanged");
}
