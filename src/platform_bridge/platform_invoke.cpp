/*
 * Carries requests from Lua to the platform code and pushed messages back. LuaCallAndroid is
 * CallSdk with the class and method filled in; CallSdk wraps the Lua function in a NativeCallBack,
 * passes its Java proxy along with the request and turns failures into a logged 0.
 * LuaCallStandAlone answers from AppInfoJson without touching Java. In the other direction, the
 * handler set up by RegisterPlatformBridgeComponents passes a scene message to AndroidCallLua,
 * which needs Launcher::platformUtil to have been filled by the start-up.
 */
#include "platform_bridge/platform_invoke.hpp"

#include <exception>
#include <memory>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "engine/application.hpp"
#include "engine/component_registry.hpp"
#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "engine/json_document.hpp"
#include "engine/java/java_bridge.hpp"
#include "engine/messaging/scene_messenger.hpp"
#include "lua/stack.hpp"
#include "platform_bridge/native_call_back.hpp"
#include "startup/launcher.hpp"

namespace LuaFramework {

int PlatformInvoke::LuaCallAndroid(const std::string& content, lua::LuaFunction luaCallBack) {
    return CallSdk(cls_name_android, kRequestMethod, content, std::move(luaCallBack));
}

int PlatformInvoke::CallSdk(const std::string& className, const std::string& method, const std::string& content,
                            lua::LuaFunction luaCallBack) {
    engine::Debug::Log(std::string("LuaCallAndroid ") + method);
    try {
        // A fresh object per request: the platform code keeps no state of ours.
        engine::JavaObject platform = engine::JavaBridge::New(className);
        auto reply = std::make_shared<NativeCallBack>();
        // Set before CallInt, because the platform code may reply while that call is still
        // running; a reply that finds no function is lost.
        reply->luaFunc = std::move(luaCallBack);
        // The Java proxy keeps `reply` alive for as long as the platform code
        // holds it; our handles go at the end of this scope, also on failure.
        engine::JavaObject replyObject = reply->GetProxyObject();
        return platform.CallInt(method, {content, replyObject});
    } catch (const std::exception& e) {
        // The 0 returned here looks the same as a 0 from the platform method; only the log tells
        // them apart.
        engine::Debug::Log(std::string("callSdk error:") + e.what());
        return 0;
    }
}

std::string PlatformInvoke::AppInfoJson() {
    rapidjson::StringBuffer out;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(out);
    w.StartObject();
    w.Key("appName");
    w.String(engine::Application::productName().c_str(), rapidjson::SizeType(engine::Application::productName().size()));
    w.Key("packageName");
    w.String(engine::Application::identifier().c_str(), rapidjson::SizeType(engine::Application::identifier().size()));
    w.Key("appVersionName");
    w.String(engine::Application::version().c_str(), rapidjson::SizeType(engine::Application::version().size()));
    w.Key("appVersionCode");
    w.Int(1);
    w.EndObject();
    return {out.GetString(), out.GetSize()};
}

int PlatformInvoke::LuaCallStandAlone(const std::string& content, lua::LuaFunction luaFunc) {
    rapidjson::Document request;
    // FindMember below needs an object, so valid JSON such as [1] is refused here too.
    if (engine::ParseJson(request, content) || !request.IsObject())
        throw engine::ArgumentException("LuaCallStandAlone: the request is not a JSON object: " + content);
    auto type = request.FindMember("type");
    // The checks run in this order because GetString may only be called on a string: {} and
    // {"type": 5} both return 1 without a reply.
    if (type == request.MemberEnd() || !type->value.IsString() ||
        std::string_view(type->value.GetString(), type->value.GetStringLength()) != "app_info")
        return 1;
    // Tested only once a reply is due, so other request types may come without a function.
    if (!luaFunc) throw engine::ArgumentNullException("LuaCallStandAlone: an app_info request needs a reply function");
    luaFunc.Call(AppInfoJson());
    return 1;
}

int PlatformInvoke::AndroidCallLua(const std::string& content) {
    auto util = Script::Launcher::platformUtil;  // a copy: the handler may replace it
    if (!util) throw engine::InvalidOperationException("AndroidCallLua: no PlatformUtil object to receive the message");
    util->CalledByPlatform(content);
    return 0;
}

void RegisterPlatformBridgeComponents() {
    engine::ComponentRegistry::Instance().Register<PlatformInvoke>("LuaFramework.PlatformInvoke");
    // Scene messages carry no result back, so the lambda drops the int of AndroidCallLua.
    engine::SceneMessenger::RegisterHandler<PlatformInvoke>(
        PlatformInvoke::kPushMethod, [](PlatformInvoke& p, const std::string& content) { p.AndroidCallLua(content); });
}

}  // namespace LuaFramework
