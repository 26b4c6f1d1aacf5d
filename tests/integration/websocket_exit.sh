#!/usr/bin/env bash
# A script that ends while one websocket is still connecting and another is
# open: `ferlow lua` exits at once with status 0, no event runs after the
# end, and (in the sanitizer build) LeakSanitizer finds nothing left.
# Usage: FERLOW SOURCE_DIR [BINARY_DIR]
set -euo pipefail
ferlow=$(realpath "$1")
src=$2
py=/usr/bin/python3
if ! "$py" -c 'import websockets' 2>/dev/null; then
  echo "python3-websockets is not installed: skipped"
  exit 0
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

source "$src/tests/support/websocket_peer.sh"
start_websocket_peer "$src" "$tmp" || { echo "FAIL: the websocket peer did not start"; exit 1; }
# A listener that never answers: a socket to it stays connecting.
"$py" -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
print(s.getsockname()[1], flush=True)
time.sleep(60)' > "$tmp/mute.port" &
pids+=($!)
for _ in $(seq 200); do [ -s "$tmp/mute.port" ] && break; sleep 0.05; done
mute_port=$(cat "$tmp/mute.port")

cat > "$tmp/exit.lua" <<'LUA'
local wsPort, mutePort = arg[1], arg[2]
local function watch(s, name)
    -- Each handler refers to its own socket, as game code does.
    s.OnOpen = function() print(name .. " open " .. s.State) end
    s.OnClose = function(code) print(name .. " closed " .. code .. " " .. s.State) end
end
local connecting = Network.WebSocket()
watch(connecting, "connecting")
connecting:Connect("ws://127.0.0.1:" .. mutePort .. "/")
local open = Network.WebSocket()
watch(open, "open")
open:Connect("ws://127.0.0.1:" .. wsPort .. "/echo")
host.waitUntil(function() return open.State == "Open" end, 5, "the open event")
open:Send("still talking")
assert(connecting.State == "Connecting", connecting.State)
print("end of script")
LUA

start=$(date +%s%N)
set +e
"$ferlow" lua "$tmp/exit.lua" "$ws_port" "$mute_port" > "$tmp/out" 2> "$tmp/err"
status=$?
set -e
ms=$(( ($(date +%s%N) - start) / 1000000 ))
cat "$tmp/out"
fail() { echo "FAIL: $*"; cat "$tmp/err"; exit 1; }
[ "$status" = 0 ] || fail "exit status $status"
grep -q "LeakSanitizer" "$tmp/err" && fail "leaks at exit"
[ "$(tail -1 "$tmp/out")" = "end of script" ] || fail "events ran after the script's end"
# The connect time-out (30 s) is not waited for.
[ "$ms" -lt 10000 ] || fail "exit took $ms ms"
echo "websocket exit: ok ($ms ms)"
