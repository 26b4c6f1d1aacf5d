#!/usr/bin/env bash
# Socket client speed through Lua, beside Lua 5.4 + LuaSocket in the same run.
#  - receive: 1,000,000 messages of 60 bytes (59 and a line feed) from a
#    loopback peer into a Lua callback, frames uncapped, against a LuaSocket
#    client reading the same stream with receive("*l"): messages per second.
#  - send: 100,000 short SendMessage calls from Lua, against LuaSocket's
#    send of the same line: microseconds per send.
# $1 = the bench build dir (ferlow at $1/src/host/ferlow). Prints benchmark
# JSON for bench/report.py. Loopback only; every wait is bounded.
set -euo pipefail
build=${1:?bench build dir}
ferlow="$build/src/host/ferlow"
[ -x "$ferlow" ] || { echo "no ferlow at $ferlow" >&2; exit 2; }
command -v lua5.4 >/dev/null || { echo "lua5.4 missing (Debian lua5.4, lua-socket)" >&2; exit 2; }
messages=${FERLOW_BENCH_MESSAGES:-1000000}
sends=${FERLOW_BENCH_SENDS:-100000}
work=$(mktemp -d)
peer_pid=""
cleanup() {
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The peer: on each connection, either sends the whole stream and closes
# ("stream" mode, one connection per client under test), or reads until the
# client closes and counts the lines ("sink" mode). It listens on a port the
# system picks and writes it to a file; it serves a bounded number of
# connections and gives up after a time-out.
cat > "$work/peer.py" <<'PY'
import socket, sys
mode, count, conns, port_file = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(4)
srv.settimeout(120)
with open(port_file + ".tmp", "w") as f:
    f.write(str(srv.getsockname()[1]))
import os
os.rename(port_file + ".tmp", port_file)
payload = (b"r" * 59 + b"\n") * count if mode == "stream" else b""
for _ in range(conns):
    conn, _ = srv.accept()
    conn.settimeout(120)
    if mode == "stream":
        conn.sendall(payload)
        conn.shutdown(socket.SHUT_WR)
        while conn.recv(65536):
            pass
    else:
        lines = 0
        while True:
            b = conn.recv(65536)
            if not b:
                break
            lines += b.count(b"\n")
        sys.stderr.write("sink got %d lines\n" % lines)
    conn.close()
PY

start_peer() {  # mode count connections; sets peer_pid and port
  rm -f "$work/port"
  python3 "$work/peer.py" "$1" "$2" "$3" "$work/port" >&2 &
  peer_pid=$!
  for _ in $(seq 400); do [ -s "$work/port" ] && break; sleep 0.05; done
  [ -s "$work/port" ] || { echo "peer did not start" >&2; exit 1; }
  port=$(cat "$work/port")
}

# ---- receive ----
cat > "$work/recv_ours.lua" <<'LUA'
local port, total = tonumber(arg[1]), tonumber(arg[2])
local Time = Engine.Time
local client = Script.Network.SocketClient()
local n, closed = 0, nil
client.OnConnectFunc = function(_, r, m) if r ~= 0 then closed = m end end
client.OnClosedFunc = function(_, r, m) closed = closed or m end
client.ReceivePkgHandle = function(m) n = n + 1 end
local t0 = Time.realtimeSinceStartup
client:SetHostPort("127.0.0.1", port)
client:SendConnect()
local deadline = t0 + 120
local now = t0
while n < total and not closed and now < deadline do
  host.frames(1)
  now = Time.realtimeSinceStartup
end
local t1 = Time.realtimeSinceStartup
client:Close()
print(string.format("%d %.6f", n, t1 - t0))
LUA
cat > "$work/recv_ref.lua" <<'LUA'
local socket = require("socket")
local port, total = tonumber(arg[1]), tonumber(arg[2])
local t0 = socket.gettime()
local c = assert(socket.connect("127.0.0.1", port))
c:setoption("tcp-nodelay", true)
c:settimeout(120)
local n = 0
while n < total do
  local line = c:receive("*l")
  if not line then break end
  n = n + 1
end
local t1 = socket.gettime()
c:close()
print(string.format("%d %.6f", n, t1 - t0))
LUA

start_peer stream "$messages" 2
read -r ours_n ours_s < <("$ferlow" lua "$work/recv_ours.lua" "$port" "$messages" | tail -1)
read -r ref_n ref_s < <(lua5.4 "$work/recv_ref.lua" "$port" "$messages" | tail -1)
wait "$peer_pid" || true
peer_pid=""
[ "$ours_n" = "$messages" ] || echo "ferlow received $ours_n of $messages" >&2
[ "$ref_n" = "$messages" ] || echo "LuaSocket received $ref_n of $messages" >&2

echo "receive ours ${ours_n} in ${ours_s}s, reference ${ref_n} in ${ref_s}s" >&2

# ---- send ----
cat > "$work/send_ours.lua" <<'LUA'
local port, total = tonumber(arg[1]), tonumber(arg[2])
local Time = Engine.Time
local client = Script.Network.SocketClient()
local state
client.OnConnectFunc = function(_, r, m) state = m end
client:SetHostPort("127.0.0.1", port)
client:SendConnect()
local w = Time.realtimeSinceStartup
while not state and Time.realtimeSinceStartup - w < 30 do host.frames(1) end
assert(state == "connected", tostring(state))
local failed = 0
local t0 = Time.realtimeSinceStartup
for _ = 1, total do
  if client:SendMessage("move 12 34") ~= 0 then failed = failed + 1 end
end
local t1 = Time.realtimeSinceStartup
client:Close()
print(string.format("%d %.6f", total - failed, t1 - t0))
LUA
cat > "$work/send_ref.lua" <<'LUA'
local socket = require("socket")
local port, total = tonumber(arg[1]), tonumber(arg[2])
local c = assert(socket.connect("127.0.0.1", port))
c:setoption("tcp-nodelay", true)
c:settimeout(1)
local ok = 0
local t0 = socket.gettime()
for _ = 1, total do
  if c:send("move 12 34\n") then ok = ok + 1 end
end
local t1 = socket.gettime()
c:close()
print(string.format("%d %.6f", ok, t1 - t0))
LUA

start_peer sink 0 2
read -r sent_ours send_ours_s < <("$ferlow" lua "$work/send_ours.lua" "$port" "$sends" | tail -1)
read -r sent_ref send_ref_s < <(lua5.4 "$work/send_ref.lua" "$port" "$sends" | tail -1)
wait "$peer_pid" || true
peer_pid=""
echo "send ours ${sent_ours} in ${send_ours_s}s, reference ${sent_ref} in ${send_ref_s}s" >&2

python3 - "$messages" "$ours_n" "$ours_s" "$ref_n" "$ref_s" "$sends" "$sent_ours" "$send_ours_s" "$sent_ref" "$send_ref_s" <<'PY'
import json, sys
m, on, os_, rn, rs, s, so, sos, sr, srs = sys.argv[1:]
def rate(n, secs):
    return int(n) / float(secs) if float(secs) > 0 else 0.0
def per_us(n, secs):
    return float(secs) / int(n) * 1e6 if int(n) > 0 else float("nan")
print(json.dumps({"benchmarks": [
    {"name": "network/receive_lua_callback", "ours": rate(on, os_), "reference": rate(rn, rs), "goal_min": 1.5,
     "label": "messages/s, %s x 60 B into ReceivePkgHandle vs LuaSocket receive('*l')" % m},
    {"name": "network/send_message", "ours": per_us(so, sos), "reference": per_us(sr, srs),
     "label": "us per SendMessage from Lua, %s short sends vs LuaSocket send" % s},
]}))
PY
