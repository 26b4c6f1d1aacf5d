#!/usr/bin/env bash
# The staged switch under kills: a content update (nginx on a free loopback port,
# transfers slowed so a kill lands inside them) is killed with SIGKILL at a random
# moment, 50 times; after each kill the next start must see the old content or the
# new, complete (every bundle its manifest names present and intact), and the next
# update goes on from what the killed one left. Usage: FERLOW SOURCE_DIR [BINARY_DIR]
set -euo pipefail
ferlow=$(realpath "$1")
src=$(realpath "$2")
nginx=/usr/sbin/nginx
if [ ! -x "$nginx" ]; then
  echo "nginx is not installed: skipped"
  exit 0
fi

tmp=$(mktemp -d)
nginx_pid=
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill -QUIT "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Test-only cipher settings (never a product's).
export FERLOW_BUNDLE_KEY=0123456789abcdef FERLOW_BUNDLE_IV=fedcba9876543210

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
pkg="$tmp/pkg"
mkdir -p "$pkg"
cat > "$pkg/app.json" <<'JSON'
{"productName": "Kill Test", "identifier": "com.ferlow.killtest", "version": "1.0",
 "companyName": "Ferlow", "firstScene": "Main"}
JSON
"$ferlow" pack "$tmp/src/v1.json" -o "$pkg/StreamingAssets/bundles" > /dev/null
"$ferlow" pack "$tmp/src/v2.json" -o "$tmp/www" > /dev/null

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$tmp/nginx"
{
  [ "$(id -u)" = 0 ] && echo "user root;"
  cat <<CONF
worker_processes 1;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port;
    root $tmp/www;
  }
}
CONF
} > "$tmp/nginx/nginx.conf"
"$nginx" -p "$tmp/nginx/" -c "$tmp/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 100); do
  curl -sf -o /dev/null "http://127.0.0.1:$port/manifest_app.dat" && break
  sleep 0.05
done
curl -sf -o /dev/null "http://127.0.0.1:$port/manifest_app.dat" || { cat "$tmp/nginx/error.log"; exit 1; }

export XDG_DATA_HOME="$tmp/xdg" FERLOW_PKG="$pkg"
bundles="$XDG_DATA_HOME/ferlow/com.ferlow.killtest/bundles/"
script="$src/tests/integration/content_update_kills.lua"
completed=0
for round in $(seq 50); do
  delay=$(printf "0.%03d" $((RANDOM % 450)))
  "$ferlow" lua --app "$pkg" "$script" update "http://127.0.0.1:$port/" > "$tmp/update.out" 2>&1 &
  pid=$!
  sleep "$delay"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if ! "$ferlow" lua --app "$pkg" "$script" check "$bundles" > "$tmp/check.out" 2>&1; then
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
