#pragma once
// The one-shot reply channel of a platform request: a native object that the
// platform code sees as a "com.morvane.ferlow.player.IntergrationInterface".
// Its first CallBack hands the reply to the Lua function in `luaFunc` and
// disarms it; later replies, and replies with no function, do nothing.
//
// Replies always arrive on the main thread: the Java bridge runs a call made
// inside a request at once and hands one made from a Java thread of the
// platform code to the main thread first.
#include <optional>
#include <string>
#include <vector>

#include "engine/java/java_bridge.hpp"
#include "lua/lua_ref.hpp"

namespace LuaFramework {

class NativeCallBack : public engine::JavaProxy {
public:
    static constexpr const char* kInterfaceName = "com.morvane.ferlow.player.IntergrationInterface";

    NativeCallBack() : JavaProxy(kInterfaceName) {}

    // The Lua function to call with the reply; none once it has been called.
    lua::LuaFunction luaFunc;

    void CallBack(const std::string& content) { _CallBack(content); }

    // The Java side's calls: "CallBack(String)" is the interface's only method.
    engine::JavaValue Invoke(const std::string& method, const std::vector<engine::JavaValue>& args) override;

private:
    // A Java null reply reaches Lua as nil.
    void _CallBack(const std::optional<std::string>& content);
};

}  // namespace LuaFramework
