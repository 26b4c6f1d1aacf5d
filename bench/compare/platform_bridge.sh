#!/usr/bin/env bash
# The platform bridge from Lua: 10,000 LuaFramework.PlatformInvoke.LuaCallAndroid
# round trips whose platform code (the test platform jar, in a real Java VM)
# replies before returning, microseconds each after the VM has started; the
# VM's start on the first request is reported on its own. Each request makes
# a fresh Java object and a fresh reply proxy and writes its log line, as on
# a phone.
# $1 = the bench build dir (ferlow at $1/src/host/ferlow, the jar at
# $1/java/ferlow-test-platform.jar). Prints benchmark JSON for bench/report.py.
set -euo pipefail
build=${1:?bench build dir}
ferlow="$build/src/host/ferlow"
jar="$build/java/ferlow-test-platform.jar"
[ -x "$ferlow" ] || { echo "no ferlow at $ferlow" >&2; exit 2; }
[ -f "$jar" ] || { echo "no test platform jar at $jar (built without Java?)" >&2; echo '{"benchmarks": []}'; exit 0; }
trips=${FERLOW_BENCH_TRIPS:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A package whose java/ folder holds the platform code: the VM's class path.
mkdir -p "$work/app/java"
cp "$jar" "$work/app/java/"
cat > "$work/app/app.json" <<'JSON'
{"productName": "Bridge Bench", "identifier": "com.morvane.ferlow.bench", "version": "1.0", "firstScene": "Main"}
JSON
cat > "$work/trips.lua" <<'LUA'
local trips = tonumber(arg[1])
local P = LuaFramework.PlatformInvoke
local Time = Engine.Time
local got = 0
local function reply() got = got + 1 end
local t0 = Time.realtimeSinceStartup
assert(P.LuaCallAndroid("echo:x", reply) == 1, "the first request failed")
local startup = Time.realtimeSinceStartup - t0
-- Warm-up, so the VM runs compiled code; then the best of three passes.
for _ = 1, trips do P.LuaCallAndroid("echo:x", reply) end
local best = math.huge
for _ = 1, 3 do
  got = 0
  local t = Time.realtimeSinceStartup
  for _ = 1, trips do P.LuaCallAndroid("echo:x", reply) end
  best = math.min(best, Time.realtimeSinceStartup - t)
  assert(got == trips, "replies missing: " .. got)
  host.frames(1)  -- proxies the VM collected are let go here
end
print(string.format("%.6f %.6f", startup * 1e3, best / trips * 1e6))
LUA
# The log line of each request goes to stderr.
read -r startup_ms us_per < <("$ferlow" lua --app "$work/app" "$work/trips.lua" "$trips" 2>/dev/null | tail -1)
echo "platform_bridge: VM start-up ${startup_ms} ms, ${us_per} us per round trip" >&2
cat <<JSON
{"benchmarks": [
  {"name": "platform_bridge/jvm_startup_first_request", "real_time": $startup_ms, "time_unit": "ms",
   "label": "the first LuaCallAndroid: VM start, class loads, one round trip"},
  {"name": "platform_bridge/LuaCallAndroid_round_trip/$trips", "real_time": $us_per, "time_unit": "us",
   "label": "us per LuaCallAndroid from Lua with a synchronous reply, after the VM started"}
]}
JSON
