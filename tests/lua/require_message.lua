-- require's "module not found" keeps Lua's standard form; the host's loaders
-- add their own lines like the standard searchers do.
local failure = require("support.check").failure
local check = require("support.check").check

local err = failure(require, "no.such.module")
check(err:find("^module 'no.such.module' not found:\n\t"), err)
check(err:find("\n\tno field package.preload['no.such.module']", 1, true), err)
-- Every line after the first is a tab-indented "no ..." line.
for line in err:gmatch("\n([^\n]*)") do
    check(line:find("^\tno "), "a searcher line: " .. line)
end
