-- The host table of `ferlow lua`: frames, await, logs, arguments.
local start = Engine.Time.frameCount
host.frames(4)
assert(Engine.Time.frameCount - start == 4, "host.frames(4) waited " .. (Engine.Time.frameCount - start))

Engine.Debug.LogWarning("careful")
Engine.Debug.LogError("bad")
local logs = host.logs()
local last, before = logs[#logs], logs[#logs - 1]
assert(before.type == 2 and before.message == "careful", "warning entry")
assert(last.type == 0 and last.message == "bad", "error entry")

-- A result completed a few frames later.
local p = Framework.Promise()
local done = Framework.Routines.Start(function()
    Framework.Routines.WaitFrames(3)
    p:SetResult({ answer = 42 })
end)
local f0 = Engine.Time.frameCount
local value = host.await(p)
assert(value.answer == 42, "await returns the value")
assert(Engine.Time.frameCount - f0 >= 3, "await waited for the frames")
assert(not done.IsRunning)

-- A failed result raises its error.
local failing = Framework.Promise()
failing:SetException("went wrong")
local ok, err = pcall(host.await, failing)
assert(not ok and err:find("InvalidOperationException: went wrong", 1, true), tostring(err))

assert(arg[0]:find("host_table.lua", 1, true))
