# `ferlow dev` on a `ferlow new` game, never packed: modules, a string and a
# broken file change on disk while the game runs, and the running game shows
# each change in its log without a restart. A module with __reload keeps its
# counter; a module that copied a value from it at load is run again after
# it; a syntax error and a runtime error are reported with file:line while
# the old module keeps running; 1,000 reloads leave the resident memory
# flat. Every wait is for a log line, bounded.
# argv[1] = the ferlow binary.
import os, re, sys

ferlow = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
from dev_support import Dev, dev_env, new_game, write

work, game = new_game(ferlow)
mods = os.path.join(game, "content/Assets/LuaScripts/app")
strings = os.path.join(game, "Resources/LuaLocalizations/default/strings.xml")

# counter keeps its count across reloads; label copies counter.VERSION when
# it loads, so it shows the new one only when it is run again after counter.
COUNTER = """local M = {n = 0}
M.VERSION = "%s"
function M.__reload(old) M.n = old.n end
local function font()
    local screen = Engine.GameObject.Find("Main")
    return screen and screen.transform:Find("Title"):GetComponent("Text").fontSize
end
function M.tick()
    M.n = M.n + 1
    local line = M.VERSION .. " n=" .. M.n .. " " .. require("app.label").text .. " title="
        .. Framework.Localization.Current():Get("title") .. " font=" .. tostring(font())
    if line:gsub(" n=%%d+", "") ~= M.shown then
        M.shown = line:gsub(" n=%%d+", "")
        print(line)
    end
    %s
end
return M
"""
LABEL = 'local c = require("app.counter")\nreturn {text = "label-" .. c.VERSION}\n'

write(os.path.join(mods, "counter.lua"), COUNTER % ("v1", ""))
write(os.path.join(mods, "label.lua"), LABEL)
main = os.path.join(mods, "main.lua")
with open(main) as f:
    text = f.read()
write(main, text.replace("function Game.quit(launcher)",
                         'function Game.update(launcher)\n    require("app.counter").tick()\nend\n\n'
                         "function Game.quit(launcher)"))

# A temporary folder of the test's own, to see that dev leaves nothing there.
scratch = os.path.join(game, "../tmp")
os.mkdir(scratch)
env = dev_env(scratch)

dev = Dev(ferlow, game, env, "--uncapped", "--data-dir", os.path.join(game, "../data"))
await_line = dev.await_line
p = dev.p

def rss_kb():
    with open("/proc/%d/status" % p.pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))

try:
    first = int(await_line(r"^v1 n=(\d+) label-v1 title=Live font=44$").group(1))

    # A new version runs without a restart; the count goes on; label ran again.
    write(os.path.join(mods, "counter.lua"), COUNTER % ("v2", ""))
    n = int(await_line(r"^v2 n=(\d+) label-v2 ").group(1))
    assert n > first, (first, n)

    # A syntax error is reported at its line and v2 keeps running.
    write(os.path.join(mods, "counter.lua"), COUNTER % ("v3", "local = 1"))
    await_line(r"\[error\] ferlow dev: .*/app/counter\.lua:16: .*kept the module that ran before")
    write(os.path.join(mods, "counter.lua"), COUNTER % ("v2", "") + "-- still v2\n")
    await_line(r"reloaded app.counter")
    # An error while the new file runs keeps the old module too.
    write(os.path.join(mods, "counter.lua"), 'error("broken on purpose")\n' + COUNTER % ("v3", ""))
    await_line(r"\[error\] ferlow dev: .*/app/counter\.lua:1: broken on purpose")
    # Fixing the file reloads it.
    write(os.path.join(mods, "counter.lua"), COUNTER % ("v4", ""))
    await_line(r"^v4 n=\d+ label-v4 title=Live font=44$")

    # A changed string shows.
    with open(strings) as f:
        xml = f.read()
    write(strings, xml.replace('name="title">Live<', 'name="title">Live edited<'))
    await_line(r"^v4 n=\d+ label-v4 title=Live edited font=44$")

    # A changed template: its bundle is rebuilt and reopened, and the
    # screen is made again from it.
    prefab = os.path.join(game, "content/Assets/UI/Main.prefab")
    with open(prefab) as f:
        tpl = f.read()
    write(prefab, tpl.replace('"fontSize": 44', '"fontSize": 52'))
    await_line(r"reloaded Assets/UI/Main.prefab \(bundle ui\)")
    await_line(r"remade 1 view\(s\) of Assets/UI/Main.prefab")
    await_line(r"^v4 n=\d+ label-v4 title=Live edited font=52$")
    # The new screen's button counts: its script bound it when it was made.
    write(os.path.join(mods, "counter.lua"), COUNTER % ("v5", """
    local clicker = require("app.clicker")
    if clicker.count ~= M.clicks then M.clicks = clicker.count; print("clicks=" .. M.clicks) end
    if not M.clicked then
        M.clicked = true
        Engine.Input.InjectClick(Engine.Vector2(Engine.Screen.width / 2, Engine.Screen.height / 2 + 100))
    end"""))
    await_line(r"^clicks=0$")
    await_line(r"^clicks=1$")

    # 1,000 reloads: memory after the first 200 and after all stays flat.
    for i in range(1000):
        write(os.path.join(mods, "counter.lua"), COUNTER % ("r%d" % i, ""))
        await_line(r"^r%d n=" % i)
        if i == 199:
            before = rss_kb()
    after = rss_kb()
    assert after - before < 4096, "RSS grew from %d kB to %d kB over 800 reloads" % (before, after)
    print("RSS after 200 reloads %d kB, after 1000 %d kB" % (before, after))
finally:
    dev.stop()

# --test: the game's tests now and after each change, with their summary.
tests = Dev(ferlow, game, env, "--test")
tests.await_line(r"^1 passed, 0 failed")
clicker = os.path.join(mods, "clicker.lua")
with open(clicker) as f:
    text = f.read()
write(clicker, text.replace("clicker.count + 1", "clicker.count + 2"))
tests.await_line(r"^0 passed, 1 failed")
write(clicker, text)
tests.await_line(r"^1 passed, 0 failed")
tests.stop()
leftover = [n for n in os.listdir(scratch) if n.startswith("ferlow-dev-")]
assert not leftover, leftover
