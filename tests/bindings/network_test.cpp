// Script.Network.SocketClient as Lua sees it: the published surface, Lua
// functions as the four callbacks with the script's own client as sender,
// reports made inside the call versus posted ones, re-entrant callbacks,
// errors raised by callbacks, and a client the scripts let go.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"
#include "lua/lua_env.hpp"
#include "support/lua_env_fixture.hpp"
#include "support/tcp_peer.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::PumpUntil;
using test_support::TcpPeer;

// Records every callback call in `calls`; Calls() renders them in order as
// "connect(0,connected) message(hello) ...".
constexpr char kRecorder[] = R"lua(
calls = {}
local function rec(name)
  return function(sender, result, msg)
    calls[#calls + 1] = {name = name, sender = sender, result = result, msg = msg}
  end
end
function Watch(c)
  c.OnConnectFunc = rec("connect")
  c.OnClosedFunc = rec("closed")
  c.OnSendMsgFunc = rec("send")
  c.ReceivePkgHandle = function(m) calls[#calls + 1] = {name = "message", msg = m} end
end
function Calls()
  local out = {}
  for i, c in ipairs(calls) do
    if c.name == "message" then
      out[i] = "message(" .. c.msg .. ")"
    else
      out[i] = c.name .. "(" .. c.result .. "," .. c.msg .. ")"
    end
  end
  return table.concat(out, " ")
end
-- Whether every report named `c` as its sender (the same Lua value).
function SentBy(c)
  for _, x in ipairs(calls) do
    if x.name ~= "message" and not rawequal(x.sender, c) then return false end
  end
  return true
end
client = Script.Network.SocketClient()
Watch(client)
)lua";

class SocketClientBinding : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::Bind();
        // An engine that ran earlier in this process shut the queue down.
        engine::MainThreadQueue::Instance().Restart();
        engine::MainThreadQueue::Instance().Drain();
        lua::LuaEnv::ResetShared();
        Run(kRecorder);
    }
    void TearDown() override {
        Run("if client then client:Close() end");
        lua::LuaEnv::ResetShared();
        engine::MainThreadQueue::Instance().Drain();
    }

    static lua::LuaEnv& Env() { return lua::LuaEnv::Shared(); }
    static void Run(const std::string& code) { ferlow_test::RunLua(Env(), code); }
    template <class T>
    static T Eval(const std::string& code) {
        return ferlow_test::EvalLua<T>(Env(), code);
    }
    static std::string ErrorOf(const std::string& code) { return ferlow_test::LuaErrorOf(Env(), code); }
    static std::string Calls() { return Eval<std::string>("return Calls()"); }
    static int CallCount() { return Eval<int>("return #calls"); }
    static bool WaitForCalls(int n) {
        return PumpUntil([n] { return CallCount() >= n; });
    }

    // Points `client` at the peer and waits until both ends are connected.
    void Connect(TcpPeer& peer) {
        const int before = CallCount();
        Run("client:SetHostPort('" + peer.Host() + "', " + std::to_string(peer.Port()) + ") client:SendConnect()");
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(WaitForCalls(before + 1));
        ASSERT_EQ(Eval<std::string>("return calls[#calls].name .. calls[#calls].msg"), "connectconnected");
    }
};

TEST_F(SocketClientBinding, PublishesTheClientOnly) {
    EXPECT_EQ(ErrorOf("Script.Network.SocketClient(1)"),
              "invalid arguments to Script.Network.SocketClient constructor!");
    // The codes and the report record stay native.
    EXPECT_TRUE(Eval<bool>("return Script.Network.SocketError == nil and Script.Network.NetworkEvt == nil"));
}

TEST_F(SocketClientBinding, CallbackFieldsHoldTheAssignedFunction) {
    EXPECT_TRUE(Eval<bool>(R"(
        local c = Script.Network.SocketClient()
        for _, name in ipairs({"OnConnectFunc", "OnClosedFunc", "OnSendMsgFunc", "ReceivePkgHandle"}) do
          assert(c[name] == nil, name .. " starts unset")
          local f = function() end
          c[name] = f
          assert(rawequal(c[name], f), name .. " gives the function back")
          c[name] = nil
          assert(c[name] == nil, name .. " cleared")
        end
        return true)"));
    EXPECT_NE(ErrorOf("client.OnConnectFunc = 'not a function'").find("function expected"), std::string::npos);
}

// Reports made on the main thread have run before the call returns: each
// case reads the record in the same chunk, right after the call.
struct ImmediateCase {
    const char* name;
    const char* code;  // returns the call's result (nil for SendConnect)
    int result;        // what the call returned (0 for none)
    const char* calls;
};

class SocketClientImmediate : public SocketClientBinding, public ::testing::WithParamInterface<ImmediateCase> {};

TEST_P(SocketClientImmediate, ReportsToTheClientBeforeReturning) {
    const auto& c = GetParam();
    Run(std::string("local r = (function() ") + c.code + " end)() result, seen = r or 0, Calls()");
    EXPECT_EQ(Eval<int>("return result"), c.result);
    EXPECT_EQ(Eval<std::string>("return seen"), c.calls);
    EXPECT_TRUE(Eval<bool>("return SentBy(client)"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketClientImmediate,
    ::testing::Values(
        ImmediateCase{"NewClientHasNoHost", "client:SendConnect()", 0, "connect(-2,host not set)"},
        ImmediateCase{"NilHost", "client:SetHostPort(nil, 80) client:SendConnect()", 0, "connect(-2,host not set)"},
        ImmediateCase{"EmptyHost", "client:SetHostPort('', 80) client:SendConnect()", 0, "connect(-1,host invalid)"},
        ImmediateCase{"SendBeforeConnect", "return client:SendMessage('x')", -1, "send(-1,not connect)"},
        ImmediateCase{"UnsetCallbackDropsTheReport", "client.OnSendMsgFunc = nil return client:SendMessage('x')", -1,
                      ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketClientBinding, ConnectedSessionCarriesTextBothWays) {
    TcpPeer peer;
    Connect(peer);

    // Bytes reach Lua unchanged where valid, NUL included; invalid ones as U+FFFD.
    ASSERT_TRUE(peer.SendChunks({"h\xC3", "\xA9llo\nwor", "ld\n\n", std::string("bin\xFF\0ary\n", 9)}));
    ASSERT_TRUE(WaitForCalls(5));
    EXPECT_TRUE(Eval<bool>(R"(return calls[2].msg == "h\u{E9}llo" and calls[3].msg == "world"
                               and calls[4].msg == "" and calls[5].msg == "bin\u{FFFD}\0ary")"));

    // A line feed inside a text makes two messages; nil or nothing sends an empty one.
    EXPECT_EQ(Eval<std::string>(
                  "return table.concat({client:SendMessage('a\\nb'), client:SendMessage(nil), client:SendMessage()}, ',')"),
              "0,0,0");
    EXPECT_EQ(peer.ReadLines(4), (std::vector<std::string>{"a", "b", "", ""}));

    peer.Close();
    ASSERT_TRUE(WaitForCalls(6));
    EXPECT_EQ(Eval<int>("return client:SendMessage('late')"), -1);
    EXPECT_EQ(Calls(),
              "connect(0,connected) message(h\xC3\xA9llo) message(world) message() message(bin\xEF\xBF\xBD" +
                  std::string(1, '\0') + "ary) closed(-1,bytesRead < 1) send(-1,not connect)");
    EXPECT_TRUE(Eval<bool>("return SentBy(client)"));
}

TEST_F(SocketClientBinding, CallbacksMayCallTheClientAgain) {
    TcpPeer peer;
    // Connected: greet. Each message: echo it. Lost: connect again.
    Run(R"(
        client.OnConnectFunc = function(s, r, m) calls[#calls + 1] = {name = "connect", result = r, msg = m}
          if r == 0 then s:SendMessage("hello") end end
        client.ReceivePkgHandle = function(m) calls[#calls + 1] = {name = "message", msg = m}
          client:SendMessage("echo " .. m) end
        client.OnClosedFunc = function(s, r, m) calls[#calls + 1] = {name = "closed", result = r, msg = m}
          s:SendConnect() end)");
    Connect(peer);
    EXPECT_EQ(peer.ReadLines(1), (std::vector<std::string>{"hello"}));
    ASSERT_TRUE(peer.Send("ping\n"));
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(peer.ReadLines(1), (std::vector<std::string>{"echo ping"}));

    peer.Close();
    ASSERT_TRUE(WaitForCalls(3));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitForCalls(4));
    EXPECT_EQ(peer.ReadLines(1), (std::vector<std::string>{"hello"}));
    EXPECT_EQ(Calls(), "connect(0,connected) message(ping) closed(-1,bytesRead < 1) connect(0,connected)");

    // A report made inside a report callback runs inside it, at once.
    EXPECT_EQ(Eval<std::string>(R"(
        local c, order = Script.Network.SocketClient(), {}
        c.OnSendMsgFunc = function(s, r, m)
          order[#order + 1] = "send " .. m
          if #order == 1 then s:SendConnect() end
          order[#order + 1] = "end"
        end
        c.OnConnectFunc = function(s, r, m) order[#order + 1] = "connect " .. m end
        c:SendMessage("x")
        return table.concat(order, "; "))"),
              "send not connect; connect host not set; end");
}

TEST_F(SocketClientBinding, CallbackErrorsReachTheirCaller) {
    // Made inside SendConnect: the caller gets the error; the client still works.
    Run("client.OnConnectFunc = function() error('connect boom') end");
    EXPECT_NE(ErrorOf("client:SendConnect()").find("connect boom"), std::string::npos);
    EXPECT_EQ(Eval<int>("return client:SendMessage('x')"), -1);
    EXPECT_EQ(Calls(), "send(-1,not connect)");

    // Posted: the frame that runs it gets the error; later messages still arrive.
    Run("Watch(client) calls = {}");
    TcpPeer peer;
    Connect(peer);
    Run("local record = client.ReceivePkgHandle "
        "client.ReceivePkgHandle = function(m) if m == 'bad' then error('message boom') end record(m) end");
    ASSERT_TRUE(peer.Send("one\nbad\ntwo\n"));
    std::vector<std::string> errors;
    const auto deadline = std::chrono::steady_clock::now() + TcpPeer::kWait;
    while (CallCount() < 3 && std::chrono::steady_clock::now() < deadline) {
        try {
            engine::MainThreadQueue::Instance().Drain();
        } catch (const engine::LuaException& e) {
            errors.push_back(e.what());
        }
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(Calls(), "connect(0,connected) message(one) message(two)");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("message boom"), std::string::npos);
}

// The messages of one read reach Lua together; a handler that replaces or
// clears ReceivePkgHandle still changes where the very next message goes.
TEST_F(SocketClientBinding, HandlerChangedByAMessageTakesEffectAtTheNextOne) {
    TcpPeer peer;
    Connect(peer);
    Run(R"lua(
      seen = {}
      local function second(m)
        seen[#seen + 1] = "second:" .. m
        if m == "c" then client.ReceivePkgHandle = nil end
      end
      client.ReceivePkgHandle = function(m)
        seen[#seen + 1] = "first:" .. m
        client.ReceivePkgHandle = second
      end
    )lua");
    ASSERT_TRUE(peer.Send("a\nb\nc\nd\ne\n"));
    test_support::PumpFor(100ms);
    EXPECT_EQ(Eval<std::string>("return table.concat(seen, ' ')"), "first:a second:b second:c");
    // Set again, it hears what comes next.
    Run("client.ReceivePkgHandle = function(m) seen[#seen + 1] = 'third:' .. m end");
    ASSERT_TRUE(peer.Send("f\n"));
    ASSERT_TRUE(PumpUntil([] { return Eval<int>("return #seen") == 4; }));
    EXPECT_EQ(Eval<std::string>("return seen[4]"), "third:f");
}

// A report handed to the main thread goes to the callback set at hand-over,
// even when the script replaces or clears it before the report arrives.
TEST_F(SocketClientBinding, AReportInFlightKeepsTheCallbackOfItsHandOver) {
    const char* changes[] = {"client.OnConnectFunc = function() calls[#calls + 1] = {name = 'late'} end",
                             "client.OnConnectFunc = nil"};
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        Run("calls = {} Watch(client)");
        TcpPeer peer;
        auto& queue = engine::MainThreadQueue::Instance();
        queue.Drain();
        Run("client:SetHostPort('" + peer.Host() + "', " + std::to_string(peer.Port()) + ") client:SendConnect()");
        ASSERT_TRUE(peer.Accept());
        // The pool thread has handed the report over once it is queued.
        const auto deadline = std::chrono::steady_clock::now() + TcpPeer::kWait;
        while (queue.Pending() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_GT(queue.Pending(), 0u);
        Run(change);
        queue.Drain();
        EXPECT_EQ(Calls(), "connect(0,connected)");
        Run("client:Close()");
        queue.Drain();
    }
}

TEST_F(SocketClientBinding, ClientTheScriptsLetGoIsClosedWithoutReports) {
    TcpPeer peer;
    Run("local c = Script.Network.SocketClient() Watch(c) c:SetHostPort('" + peer.Host() + "', " +
        std::to_string(peer.Port()) + ") c:SendConnect() held = c");
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitForCalls(1));
    ASSERT_TRUE(peer.Send("unheard\n"));
    // The records name the client as sender: drop those references too.
    Run("held = nil calls = {} collectgarbage() collectgarbage()");
    Env().Tick();  // frees what Lua collected
    EXPECT_TRUE(peer.WaitForClientClose());
    test_support::PumpFor(20ms);
    EXPECT_EQ(CallCount(), 0);
}

}  // namespace
