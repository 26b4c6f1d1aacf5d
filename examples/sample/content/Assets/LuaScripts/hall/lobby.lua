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
    local root = window.gameObject.transform
    local strings = Framework.Localization.Current()
    root:Find("Title"):GetComponent("Text").text = strings:Get("window.title") or "Lobby"
    root:Find("Play/Label"):GetComponent("Text").text = strings:Get("button.play") or "Play"
    root:Find("OpenConsole/Label"):GetComponent("Text").text = strings:Get("button.console") or "Console"
    root:Find("Greeting"):GetComponent("Text").text = lobby.Greeting()
    root:Find("Play"):GetComponent("Button").onClick:AddListener(function()
        Logger.LogWarn("play pressed: " .. rules.Describe())
    end)
    root:Find("OpenConsole"):GetComponent("Button").onClick:AddListener(function()
        lobby.OpenConsole()
    end)
    window:Show(true)
    Logger.LogWarn("window " .. window.gameObject.name .. " shown")
    return window
end

-- The log console: every message of the engine's log, one line each; its
-- toggle shows and hides the panel, its button copies the lines.
function lobby.OpenConsole()
    if lobby.console and not Engine.Object.IsNull(lobby.console) then return lobby.console end
    local console = Script.FerlowUIViewLocator():LoadWindow("Assets/UI/Console.prefab")
    console:Create()
    console:Show(true)
    lobby.console = console
    Logger.LogWarn("console opened")
    return console
end

return lobby
