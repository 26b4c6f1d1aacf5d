#!/usr/bin/env bash
# The rapidjson module beside Debian's lua-cjson, in one run, on the same data:
#  - decode of a 10 MB JSON document (objects, arrays, strings, integers, floats);
#  - encode of a 100,000-element table (an array of small records).
# Each side runs the same Lua file (ours under `ferlow lua`, cjson under
# lua5.4) and times only the call, best of several, with os.clock. Figures are
# throughput in MB/s (JSON text read or written); goal: ours >= cjson.
# $1 = the bench build dir (ferlow at $1/src/host/ferlow). Prints benchmark
# JSON for bench/report.py.
set -euo pipefail
build=${1:?bench build dir}
ferlow="$build/src/host/ferlow"
[ -x "$ferlow" ] || { echo "no ferlow at $ferlow" >&2; exit 2; }
command -v lua5.4 >/dev/null || { echo "lua5.4 missing (Debian lua5.4)" >&2; exit 2; }
lua5.4 -e 'require "cjson"' 2>/dev/null || { echo "cjson missing (Debian lua-cjson)" >&2; exit 2; }
runs=${FERLOW_BENCH_RUNS:-5}
work=$(mktemp -d -p "$build" json-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The document: deterministic, about 10 MB.
cat > "$work/make.lua" <<'LUA'
local out, parts, size, i = arg[1], {}, 0, 0
while size < 10 * 1000 * 1000 do
    i = i + 1
    local s = string.format(
        '{"id":%d,"name":"player %d","score":%.6f,"level":%d,"active":%s,"tags":["a","bb","ccc"],' ..
        '"pos":{"x":%.3f,"y":%.3f},"note":"text with \\"quotes\\" and \\u00e9 %d"}',
        i, i, i * 1.618033, i % 100, i % 2 == 0 and "true" or "false", i * 0.25, i * -0.5, i)
    parts[#parts + 1] = s
    size = size + #s + 1
end
local f = assert(io.open(out, "wb"))
f:write("[", table.concat(parts, ","), "]")
f:close()
LUA
lua5.4 "$work/make.lua" "$work/doc.json"

cat > "$work/run.lua" <<'LUA'
local which, path, runs = arg[1], arg[2], tonumber(arg[3])
local json = require(which)
local f = assert(io.open(path, "rb"))
local text = f:read("a")
f:close()
local function best(fn)
    local t = math.huge
    for _ = 1, runs do
        collectgarbage()
        local t0 = os.clock()
        fn()
        t = math.min(t, os.clock() - t0)
    end
    return t
end
local decoded
local decode = best(function() decoded = json.decode(text) end)
assert(#decoded > 10000, "decoded")
local records = {}
for i = 1, 100000 do
    records[i] = {id = i, name = "item " .. i, score = i * 0.5 + 0.25, flags = {true, false}}
end
local encoded
local encode = best(function() encoded = json.encode(records) end)
assert(#json.decode(encoded) == 100000, "round trip")
print(string.format("%.6f %d %.6f %d", decode, #text, encode, #encoded))
LUA

measure() {  # side -> "decode_s text_bytes encode_s out_bytes"
  if [ "$1" = ours ]; then "$ferlow" lua "$work/run.lua" -- rapidjson "$work/doc.json" "$runs"
  else lua5.4 "$work/run.lua" cjson "$work/doc.json" "$runs"; fi
}
read -r o_dec o_in o_enc o_out < <(measure ours)
read -r r_dec r_in r_enc r_out < <(measure reference)
mbs() { awk "BEGIN { printf \"%.2f\", $1 / $2 / 1e6 }"; }
echo "json: decode ${o_dec}s vs ${r_dec}s on $o_in bytes; encode ${o_enc}s ($o_out bytes) vs ${r_enc}s ($r_out bytes)" >&2

cat <<JSON
{"benchmarks": [
  {"name": "json/Decode10MB", "ours": $(mbs "$o_in" "$o_dec"), "reference": $(mbs "$r_in" "$r_dec"), "goal_min": 1.0,
   "label": "MB/s; rapidjson.decode vs lua-cjson decode of the same 10 MB document"},
  {"name": "json/Encode100kTable", "ours": $(mbs "$o_out" "$o_enc"), "reference": $(mbs "$r_out" "$r_enc"), "goal_min": 1.0,
   "label": "MB/s of text written; rapidjson.encode vs lua-cjson encode of the same 100,000 records"}
]}
JSON
