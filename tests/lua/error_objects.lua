-- An error object with __tostring is reported by its text.
local check = require("support.check")
local run = require("support.child").run

local status, out = run([[
    error(setmetatable({}, {__tostring = function() return "a described failure" end}))
]])
check.check(status == 1, "the file failed")
check.check(out:find("a described failure", 1, true) and not out:find("error object is a", 1, true), out)

Framework.Routines.Start(function()
    error(setmetatable({code = 3}, {__tostring = function(e) return "routine failure " .. e.code end}))
end)
host.frames(2)
check.check(check.logged("LuaException: routine failure 3"), "the routine's error text")

-- An object without __tostring still names its type.
status, out = run("error({})")
check.check(status == 1 and out:find("(error object is a table value)", 1, true), out)
