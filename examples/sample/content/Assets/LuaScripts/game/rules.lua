-- Game rules: plain Lua, reached from the lobby across bundles.
local rules = {}

function rules.Describe()
    return "3 players, 10 rounds"
end

return rules
