#!/usr/bin/env bash
# The socket client against socat as the game server, driven from a Lua script
# through `ferlow lua`: a refused connect, a session (messages both ways, the
# server closing), Close, an IPv6 session, and servers that send too much
# without a line feed, binary garbage, or reset the connection.
# Usage: FERLOW SOURCE_DIR [BINARY_DIR]
set -euo pipefail
ferlow=$(realpath "$1")
if ! command -v socat >/dev/null; then
  echo "socat is not installed: skipped"
  exit 0
fi

tmp=$(mktemp -d)
socat_pid=
stop_socat() {
  if [ -n "$socat_pid" ]; then
    kill "$socat_pid" 2>/dev/null || true
    wait "$socat_pid" 2>/dev/null || true
    socat_pid=
  fi
}
cleanup() {
  stop_socat
  rm -rf "$tmp"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits until something listens on TCP port $1 (IPv4 or IPv6).
wait_listening() {
  local hex
  hex=$(printf ':%04X ' "$1")
  for _ in $(seq 100); do
    if grep -q "$hex[0-9A-F:]* 0A " /proc/net/tcp /proc/net/tcp6 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  echo "nothing listens on port $1" >&2
  return 1
}

# Starts socat serving one connection: $1 = listen address, $2 = what runs
# behind the connection (a socat address). Logs to $tmp/socat.log.
start_socat() {
  socat -d -d "$1" "$2" 2> "$tmp/socat.log" &
  socat_pid=$!
}

cat > "$tmp/driver.lua" <<'LUA'
-- arg: scenario, host, port. Fails with an error (exit 1) on any mismatch.
local scenario, hostName, port = arg[1], arg[2], tonumber(arg[3])
local Time = Engine.Time

local function check(cond, what)
    if not cond then error("check failed: " .. what, 2) end
end
local function waitFor(cond, what)
    local t0 = Time.realtimeSinceStartup
    while not cond() do
        if Time.realtimeSinceStartup - t0 > 20 then error("timed out waiting for " .. what) end
        host.frames(1)
    end
end

local client = Script.Network.SocketClient()
local events, messages = {}, {}  -- events: every report and message, in order
local function rec(name)
    return function(sender, result, msg)
        check(rawequal(sender, client), "the sender is the client")
        events[#events + 1] = name .. " " .. result .. " " .. msg
    end
end
client.OnConnectFunc = rec("connect")
client.OnClosedFunc = rec("closed")
client.OnSendMsgFunc = rec("send")
client.ReceivePkgHandle = function(m)
    messages[#messages + 1] = m
    events[#events + 1] = "message"
end
local function last(prefix)
    for i = #events, 1, -1 do
        if events[i]:sub(1, #prefix) == prefix then return events[i] end
    end
end
local function closeLogs()
    local n = 0
    for _, e in ipairs(host.logs()) do
        if e.message == "Close SocketClient " then n = n + 1 end
    end
    return n
end

client:SetHostPort(hostName, port)
client:SendConnect()
waitFor(function() return #events > 0 end, "the connect report")

if scenario == "refused" then
    check(events[1] == "connect -3 connected failed", events[1])
    check(client:SendMessage("x") == -1 and events[2] == "send -1 not connect", tostring(events[2]))
    print("refused: ok")
    return
end
check(events[1] == "connect 0 connected", events[1])

if scenario == "session" then
    -- The server sends its greeting, then reads three lines and hangs up.
    check(client:SendMessage("one") == 0, "first send")
    check(client:SendMessage("two\nthree") == 0, "a text with a line feed")
    waitFor(function() return last("closed") end, "the server closing")
    check(#messages == 4, "messages: " .. #messages)
    check(messages[1] == "hello" and messages[2] == "w\u{E9}rld\r" and messages[3] == "" and
          messages[4] == "bad\u{FFFD}byte", "messages as sent, CR kept, U+FFFD for the bad byte")
    check(events[#events] == "closed -1 bytesRead < 1", events[#events])
    check(client:SendMessage("late") == -1 and events[#events] == "send -1 not connect", events[#events])
elseif scenario == "close" then
    waitFor(function() return #messages == 1 end, "the greeting")
    client:Close()
    check(closeLogs() == 1, "Close logs once")
    host.frames(30)
    check(#events == 2, "Close calls nothing: " .. table.concat(events, "; "))
    check(client:SendMessage("after") == -1, "no connection after Close")
elseif scenario == "flood" then
    waitFor(function() return last("closed") end, "the bound")
    check(last("closed") == "closed -2 received more than 16777216 bytes without a line feed", last("closed"))
    check(#messages == 1 and messages[1] == "ok", "the message before the flood arrives")
elseif scenario == "garbage" then
    waitFor(function() return last("closed") end, "the server closing")
    check(last("closed") == "closed -1 bytesRead < 1", last("closed"))
    check(#messages > 0, "garbage holds line feeds")
    for i, m in ipairs(messages) do check(utf8.len(m) ~= nil, "message " .. i .. " is valid UTF-8") end
elseif scenario == "reset" then
    waitFor(function() return last("closed") end, "the reset")
    local closed = last("closed")
    check(closed:find("^closed %-2 ") and closed:lower():find("reset"), closed)
    check(#messages == 1 and messages[1] == "before", "the message before the reset arrives")
else
    error("unknown scenario " .. tostring(scenario))
end
client:Close()
print(scenario .. ": ok")
LUA

run() {  # scenario host port
  if ! "$ferlow" lua "$tmp/driver.lua" "$@" > "$tmp/out.txt" 2> "$tmp/err.txt"; then
    echo "scenario $1 failed:" >&2
    cat "$tmp/out.txt" "$tmp/err.txt" >&2
    [ -f "$tmp/socat.log" ] && cat "$tmp/socat.log" >&2
    exit 1
  fi
  printf '%s\n' "$(cat "$tmp/out.txt")"
}

# What runs behind each connection (socat runs it with the connection as
# its standard input and output).
cat > "$tmp/greet.sh" <<'SH'
#!/bin/sh
# UTF-8, CR LF, an empty message and an invalid byte; then three lines in.
printf 'hello\nw\303\251rld\r\n\nbad\377byte\n'
head -n 3 > "$1"
SH
cat > "$tmp/idle.sh" <<'SH'
#!/bin/sh
printf 'hi\n'
sleep 10
SH
cat > "$tmp/flood.sh" <<'SH'
#!/bin/sh
printf 'ok\n'
head -c 17825792 /dev/zero
sleep 10
SH
cat > "$tmp/reset.sh" <<'SH'
#!/bin/sh
printf 'before\nhalf a mess'
sleep 0.5
SH
chmod +x "$tmp"/*.sh

# Nothing listens yet: refused.
port=$(free_port)
run refused 127.0.0.1 "$port"

# A session: the greeting, then the server reads three lines and closes.
port=$(free_port)
start_socat "TCP4-LISTEN:$port,bind=127.0.0.1,reuseaddr" "EXEC:$tmp/greet.sh $tmp/received"
wait_listening "$port"
run session 127.0.0.1 "$port"
stop_socat
printf 'one\ntwo\nthree\n' | cmp - "$tmp/received" || { echo "the server received:" >&2; cat "$tmp/received" >&2; exit 1; }

# Close while connected: logged, no report.
port=$(free_port)
start_socat "TCP4-LISTEN:$port,bind=127.0.0.1,reuseaddr" "EXEC:$tmp/idle.sh"
wait_listening "$port"
run close 127.0.0.1 "$port"
stop_socat

# IPv6: the client connects from ::1 (socat logs the peer's family).
if python3 -c 'import socket; s = socket.socket(socket.AF_INET6); s.bind(("::1", 0))' 2>/dev/null; then
  port=$(free_port)
  start_socat "TCP6-LISTEN:$port,bind=[::1],reuseaddr" "EXEC:$tmp/greet.sh $tmp/received6"
  wait_listening "$port"
  run session ::1 "$port"
  stop_socat
  grep -q "AF=10 \[0000:0000:0000:0000:0000:0000:0000:0001\]\|AF=10 \[::1\]" "$tmp/socat.log" ||
    { echo "not an IPv6 connection:" >&2; cat "$tmp/socat.log" >&2; exit 1; }
else
  echo "no IPv6 loopback: IPv6 session skipped"
fi

# 17 MiB without a line feed after one message: closed at the bound.
port=$(free_port)
start_socat "TCP4-LISTEN:$port,bind=127.0.0.1,reuseaddr" "EXEC:$tmp/flood.sh"
wait_listening "$port"
run flood 127.0.0.1 "$port"
stop_socat

# Binary garbage, then the server closes.
head -c 300000 /dev/urandom > "$tmp/garbage"
port=$(free_port)
start_socat "TCP4-LISTEN:$port,bind=127.0.0.1,reuseaddr" "OPEN:$tmp/garbage,rdonly"
wait_listening "$port"
run garbage 127.0.0.1 "$port"
stop_socat

# A reset in the middle of a message: closed without a shutdown (shut-close) and with
# SO_LINGER 0, the server's close is a reset.
port=$(free_port)
start_socat "TCP4-LISTEN:$port,bind=127.0.0.1,reuseaddr,linger=0,shut-close" "EXEC:$tmp/reset.sh"
wait_listening "$port"
run reset 127.0.0.1 "$port"
stop_socat
echo "network_socat: ok"
