# Starts tests/support/websocket_peer.py for a shell test or benchmark
# (sourced, not run). start_websocket_peer ROOT DIR: runs the peer with its
# input on a FIFO in DIR that this shell holds open (descriptor 9), so the
# peer ends when the shell does; adds its pid to the array `pids` and sets
# `ws_port`. Returns 1 when it did not start within ten seconds.
start_websocket_peer() {
  local root=$1 dir=$2
  mkfifo "$dir/peer.in"
  /usr/bin/python3 "$root/tests/support/websocket_peer.py" < "$dir/peer.in" > "$dir/peer.out" &
  pids+=($!)
  exec 9> "$dir/peer.in"
  for _ in $(seq 200); do [ -s "$dir/peer.out" ] && break; sleep 0.05; done
  ws_port=$(awk '/^PORT/ {print $2}' "$dir/peer.out")
  [ -n "$ws_port" ]
}
