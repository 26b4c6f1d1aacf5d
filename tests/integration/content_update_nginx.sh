#!/usr/bin/env bash
# Content update end to end: `ferlow pack` builds the installed content (v1, in the
# package) and the new content (v2), nginx serves v2 on a free loopback port with a
# config of its own, and `ferlow lua --app` runs the update as a game script would,
# then a second run checks what the next start sees. Usage: FERLOW SOURCE_DIR [BINARY_DIR]
set -euo pipefail
ferlow=$(realpath "$1")
src=$(realpath "$2")
source "$src/tests/integration/nginx_peer.bash"  # $tmp, nginx, cipher settings

mkdir -p "$tmp/src/Assets/LuaScripts/app" "$tmp/src/Assets/UI" "$tmp/src/Assets/News" "$tmp/src/Assets/Extra"
echo 'return { awake = function() end }' > "$tmp/src/Assets/LuaScripts/app/main.lua"
echo 'panel' > "$tmp/src/Assets/UI/panel.txt"
echo 'today' > "$tmp/src/Assets/News/today.txt"
head -c 600000 /dev/urandom > "$tmp/src/Assets/Extra/blob.bytes"
cat > "$tmp/src/v1.json" <<'JSON'
{"version": 1, "module": "app", "bundles": [
  {"name": "luascripts/app", "assets": ["Assets/LuaScripts/app/*.lua"], "encrypted": true},
  {"name": "ui", "assets": ["Assets/UI/*.txt"]}]}
JSON
cat > "$tmp/src/v2.json" <<'JSON'
{"version": 2, "module": "app", "bundles": [
  {"name": "luascripts/app", "assets": ["Assets/LuaScripts/app/*.lua"], "encrypted": true},
  {"name": "ui", "assets": ["Assets/UI/*.txt"]},
  {"name": "news", "assets": ["Assets/News/*.txt"], "encrypted": true},
  {"name": "extra", "variant": "hd", "assets": ["Assets/Extra/*.bytes"]}]}
JSON

pack_versions "Update Test" com.ferlow.updatetest
printf '2\n' > "$tmp/www/version.txt"

start_nginx "$tmp/www" "$tmp/nginx"
wait_nginx version.txt || { cat "$tmp/nginx/error.log"; exit 1; }

export XDG_DATA_HOME="$tmp/xdg"
script="$src/tests/integration/content_update_nginx.lua"
"$ferlow" lua --app "$pkg" "$script" update "http://127.0.0.1:$port/"
"$ferlow" lua --app "$pkg" "$script" restart "$XDG_DATA_HOME/ferlow/com.ferlow.updatetest/bundles/"
test -f "$XDG_DATA_HOME/ferlow/com.ferlow.updatetest/bundles/manifest_app.dat"
test ! -e "$XDG_DATA_HOME/ferlow/com.ferlow.updatetest/bundles/manifest_app.dat.bak"  # no previous file there
echo "content update against nginx: ok"
