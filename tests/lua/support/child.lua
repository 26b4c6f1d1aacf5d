-- Runs Lua text as its own `ferlow lua` file, for what only a whole run shows
-- (how the file ends, what it prints, its arguments).
local M = {}

local function quote(s) return "'" .. tostring(s):gsub("'", "'\\''") .. "'" end

-- Runs `code` with the arguments; returns the exit status and stdout+stderr.
function M.run(code, ...)
    local bin = assert(os.getenv("FERLOW_BINARY_DIR"), "FERLOW_BINARY_DIR is not set") .. "/src/host/ferlow"
    local file = os.tmpname() .. ".lua"
    local f = assert(io.open(file, "w"))
    f:write(code)
    f:close()
    local args = {}
    for i = 1, select("#", ...) do args[#args + 1] = quote(select(i, ...)) end
    local p = assert(io.popen(quote(bin) .. " lua " .. quote(file) .. " -- " .. table.concat(args, " ") .. " 2>&1"))
    local out = p:read("a")
    local _, _, status = p:close()
    os.remove(file)
    return status, out
end

return M
