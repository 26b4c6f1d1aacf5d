#!/usr/bin/env bash
# The staged switch under kills: a content update (nginx on a free loopback port,
# transfers slowed so a kill lands inside them) is killed with SIGKILL at a random
# moment, 50 times; after each kill the next start must see the old content or the
# new, complete (every bundle its manifest names present and intact), and the next
# update goes on from what the killed one left. Usage: FERLOW SOURCE_DIR [BINARY_DIR]
set -euo pipefail
ferlow=$(realpath "$1")
src=$(realpath "$2")
source "$src/tests/integration/nginx_peer.bash"  # $tmp, nginx, cipher settings

mkdir -p "$tmp/src/Assets/UI" "$tmp/src/Assets/Big"
echo 'panel' > "$tmp/src/Assets/UI/panel.txt"
for i in 1 2 3 4; do head -c 400000 /dev/urandom > "$tmp/src/Assets/Big/blob$i.bytes"; done
echo 'panel v2' > "$tmp/src/Assets/UI/panel2.txt"
cat > "$tmp/src/v1.json" <<'JSON'
{"version": 1, "module": "app", "bundles": [{"name": "ui", "assets": ["Assets/UI/panel.txt"]}]}
JSON
cat > "$tmp/src/v2.json" <<'JSON'
{"version": 2, "module": "app", "bundles": [
  {"name": "ui2", "assets": ["Assets/UI/panel2.txt"]},
  {"name": "big1", "assets": ["Assets/Big/blob1.bytes"]},
  {"name": "big2", "assets": ["Assets/Big/blob2.bytes"]},
  {"name": "big3", "assets": ["Assets/Big/blob3.bytes"]},
  {"name": "big4", "assets": ["Assets/Big/blob4.bytes"]}]}
JSON
pack_versions "Kill Test" com.ferlow.killtest

start_nginx "$tmp/www" "$tmp/nginx"
wait_nginx manifest_app.dat || { cat "$tmp/nginx/error.log"; exit 1; }

export XDG_DATA_HOME="$tmp/xdg" FERLOW_PKG="$pkg"
bundles="$XDG_DATA_HOME/ferlow/com.ferlow.killtest/bundles/"
script="$src/tests/integration/content_update_nginx.lua"
completed=0
for round in $(seq 50); do
  delay=$(printf "0.%03d" $((RANDOM % 450)))
  "$ferlow" lua --app "$pkg" "$script" slow-update "http://127.0.0.1:$port/" > "$tmp/update.out" 2>&1 &
  pid=$!
  sleep "$delay"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if ! "$ferlow" lua --app "$pkg" "$script" check-complete "$bundles" > "$tmp/check.out" 2>&1; then
    echo "round $round (killed after $delay s) left a broken state:"
    cat "$tmp/check.out" "$tmp/update.out"
    ls -la "$bundles" || true
    exit 1
  fi
  if grep -q "version 2" "$tmp/check.out"; then
    completed=$((completed + 1))
    rm -rf "$XDG_DATA_HOME"  # the next round updates from the shipped content again
  fi
done
echo "content update under 50 kills: ok ($completed reached the new content)"
