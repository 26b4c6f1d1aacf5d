-- Network.WebSocket as a script uses it (run by websocket_lua_test.cpp):
-- arg[1] is the websocket peer's "ws://127.0.0.1:<port>".
local base = arg[1]
local WebSocket = Network.WebSocket
local Time = Engine.Time

local function check(ok, what) if not ok then error(what, 2) end end
local function waitFor(done, what)
    local deadline = Time.realtimeSinceStartup + 10
    while not done() do
        check(Time.realtimeSinceStartup < deadline, "timed out waiting for " .. what)
        host.frames(1)
    end
end

-- Every event of `s` as text, in order.
local function watch(s)
    local seen = {}
    s.OnOpen = function() seen[#seen + 1] = "open" end
    s.OnMessage = function(data, binary) seen[#seen + 1] = (binary and "binary:" or "text:") .. data end
    s.OnError = function(text) seen[#seen + 1] = "error:" .. text end
    s.OnClose = function(code, reason) seen[#seen + 1] = "close:" .. code .. ":" .. reason end
    return seen
end
local function last(seen) return seen[#seen] or "" end

-- The surface before any connection.
do
    local s = WebSocket()
    check(s.State == "Idle" and s.MaxMessageSize == 16 * 1024 * 1024 and s.PingInterval == 0, "defaults")
    check(WebSocket.NormalClosure == 1000 and WebSocket.MessageTooBig == 1009, "close codes")
    check(not s:Send("x"), "an idle socket sends nothing")
    local ok, err = pcall(s.Connect, s, "http://127.0.0.1/")
    check(not ok and err:find("ws:// or wss://", 1, true), tostring(err))
    ok, err = pcall(s.Close, s, 1005)
    check(not ok and err:find("1000 or within 3000-4999", 1, true), tostring(err))
    ok, err = pcall(function() s.MaxMessageSize = 0 end)
    check(not ok and err:find("at least 1", 1, true), tostring(err))
end

-- A session: headers, a sub-protocol, text and binary both ways, our close.
do
    local s = WebSocket()
    local seen = watch(s)
    s:SetHeader("X-Token", "t0k")
    s:AddSubprotocol("chat")
    s:Connect(base .. "/headers")
    check(s.State == "Connecting", s.State)
    waitFor(function() return #seen >= 2 end, "open and the header echo")
    check(seen[1] == "open" and seen[2] == "text:t0k|chat" and s.Protocol == "chat", table.concat(seen, " "))
    check(s:Send("hello") and s:SendBinary("\0\1\2"), "sends while open")
    waitFor(function() return #seen >= 4 end, "echoes")
    check(seen[3] == "text:hello" and seen[4] == "binary:\0\1\2", table.concat(seen, " "))
    s:Close(4000, "bye")
    check(s.State == "Closing", s.State)
    waitFor(function() return last(seen):find("^close:") end, "close")
    check(last(seen) == "close:4000:bye" and s.State == "Closed", last(seen))
    check(s.OnMessage == nil and s.OnClose == nil, "handlers are let go after the close")
end

-- The peer closes; a message past the limit.
do
    local cases = {
        {"/close", nil, "open close:4001:bye"},
        {"/big?n=2048", 1024, "open error:Message larger than the limit of 1024 bytes close:1009:Message too big"},
    }
    for _, c in ipairs(cases) do
        local s = WebSocket()
        local seen = watch(s)
        if c[2] then s.MaxMessageSize = c[2] end
        s:Connect(base .. c[1])
        waitFor(function() return last(seen):find("^close:") end, c[1])
        check(table.concat(seen, " ") == c[3], c[1] .. ": " .. table.concat(seen, " "))
    end
end

-- A socket the scripts no longer hold still runs to its close; a handler
-- that raises loses none of the events after it.
do
    local got, closed = {}, nil
    do
        local s = WebSocket()
        s.OnOpen = function() s:Send("one") s:Send("two") end
        s.OnMessage = function(m)
            got[#got + 1] = m
            if m == "one" then error("handler fault") end
            s:Close()
        end
        s.OnClose = function(code) closed = code end
        s:Connect(base .. "/echo")
    end
    collectgarbage()
    collectgarbage()
    waitFor(function() return closed end, "the unreferenced socket's close")
    check(table.concat(got, ",") == "one,two" and closed == 1000, table.concat(got, ",") .. " " .. tostring(closed))
    local logged = false
    for _, entry in ipairs(host.logs()) do
        if entry.message:find("handler fault", 1, true) then logged = true end
    end
    check(logged, "the handler's error reached the log")
end

-- A burst of messages arrives in runs; a handler that replaces OnMessage
-- while a run is under way hands the very next message to its successor,
-- and one that raises loses none of the run's later messages.
do
    local s = WebSocket()
    local first, second, faults, done = 0, 0, 0, false
    local function later(m)
        if m == "done" then done = true return end
        second = second + 1
        if second == 5 then faults = faults + 1 error("a fault inside a run") end
    end
    s.OnMessage = function(m)
        first = first + 1
        if first == 3 then s.OnMessage = later end
    end
    s:Connect(base .. "/flood?n=200")
    waitFor(function() return done end, "the flood")
    check(first == 3 and second == 197 and faults == 1, first .. " " .. second .. " " .. faults)
    check(s.OnMessage == later, "OnMessage reads back the function set")
    s:Close()
    waitFor(function() return s.State == "Closed" end, "close")
end
