-- Assertions shared by the Lua test files (each runs with tests/lua as its
-- working folder, so `require("support.check")` finds this file).
local M = {}

-- Raises "check failed: <what>" at the caller's line when cond is false.
function M.check(cond, what)
    if not cond then error("check failed: " .. what, 2) end
end

-- The error text of f(...), which must fail.
function M.failure(f, ...)
    local ok, err = pcall(f, ...)
    if ok then error("check failed: expected an error", 2) end
    return tostring(err)
end

-- Whether any engine log line so far holds `text`.
function M.logged(text)
    for _, e in ipairs(host.logs()) do
        if e.message:find(text, 1, true) then return true end
    end
    return false
end

return M
