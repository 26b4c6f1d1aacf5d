-- Script.Network.SocketClient as a game script uses it, without a server:
-- the published surface, reports made inside the call, re-entrant callbacks
-- and a client that scripts let go. Sessions with a real peer run in
-- tests/integration/network_socat.sh.
local SocketClient = Script.Network.SocketClient

local check = require("support.check").check

-- Every report of `client`, as "connect -2 host not set", in order.
local function watch(client)
    local seen = {}
    local function rec(name)
        return function(sender, result, msg)
            check(rawequal(sender, client), name .. " names the client as sender")
            seen[#seen + 1] = name .. " " .. result .. " " .. msg
        end
    end
    client.OnConnectFunc = rec("connect")
    client.OnClosedFunc = rec("closed")
    client.OnSendMsgFunc = rec("send")
    return seen
end

-- The surface: a constructor without arguments, the four callback fields;
-- the codes and the report record stay native.
do
    local ok, err = pcall(SocketClient, "host")
    check(not ok and err == "invalid arguments to Script.Network.SocketClient constructor!", tostring(err))
    check(Script.Network.SocketError == nil and Script.Network.NetworkEvt == nil, "codes and records are not published")
    local c = SocketClient()
    local f = function() end
    c.ReceivePkgHandle = f
    check(rawequal(c.ReceivePkgHandle, f), "a field gives its function back")
    c.ReceivePkgHandle = nil
    check(c.ReceivePkgHandle == nil, "nil clears a field")
    ok, err = pcall(function() c.OnClosedFunc = 42 end)
    check(not ok and err:find("function expected", 1, true), tostring(err))
end

-- Reports made on the main thread have run when the call returns.
do
    local cases = {
        {"a new client has no host", function(c) c:SendConnect() end, {"connect -2 host not set"}},
        {"an empty host has no address", function(c) c:SetHostPort("", 9) c:SendConnect() end,
            {"connect -1 host invalid"}},
        {"a port past 65535", function(c) c:SetHostPort("127.0.0.1", 65536) c:SendConnect() end,
            {"connect -2 port out of range: 65536"}},
        {"a send before any connect", function(c) check(c:SendMessage("hi") == -1, "send result") end,
            {"send -1 not connect"}},
        {"a nil send", function(c) check(c:SendMessage(nil) == -1, "send result") end, {"send -1 not connect"}},
    }
    for _, case in ipairs(cases) do
        local name, act, want = case[1], case[2], case[3]
        local c = SocketClient()
        local seen = watch(c)
        act(c)
        check(table.concat(seen, "; ") == table.concat(want, "; "), name .. ": " .. table.concat(seen, "; "))
    end
end

-- Unset callbacks drop their reports; Close on an idle client reports nothing.
do
    local c = SocketClient()
    local seen = watch(c)
    c.OnConnectFunc, c.OnSendMsgFunc = nil, nil
    c:SendConnect()
    check(c:SendMessage("x") == -1, "send result")
    c:Close()
    host.frames(2)
    check(#seen == 0, "nothing reported: " .. table.concat(seen, "; "))
end

-- A callback may call the client again: the report that call makes runs
-- inside the first callback, at once.
do
    local c = SocketClient()
    local order = {}
    c.OnSendMsgFunc = function(sender, result, msg)
        order[#order + 1] = "send " .. msg
        if #order == 1 then
            sender:SendConnect()
            sender:SendMessage("again")
        end
    end
    c.OnConnectFunc = function(_, result, msg) order[#order + 1] = "connect " .. msg end
    c:SendMessage("first")
    check(table.concat(order, "; ") == "send not connect; connect host not set; send not connect",
        table.concat(order, "; "))
end

-- An error raised by a callback reaches the script that made the call, and
-- the client is still usable afterwards.
do
    local c = SocketClient()
    c.OnConnectFunc = function() error("handler failed") end
    local ok, err = pcall(c.SendConnect, c)
    check(not ok and err:find("handler failed", 1, true), tostring(err))
    local seen = watch(c)
    c:SendConnect()
    check(seen[1] == "connect -2 host not set", tostring(seen[1]))
end

-- A client whose callbacks use the client itself is still freed once the
-- scripts let it go.
do
    local probe = setmetatable({}, {__mode = "v"})
    do
        local c = SocketClient()
        c.OnClosedFunc = function() c:SendConnect() end
        c.ReceivePkgHandle = function(m) c:SendMessage(m) end
        probe[1] = c
    end
    collectgarbage()
    collectgarbage()
    check(probe[1] == nil, "the client and its callbacks were collected together")
end

print("network_client: ok")
