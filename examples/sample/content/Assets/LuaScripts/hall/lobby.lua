-- The lobby: a localised greeting and the first window. It needs the game
-- module's rules, which live in another bundle.
local rules = require("game.rules")

local lobby = {}

function lobby.Greeting()
    local text = Framework.Localization.Current():Get("greeting") or "greeting?"
    return text .. " (" .. rules.Describe() .. ")"
end

-- The lobby window comes out of the "ui" bundle through the view locator; the
-- global window manager of the first scene takes it.
function lobby.OpenWindow()
    local locator = Script.FerlowUIViewLocator()
    local window = locator:LoadWindow("Assets/UI/Lobby.prefab")
    window:Create()
    window:Show(true)
    Logger.LogWarn("window " .. window.gameObject.name .. " shown")
    return window
end

return lobby
