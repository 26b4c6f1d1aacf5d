#!/usr/bin/env bash
# `ferlow dev` on a `ferlow new` game grown to 200 modules (the main module
# requires them all, each requires two before it), paced at the game's 60
# frames per second as a developer runs it:
#  - edit to visible: from the moment a one-module change starts being
#    written to the first frame whose update runs the new code (the module
#    prints its version once), median of the edits; beside the time a cold
#    `ferlow run` of the same game, packed, takes to reach its first such frame;
#  - start-up: process start to that first frame under `ferlow dev` (which
#    builds the bundles first) beside `ferlow run` of the packed game (goal 1.5);
#  - template edit to visible: from the write of the screen's template to the
#    frame that has remade the screen from it (the bundles built again, the
#    window made, created and shown), median of the edits.
# $1 = the bench build dir (ferlow at $1/src/host/ferlow), or set FERLOW=path.
# Prints benchmark JSON for bench/report.py.
set -euo pipefail
build=${1:-}
ferlow=${FERLOW:-$build/src/host/ferlow}
[ -x "$ferlow" ] || { echo "no ferlow at $ferlow" >&2; exit 2; }
ferlow=$(realpath "$ferlow")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$ferlow" new Big >/dev/null

python3 - "$ferlow" "$work/Big" "${FERLOW_BENCH_RUNS:-9}" <<'PY'
import json, os, random, signal, statistics, subprocess, sys, time

ferlow, game, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
mods = os.path.join(game, "content/Assets/LuaScripts/app")
os.makedirs(os.path.join(mods, "gen"))
for i in range(200):
    deps = "".join('local d%d = require("app.gen.m%03d")\n' % (j, i - j) for j in (1, 2) if i - j >= 0)
    with open(os.path.join(mods, "gen/m%03d.lua" % i), "w") as f:
        f.write(deps + "local M = {}\nfunction M.value() return %d end\n" % i + "local t = {}\n"
                + "".join("function t.f%d(x) return x * %d end\n" % (k, k) for k in range(20)) + "M.t = t\nreturn M\n")
PROBE = """local M = {}
function M.tick()
    if not M.shown then M.shown = true; print("probe %s") end
end
return M
"""
def write_probe(version):
    path = os.path.join(mods, "probe.lua")
    with open(path + ".tmp", "w") as f:
        f.write(PROBE % version)
    os.replace(path + ".tmp", path)
write_probe("v0")
main = os.path.join(mods, "main.lua")
with open(main) as f:
    text = f.read()
with open(main, "w") as f:
    f.write(text.replace("local Game = {}", "for i = 0, 199 do require(string.format('app.gen.m%03d', i)) end\n"
                         "local probe = require('app.probe')\nlocal Game = {}")
                .replace("function Game.quit(launcher)",
                         "function Game.update(launcher)\n    require('app.probe').tick()\nend\n\n"
                         "function Game.quit(launcher)"))
subprocess.run([ferlow, "pack", os.path.join(game, "content/content.json"), "-o",
                os.path.join(game, "StreamingAssets/bundles"), "--keys", os.path.join(game, "keys.json")],
               check=True, stdout=subprocess.DEVNULL)
data = os.path.join(game, "../data")

def start(args):
    t0 = time.monotonic()
    p = subprocess.Popen([ferlow] + args + ["--data-dir", data], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, bufsize=1)
    return p, t0

def until(p, text, limit=60):
    deadline = time.monotonic() + limit
    for line in p.stdout:
        if text in line:
            return time.monotonic()
        if time.monotonic() > deadline:
            break
    p.kill()
    sys.exit("no line %r from %s" % (text, p.args))

def stop(p):
    p.send_signal(signal.SIGTERM)
    p.communicate(timeout=30)

prefab = os.path.join(game, "content/Assets/UI/Main.prefab")
with open(prefab) as f:
    template = f.read()
def write_template(size):
    with open(prefab + ".tmp", "w") as f:
        f.write(template.replace('"fontSize": 44', '"fontSize": %d' % size))
    os.replace(prefab + ".tmp", prefab)

cold, dev_start, edits, template_edits = [], [], [], []
for r in range(runs):
    p, t0 = start(["run", game])
    cold.append(until(p, "probe v0") - t0)
    stop(p)
    write_probe("v0")
    p, t0 = start(["dev", os.path.join(game, "content/content.json")])
    dev_start.append(until(p, "probe v0") - t0)
    for e in range(10):
        version = "r%d_%d" % (r, e)
        # Edits come at any moment of a frame, not just after one printed.
        time.sleep(random.uniform(0, 1 / 60))
        t = time.monotonic()
        write_probe(version)
        edits.append(until(p, "probe " + version) - t)
    for e in range(3):
        time.sleep(random.uniform(0, 1 / 60))
        t = time.monotonic()
        write_template(45 + e)
        template_edits.append(until(p, "remade 1 view(s) of Assets/UI/Main.prefab") - t)
    stop(p)
    write_template(44)

edit, run, dev = statistics.median(edits), statistics.median(cold), statistics.median(dev_start)
template_edit = statistics.median(template_edits)
print(json.dumps({"benchmarks": [
    {"name": "dev/EditToVisible200", "ours": edit, "reference": 0.1, "goal": 1.0,
     "label": "seconds, median of %d edits; write to the first frame running the new module, vs the 100 ms goal"
              % len(edits)},
    {"name": "dev/EditToVisibleVsColdRun200", "ours": edit, "reference": run,
     "label": "seconds, medians; edit to visible vs a cold ferlow run of the packed game to the same frame"},
    {"name": "dev/TemplateEditToVisible200", "ours": template_edit, "reference": 0.1, "goal": 1.0,
     "label": "seconds, median of %d template edits; write to the frame that remade the screen, vs the 100 ms goal"
              % len(template_edits)},
    {"name": "dev/StartUp200", "ours": dev, "reference": run, "goal": 1.5,
     "label": "seconds, median of %d; ferlow dev (bundles built first) vs ferlow run packed, to the first frame"
              % runs},
]}, indent=1))
PY
