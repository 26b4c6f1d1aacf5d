-- The file's arguments are in `...` as well as in `arg`, as under plain `lua`.
local check = require("support.check").check
local run = require("support.child").run

local status, out = run([[
    local a, b = ...
    print(select("#", ...), a, b, arg[1], arg[2], arg[0]:match("[^/]+$") ~= nil)
]], "one", "--two")
check(status == 0, "status " .. tostring(status) .. ": " .. out)
check(out == "2\tone\t--two\tone\t--two\ttrue\n", out)
