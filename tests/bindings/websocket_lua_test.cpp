// Network.WebSocket from Lua against the websocket peer (Python's
// websockets on loopback): tests/bindings/lua/websocket.lua.
#include <gtest/gtest.h>

#include <string>

#include "host/lua_command.hpp"
#include "support/websocket_peer.hpp"

namespace {

TEST(WebSocketLua, SessionsEventsLimitsAndLifetime) {
    ferlow_test::WebSocketPeer peer;
    host::LuaCommandOptions options;
    options.file = FERLOW_SOURCE_DIR "/tests/bindings/lua/websocket.lua";
    options.args = {peer.Url("")};
    testing::internal::CaptureStderr();
    const int status = host::RunLuaFile(options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
}

}  // namespace
