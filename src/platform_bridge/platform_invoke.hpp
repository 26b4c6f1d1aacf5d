#pragma once
// The scripts' bridge to the phone's platform code. Requests go to the Java
// class `cls_name_android` with a one-shot reply channel (NativeCallBack);
// messages the platform code pushes arrive through AndroidCallLua on the scene
// object named kSceneObjectName and go to the scripts' PlatformUtil object;
// LuaCallStandAlone answers the application-information request where there is
// no platform code.
#include <string>

#include "engine/component.hpp"
#include "lua/lua_ref.hpp"

namespace LuaFramework {

class PlatformInvoke : public engine::Cloneable<PlatformInvoke, engine::Behaviour> {
public:
    // The Java class that receives requests.
    static inline const std::string cls_name_android = "com.morvane.ferlow.player.Function4Orvyn";
    // Its method: int CalledByOrvyn3d(String request, IntergrationInterface reply).
    static constexpr const char* kRequestMethod = "CalledByOrvyn3d";
    // The scene object platform code addresses pushed messages to.
    static constexpr const char* kSceneObjectName = "PlatformInvoke";
    // The method name pushed messages are sent to.
    static constexpr const char* kPushMethod = "AndroidCallLua";

    const char* TypeName() const override { return "LuaFramework.PlatformInvoke"; }

    // Sends `content` to the platform code; its reply goes to `luaCallBack`
    // (none: the request is still made, the reply is dropped). Returns the
    // platform method's int, or 0 after logging "callSdk error:" + the reason.
    // Never throws.
    static int LuaCallAndroid(const std::string& content, lua::LuaFunction luaCallBack);
    // Answers {"type": "app_info"} with the application's identity through
    // `luaFunc` before returning; other requests get no reply. Always 1.
    // Throws ArgumentException when `content` is not a JSON object and
    // ArgumentNullException when a reply is due and `luaFunc` is none.
    static int LuaCallStandAlone(const std::string& content, lua::LuaFunction luaFunc);
    // Passes a pushed message to Launcher::platformUtil. Throws
    // InvalidOperationException when there is none; a Lua error from the
    // scripts' handler comes back as LuaException. Always 0.
    int AndroidCallLua(const std::string& content);

    // The request path of LuaCallAndroid with the class and method named, so
    // other platform classes (and bad names) can be aimed at.
    static int CallSdk(const std::string& className, const std::string& method, const std::string& content,
                       lua::LuaFunction luaCallBack);
    // The application-information reply: an indented JSON object of
    // "appName", "packageName", "appVersionName" and "appVersionCode" (1).
    static std::string AppInfoJson();
};

// Registers the "LuaFramework.PlatformInvoke" component type and the handler
// that delivers scene messages named kPushMethod to it. Main thread.
void RegisterPlatformBridgeComponents();

}  // namespace LuaFramework
