-- <close> variables are closed when what holds them ends by an error, as in
-- plain Lua: the file itself, a routine, a protected call.
local check = require("support.check").check
local run = require("support.child").run

local status, out = run([[
    local guard <close> = setmetatable({}, {__close = function(_, e) print("closed by: " .. tostring(e)) end})
    error("file failed", 0)
]])
check(status == 1, "the file failed: " .. tostring(status))
check(out:find("closed by: file failed", 1, true), out)

local closedWith
Framework.Routines.Start(function()
    local guard <close> = setmetatable({}, {__close = function(_, e) closedWith = e end})
    Framework.Routines.WaitFrames(1)
    error("routine failed", 0)
end)
host.frames(3)
check(closedWith == "routine failed", "the routine's variable was closed: " .. tostring(closedWith))

local closed = false
pcall(function()
    local guard <close> = setmetatable({}, {__close = function() closed = true end})
    error("x")
end)
check(closed, "closed by a protected call")
