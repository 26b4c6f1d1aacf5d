#!/usr/bin/env bash
# The websocket client from Lua, in the same run as its references:
#  - receive: 1,000,000 text messages of 60 B from the websocket peer
#    (tests/support/websocket_peer.py, /flood) into a Lua OnMessage, beside
#    the TCP line client (Script.Network.SocketClient) receiving the same
#    count of 60-byte lines from a Python TCP peer: messages per second,
#    ratio ours / TCP (goal >= 0.5: a frame costs more than a line feed).
#  - round trip: 2,000 sequential text messages of 32 B sent to /echo and
#    awaited, from Lua, beside a Python websockets client doing the same
#    against the same peer: microseconds per round trip.
# $1 = the bench build dir. Prints benchmark JSON for bench/report.py.
# Loopback only; every wait is bounded.
set -euo pipefail
source "$(dirname "$0")/../compare_lib.sh"
build=${1:?bench build dir}
root=$(cd "$(dirname "$0")/../.." && pwd)
ferlow="$build/src/host/ferlow"
[ -x "$ferlow" ] || { echo "no ferlow at $ferlow" >&2; exit 2; }
py=/usr/bin/python3  # Debian's, with python3-websockets
messages=${FERLOW_BENCH_MESSAGES:-1000000}
trips=${FERLOW_BENCH_TRIPS:-2000}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/tests/support/websocket_peer.sh"
start_websocket_peer "$root" "$work" || { echo "websocket peer did not start" >&2; exit 1; }

# The TCP line peer: one connection per run, the whole stream, then close.
cat > "$work/lines.py" <<'PY'
import os, socket, sys
count, conns, port_file = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(4)
srv.settimeout(120)
with open(port_file + ".tmp", "w") as f:
    f.write(str(srv.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
payload = (b"m" * 59 + b"\n") * count
for _ in range(conns):
    conn, _ = srv.accept()
    conn.sendall(payload)
    conn.shutdown(socket.SHUT_WR)
    conn.settimeout(120)
    while conn.recv(65536):
        pass
    conn.close()
PY
"$py" "$work/lines.py" "$messages" "${FERLOW_BENCH_PAIRS:-5}" "$work/tcp.port" &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/tcp.port" ] && break; sleep 0.05; done
tcp_port=$(cat "$work/tcp.port")

cat > "$work/ws_recv.lua" <<'LUA'
local url, total = arg[1], tonumber(arg[2])
local Time = Engine.Time
local s = Network.WebSocket()
s.MaxMessageSize = 1024
local n, t0, closed = 0, nil, nil
s.OnOpen = function() t0 = Time.realtimeSinceStartup end
s.OnMessage = function(m) if #m == 60 then n = n + 1 end end
s.OnClose = function(code, reason) closed = code end
s:Connect(url)
local deadline = Time.realtimeSinceStartup + 120
while n < total and not closed and Time.realtimeSinceStartup < deadline do host.frames(1) end
print(string.format("%d %.6f", n, Time.realtimeSinceStartup - (t0 or 0)))
s:Close()
LUA
cat > "$work/tcp_recv.lua" <<'LUA'
local port, total = tonumber(arg[1]), tonumber(arg[2])
local Time = Engine.Time
local c = Script.Network.SocketClient()
local n, t0, closed = 0, nil, nil
c.OnConnectFunc = function(_, r, m) if r == 0 then t0 = Time.realtimeSinceStartup else closed = m end end
c.OnClosedFunc = function(_, r, m) closed = closed or m end
c.ReceivePkgHandle = function(m) n = n + 1 end
c:SetHostPort("127.0.0.1", port)
c:SendConnect()
local deadline = Time.realtimeSinceStartup + 120
while n < total and not closed and Time.realtimeSinceStartup < deadline do host.frames(1) end
print(string.format("%d %.6f", n, Time.realtimeSinceStartup - (t0 or 0)))
c:Close()
LUA
cat > "$work/ws_rtt.lua" <<'LUA'
local url, trips = arg[1], tonumber(arg[2])
local Time = Engine.Time
local s = Network.WebSocket()
local payload = string.rep("p", 32)
local n, t0, closed = 0, nil, nil
s.OnOpen = function() t0 = Time.realtimeSinceStartup s:Send(payload) end
s.OnMessage = function(m)
  n = n + 1
  if n < trips then s:Send(payload) end
end
s.OnClose = function(code) closed = code end
s:Connect(url)
local deadline = Time.realtimeSinceStartup + 120
while n < trips and not closed and Time.realtimeSinceStartup < deadline do host.frames(1) end
print(string.format("%d %.6f", n, Time.realtimeSinceStartup - (t0 or 0)))
s:Close()
LUA
cat > "$work/py_rtt.py" <<'PY'
import asyncio, sys, time, websockets
async def main(url, trips):
    async with websockets.connect(url, compression=None, ping_interval=None) as ws:
        payload = "p" * 32
        t0 = time.perf_counter()
        for _ in range(trips):
            await ws.send(payload)
            await ws.recv()
        print("%d %.6f" % (trips, time.perf_counter() - t0))
asyncio.run(main(sys.argv[1], int(sys.argv[2])))
PY

ws_recv() { "$ferlow" lua "$work/ws_recv.lua" "ws://127.0.0.1:$ws_port/flood?n=$messages" "$messages" | tail -1; }
tcp_recv() { "$ferlow" lua "$work/tcp_recv.lua" "$tcp_port" "$messages" | tail -1; }
ws_rtt() { "$ferlow" lua "$work/ws_rtt.lua" "ws://127.0.0.1:$ws_port/echo" "$trips" | tail -1; }
py_rtt() { "$py" "$work/py_rtt.py" "ws://127.0.0.1:$ws_port/echo" "$trips" | tail -1; }

# Paired rounds in alternating order, medians (see compare_lib.sh): the
# shared machine's load moves single runs by tens of per cent.
pairs=${FERLOW_BENCH_PAIRS:-5}
paired "$pairs" ws_recv tcp_recv > "$work/recv"
paired "$pairs" ws_rtt py_rtt > "$work/rtt"
awk '{printf "receive round: websocket %ss, TCP %ss\n", $2, $4}' "$work/recv" >&2
read -r ws_n ws_s tcp_n tcp_s _ < <(median_of_pairs "$work/recv")
read -r rtt_n rtt_s prtt_n prtt_s _ < <(median_of_pairs "$work/rtt")
[ "$ws_n" = "$messages" ] || echo "websocket received $ws_n of $messages" >&2
[ "$tcp_n" = "$messages" ] || echo "TCP client received $tcp_n of $messages" >&2
echo "medians: receive: websocket $ws_n in ${ws_s}s, TCP $tcp_n in ${tcp_s}s; round trips: ours $rtt_n in ${rtt_s}s, python $prtt_n in ${prtt_s}s" >&2

python3 - "$ws_n" "$ws_s" "$tcp_n" "$tcp_s" "$rtt_n" "$rtt_s" "$prtt_n" "$prtt_s" <<'PY'
import json, sys
wn, ws, tn, ts, rn, rs, pn, ps = sys.argv[1:]
rate = lambda n, s: int(n) / float(s) if float(s) > 0 else 0.0
per_us = lambda n, s: float(s) / int(n) * 1e6 if int(n) > 0 else float("nan")
print(json.dumps({"benchmarks": [
    {"name": "websocket/receive_lua_callback", "ours": rate(wn, ws), "reference": rate(tn, ts), "goal_min": 0.5,
     "label": "messages/s, %s x 60 B text into OnMessage vs the TCP line client's ReceivePkgHandle" % wn},
    {"name": "websocket/round_trip", "ours": per_us(rn, rs), "reference": per_us(pn, ps),
     "label": "us per 32 B echo round trip, Lua client vs Python websockets client"},
]}))
PY
