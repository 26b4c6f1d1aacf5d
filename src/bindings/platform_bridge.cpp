// The platform bridge for scripts: LuaFramework.PlatformInvoke (requests to the
// platform code, the stand-alone answer, pushed messages) and
// LuaFramework.NativeCallBack (the one-shot reply channel). The scripts'
// PlatformUtil table reaches native code through the ILuaPlatformUtil bridge
// published with the start-up classes.
#include "engine/component.hpp"
#include "lua/class_builder.hpp"
#include "platform_bridge/native_call_back.hpp"
#include "platform_bridge/platform_invoke.hpp"

using LuaFramework::NativeCallBack;
using LuaFramework::PlatformInvoke;

FERLOW_LUA_CLASS(PlatformInvoke, "LuaFramework.PlatformInvoke") {
    c.Base<engine::Behaviour>();
    // Made unattached, like every component scripts construct; a scene object
    // named "PlatformInvoke" carrying one receives the pushed messages.
    c.Factory<[] { return engine::MakeComponent<PlatformInvoke>(); }>();
    c.ReadOnlyStaticField<&PlatformInvoke::cls_name_android>("cls_name_android");
    c.Static<&PlatformInvoke::LuaCallAndroid>("LuaCallAndroid");
    c.Static<&PlatformInvoke::LuaCallStandAlone>("LuaCallStandAlone");
    c.Method<&PlatformInvoke::AndroidCallLua>("AndroidCallLua");
}

FERLOW_LUA_CLASS(NativeCallBack, "LuaFramework.NativeCallBack") {
    c.Constructor<>();
    c.Method<&NativeCallBack::CallBack>("CallBack");
    c.Field<&NativeCallBack::luaFunc>("luaFunc");
}
