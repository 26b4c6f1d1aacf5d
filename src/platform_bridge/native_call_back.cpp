#include "platform_bridge/native_call_back.hpp"

#include <utility>

#include "engine/exceptions.hpp"
#include "lua/stack.hpp"

namespace LuaFramework {

engine::JavaValue NativeCallBack::Invoke(const std::string& method, const std::vector<engine::JavaValue>& args) {
    if (method != "CallBack" || args.size() != 1)
        throw engine::NotSupportedException("NativeCallBack has no method " + method + " taking " +
                                            std::to_string(args.size()) + " arguments");
    if (const auto* text = std::get_if<std::string>(&args[0])) {
        _CallBack(*text);
    } else if (args[0].IsNull()) {
        _CallBack(std::nullopt);
    } else {
        throw engine::InvalidCastException("NativeCallBack.CallBack expects a Java string");
    }
    return {};
}

void NativeCallBack::_CallBack(const std::optional<std::string>& content) {
    // Disarm before calling: a reply that arrives while the function runs, or
    // after it raised, must not call it a second time.
    lua::LuaFunction fn = std::exchange(luaFunc, lua::LuaFunction());
    if (!fn) return;
    fn.Call(content);
    fn.Release();
}

}  // namespace LuaFramework
