-- The file runs on Lua's main thread, as under plain `lua`; the waits step
-- frames from inside the call instead of yielding.
local check = require("support.check").check
local failure = require("support.check").failure

local co, isMain = coroutine.running()
check(isMain and type(co) == "thread", "coroutine.running() at the top level is the main thread")
check(not coroutine.isyieldable(), "the top level cannot yield")
local err = failure(coroutine.yield)
check(err:find("attempt to yield from outside a coroutine", 1, true), err)

-- The waits work at the top level and inside a coroutine the file runs.
local start = Engine.Time.frameCount
host.frames(2)
check(Engine.Time.frameCount - start == 2, "host.frames(2) at the top level")
local inner = coroutine.wrap(function()
    host.frames(3)
    coroutine.yield("yielded")
    return "done"
end)
start = Engine.Time.frameCount
check(inner() == "yielded" and Engine.Time.frameCount - start == 3, "host.frames inside a coroutine")
check(inner() == "done", "the coroutine goes on as plain Lua")

-- Waiting from inside a frame (a routine's step) is refused with a clear error.
Framework.Routines.Start(function()
    Framework.Routines.WaitFrames(1)
    host.frames(1)
end)
host.frames(3)
check(require("support.check").logged("host.frames: cannot wait inside a frame"), "nested wait refused")

-- host.wait runs frames for that long on the engine's clock.
local t0, f0 = os.clock(), Engine.Time.frameCount
local m0 = Engine.Time.realtimeSinceStartup
host.wait(0.05)
check(Engine.Time.realtimeSinceStartup - m0 >= 0.05, "host.wait(0.05) waited")
check(Engine.Time.frameCount > f0, "frames ran while waiting")
host.wait(0)
err = failure(host.wait, -1)
check(err:find("bad argument #1 to 'host.wait'", 1, true), err)

-- host.waitUntil returns the predicate's results once it holds...
local p = Framework.Promise()
Framework.Routines.Start(function()
    Framework.Routines.WaitFrames(2)
    p:SetResult(7)
end)
local done, value = host.waitUntil(function() return p.IsDone, p.Result end, 5)
check(done == true and value == 7, "waitUntil returns the predicate's results")
check(host.waitUntil(function() return "at once" end, 0) == "at once", "a predicate already true needs no frame")
-- ... and raises with its description when the time is up.
err = failure(host.waitUntil, function() return false end, 0.02, "the server to answer")
check(err:find("host.waitUntil: timed out after 0.02 s waiting for the server to answer", 1, true), err)
local function never() return nil end
err = failure(host.waitUntil, never, 0.01)
check(err:find("waiting for the function at ", 1, true), err)
check(err:find("main_thread.lua:" .. debug.getinfo(never, "S").linedefined, 1, true), err)
err = failure(host.waitUntil, 5, 1)
check(err:find("bad argument #1 to 'host.waitUntil' (function expected, got number)", 1, true), err)
err = failure(host.waitUntil, never)
check(err:find("bad argument #2 to 'host.waitUntil'", 1, true), err)
