#!/usr/bin/env bash
# The sample game as the README's main command runs it: packed, encrypted
# bundles, the Launcher, the localised greeting in two cultures, the lobby
# window through the view locator, a scripted click, five frames and a clean
# quit; any unhandled error fails the run (--fail-on-error).
# $1 = ferlow, $2 = source dir, $3 = build dir (the sample is packed into $3/sample).
set -euo pipefail
ferlow=$1 build=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect_in_order() {  # log, then the lines that must appear in this order
  local log=$1; shift
  local at=0 line n
  for want in "$@"; do
    n=$(tail -n +"$((at + 1))" "$log" | grep -n -F -m1 -- "$want" | cut -d: -f1 || true)
    if [ -z "$n" ]; then
      echo "missing (in order): $want" >&2
      cat "$log" >&2
      exit 1
    fi
    at=$((at + n))
  done
}

LANG=C.UTF-8 "$ferlow" run "$build/sample" --uncapped --fail-on-error --data-dir "$work/data" > "$work/en.log" 2>&1
expect_in_order "$work/en.log" \
  "Application.platform:LinuxPlayer" \
  "AddLuaLoader moduleName app" "AddLuaLoader moduleName mock" "AddLuaLoader moduleName test" \
  "AddLuaLoader moduleName hall" "AddLuaLoader moduleName game" \
  "awake" "Welcome to the Ferlow sample (3 players, 10 rounds)" "window Lobby shown" \
  "update 1" "update 2" "play pressed: 3 players, 10 rounds" "update 5" \
  "游戏退出" "quit" "destroy"
if grep -q -E "\[(error|exception)\]" "$work/en.log"; then
  echo "errors in the run:" >&2; cat "$work/en.log" >&2; exit 1
fi

LANG=zh_CN.UTF-8 "$ferlow" run "$build/sample" --uncapped --fail-on-error --data-dir "$work/data" > "$work/zh.log" 2>&1
expect_in_order "$work/zh.log" "awake" "欢迎" "update 5" "destroy"
# The same bundles from a Lua file under `ferlow lua --app`: the package's
# resource service serves the view locator, so a script can load the lobby.
cat > "$work/lobby.lua" <<'LUA'
local canvas = Engine.GameObject("Canvas")
canvas:AddComponent("GlobalWindowManager")
local window = Script.FerlowUIViewLocator():LoadWindow("Assets/UI/Lobby.prefab")
window:Create()
host.await(window:Show(true))
local title = window.gameObject.transform:Find("Title"):GetComponent("Text")
assert(title.text == "Lobby", "title: " .. tostring(title.text))
print("lobby loaded from the encrypted ui bundle")
LUA
"$ferlow" lua --app "$build/sample" "$work/lobby.lua" > "$work/lua.log" 2>&1 || { cat "$work/lua.log" >&2; exit 1; }
expect_in_order "$work/lua.log" "lobby loaded from the encrypted ui bundle"
echo "sample game: ok"
