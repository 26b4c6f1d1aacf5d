#!/usr/bin/env bash
# The sample game in a real window on a real X server (Xvfb): the lobby is
# shown, a real pointer click on its Console button (sent to the window by
# xdotool) opens the log console, and the frame written at the end shows it.
# $1 = ferlow, $2 = source dir, $3 = build dir (the sample is packed into $3/sample).
set -euo pipefail
ferlow=$1 build=$3
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian xvfb, xdotool: scripts/install-deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
# Under AddressSanitizer: no leak report here. The X libraries that SDL opens
# and closes again keep small allocations to the end, reported from modules
# already unloaded (so no suppression can name them); the leak check of our
# own window code runs in the dummy-driver window test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# It runs until told to quit (SIGTERM quits cleanly and still writes the last
# frame); the frame cap, a minute at 60 frames a second, only bounds a stuck run.
"$ferlow" run "$build/sample" --window --frames 3600 --fail-on-error --data-dir "$work/data" \
  --screenshot "$work/last.png" > "$work/run.log" 2>&1 &
game=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name "Ferlow Sample" | head -n1) || {
  echo "no window appeared" >&2; kill "$game" 2>/dev/null; cat "$work/run.log" >&2; exit 1; }
# The lobby is shown once its message is in the log.
for _ in $(seq 100); do grep -q -F "window Lobby shown" "$work/run.log" && break; sleep 0.1; done
# The Console button's centre, in the window's own pixels (the lobby is laid
# out for 1280 x 720).
# A loaded machine may take the first click before the window takes input:
# click again (opening the console twice keeps one) until it opens, 10 s at most.
opened=
for _ in $(seq 10); do
  xdotool mousemove --window "$window" 880 210 click 1
  for _ in $(seq 10); do
    grep -q -F "console opened" "$work/run.log" && { opened=1; break; }
    sleep 0.1
  done
  [ -n "$opened" ] && break
done
[ -n "$opened" ] || { echo "the click did not open the console" >&2; kill "$game"; cat "$work/run.log" >&2; exit 1; }
sleep 0.5  # the console draws
kill -TERM "$game"
wait "$game" || { echo "the game failed" >&2; cat "$work/run.log" >&2; exit 1; }
grep -q -F "window Lobby shown" "$work/run.log" || { cat "$work/run.log" >&2; exit 1; }
if grep -q -E "\[(error|exception)\]" "$work/run.log"; then
  echo "errors in the run:" >&2; cat "$work/run.log" >&2; exit 1
fi

# The last frame: the console's dark list where the lobby's light panel was.
cat > "$work/check.lua" <<'LUA'
local png = Engine.Png.Load(arg[1])
assert(png.width == 1280 and png.height == 720, "frame size " .. png.width .. "x" .. png.height)
local c = Engine.Png.GetPixel(png, 640, 300)
assert(c.r < 0.3 and c.g < 0.3 and c.b < 0.3, ("the console covers the lobby: %.2f %.2f %.2f"):format(c.r, c.g, c.b))
print("console shown")
LUA
"$ferlow" lua "$work/check.lua" "$work/last.png" > "$work/check.log" 2>&1 || { cat "$work/check.log" >&2; exit 1; }
grep -q "console shown" "$work/check.log"
echo "window under Xvfb: ok"
